import { useCallback, useEffect, useMemo, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { formatGameDate } from '../data/gameDate';
import { formatWage } from '../money/money';
import { DialogFrame, DEFAULT_STAFF_FILTER, NationFlag } from '../shared';
import { useAppStore, type Lens } from '../store';
import { ShortlistManager } from '../shortlists/ShortlistManager';
import { useFlag } from '../prefs/flags';
import { BandLegend } from '../table';
import { StaffCompareDialog, StaffCompareTray } from './StaffCompare';
import { StaffDrawer } from './StaffDrawer';
import { StaffFilterDialog, type StaffNation, type StaffReachOffer } from './StaffFilterDialog';
import { clearedStaffFilter, licenseLabel, staffChips } from './staffChips';
import {
  DEFAULT_STAFF_COLUMNS,
  STAFF_OPTIONAL_COLUMNS,
  STAFF_SORT_KEYS,
  attrBand,
  bestStaffRole,
  fitBand,
  readStaffColumns,
  sortStaffRows,
  staffEmployer,
  staffJobLabel,
  writeStaffColumns,
  type SortValue,
  type StaffColumn,
} from './staffModel';
import {
  STAFF_ATTR_GROUPS,
  STAFF_JOB_CHIPS,
  STAFF_JOB_LABELS,
  STAFF_ROLE_KEY_ATTRS,
  STAFF_ROLES,
  type StaffRoleId,
} from './staffTables';
import type { StaffFilterFields, StaffRow } from './types';
import { nearEnd, useStaffList } from './useStaffList';

const ATTR_NAMES = new Map(STAFF_ATTR_GROUPS.flatMap((group) => group.attrs));

interface Sort {
  col: string;
  dir: 'asc' | 'desc';
}

function baseFilter(): StaffFilterFields {
  return { ...DEFAULT_STAFF_FILTER, attr_minimums: [] } as StaffFilterFields;
}

/** Whether an FM27 career can check staff interest: unknown until asked, false when the check is missing. */
function useFm27InterestSupport(fm27: boolean): boolean {
  const [supported, setSupported] = useState(false);
  useEffect(() => {
    if (!fm27) return;
    let live = true;
    invoke<{ enabled?: boolean }>('fm27_interest_support', { experimental: false }).then(
      (answer) => live && setSupported(answer?.enabled === true),
      () => live && setSupported(false),
    );
    return () => {
      live = false;
    };
  }, [fm27]);
  return fm27 && supported;
}

export interface StaffTableProps {
  rows: StaffRow[];
  columns: readonly StaffColumn[];
  role: string | null;
  sorts: Sort[];
  onSort?: (col: string, serverKey: string | null, add: boolean) => void;
  onOpen: (uid: number) => void;
  onScroll?: (element: HTMLDivElement) => void;
  showCompare?: boolean;
}

/** The staff table, shared by the Staff view and a club's staff tab. */
export function StaffTable({
  rows,
  columns,
  role,
  sorts,
  onSort,
  onOpen,
  onScroll,
  showCompare = true,
}: StaffTableProps) {
  const { t } = useTranslation();
  const compare = useAppStore((s) => s.staffCompare);
  const toggleCompare = useAppStore((s) => s.toggleStaffCompare);
  const roleLabel = STAFF_ROLES.find((r) => r.id === role)?.label ?? null;
  const keyAttrs = role === null ? [] : (STAFF_ROLE_KEY_ATTRS[role as StaffRoleId] ?? []);

  const header = (col: string, label: string, serverKey: string | null, title?: string) => {
    const sort = sorts.find((s) => s.col === col);
    return (
      <th
        key={col}
        scope="col"
        title={title}
        aria-sort={sort === undefined ? undefined : sort.dir === 'asc' ? 'ascending' : 'descending'}
        onClick={(e: MouseEvent) => onSort?.(col, serverKey, e.shiftKey || e.ctrlKey || e.metaKey)}
      >
        {label}
        {sort !== undefined && (sort.dir === 'asc' ? ' ▲' : ' ▼')}
      </th>
    );
  };

  return (
    <div className="staff-table-wrap" onScroll={(e) => onScroll?.(e.currentTarget)}>
      <table className="staff-table">
        <thead>
          <tr>
            {header('name', t('staff.col.name'), 'name')}
            {columns.includes('job') && header('job', t('staff.col.job'), 'job')}
            {columns.includes('club') && header('club', t('staff.col.club'), 'club')}
            {columns.includes('age') && header('age', t('staff.col.age'), 'age')}
            {columns.includes('nat') && header('nat', t('staff.col.nat'), 'nat')}
            {columns.includes('rep') && header('rep', t('staff.col.rep'), 'reputation')}
            {columns.includes('license') && header('license', t('staff.col.license'), 'license')}
            {columns.includes('wage') && header('wage', t('staff.col.wage'), 'wage')}
            {columns.includes('expiry') && header('expiry', t('staff.col.expiry'), 'expiry')}
            {header('best', `${t('staff.col.bestRole')} *`, null, t('staff.col.bestRoleTitle'))}
            {role !== null && header('fit', roleLabel ?? t('staff.col.fit'), 'fit')}
            {keyAttrs.map((key) => header(`attr:${key}`, ATTR_NAMES.get(key) ?? key, `attr:${key}`))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const best = bestStaffRole(row);
            const employer = staffEmployer(row);
            const inCompare = compare.some((entry) => entry.uid === row.uid);
            return (
              <tr key={row.uid} data-uid={row.uid} onDoubleClick={() => onOpen(row.uid)}>
                <td className="sticky name">
                  <button type="button" className="link" onClick={() => onOpen(row.uid)}>
                    {row.name ?? `#${row.uid}`}
                  </button>
                  {!row.hireable && (
                    <span className="pill una" title={t('staff.una.title')}>
                      {t('staff.una.label')}
                    </span>
                  )}
                  {showCompare && (
                    <button
                      type="button"
                      className={`compare-toggle${inCompare ? ' on' : ''}`}
                      aria-pressed={inCompare}
                      title={t('staff.compare.tray')}
                      aria-label={t('staff.compare.tray')}
                      onClick={() => toggleCompare(row)}
                    >
                      ⇄
                    </button>
                  )}
                  <div className="sub">{employer ?? t('staff.freeAgent')}</div>
                </td>
                {columns.includes('job') && <td>{staffJobLabel(row.job, row.gender) ?? '—'}</td>}
                {columns.includes('club') && (
                  <td>
                    {employer ?? t('staff.freeAgent')}
                    {row.employer_is_parent && row.club_name !== null && (
                      <span title={t('staff.parentTitle')}> ({t('staff.parent')})</span>
                    )}
                  </td>
                )}
                {columns.includes('age') && <td>{row.age}</td>}
                {columns.includes('nat') && (
                  <td title={row.nation_name ?? undefined}>
                    {row.nation_id !== null && (
                      <NationFlag nationId={row.nation_id} nation={row.nation_name ?? undefined} />
                    )}
                  </td>
                )}
                {columns.includes('rep') && <td>{row.reputation ?? '—'}</td>}
                {columns.includes('license') && <td>{licenseLabel(row.coaching_license) ?? '—'}</td>}
                {columns.includes('wage') && <td>{(row.wage ?? 0) > 0 ? formatWage(row.wage) : '—'}</td>}
                {columns.includes('expiry') && <td>{formatGameDate(row.expiry_packed) ?? '—'}</td>}
                <td>{best !== null && best.fit > 0 ? `${best.label} ${best.fit}%` : ''}</td>
                {role !== null && (
                  <td className={`band-${fitBand(row.fit)}`}>{row.fit === null ? '—' : `${row.fit}%`}</td>
                )}
                {keyAttrs.map((key) => {
                  const value = row[key] as number | null | undefined;
                  return (
                    <td key={key} className={`band-${attrBand(value)}`}>
                      {value ?? '—'}
                    </td>
                  );
                })}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function sortValue(col: string, row: StaffRow): SortValue {
  switch (col) {
    case 'name':
      return row.name;
    case 'job':
      return staffJobLabel(row.job, row.gender);
    case 'club':
      return staffEmployer(row);
    case 'age':
      return row.age;
    case 'nat':
      return row.nation_name;
    case 'rep':
      return row.reputation;
    case 'license':
      return row.coaching_license;
    case 'wage':
      return row.wage;
    case 'expiry':
      return row.expiry_packed;
    case 'best':
      return bestStaffRole(row)?.fit ?? null;
    case 'fit':
      return row.fit;
    default:
      return col.startsWith('attr:') ? ((row[col.slice(5)] as number | null | undefined) ?? null) : null;
  }
}

function firstSort(role: string | null): Sort[] {
  return [{ col: role === null ? 'rep' : 'fit', dir: 'desc' }];
}

/** Every member of staff of the open save: search, job chips, filters, role ranking, columns, comparison. */
export function StaffView({ lens }: { lens: Lens }) {
  const { t } = useTranslation();
  const readStatus = useAppStore((s) => s.readStatus);
  const edition = useAppStore((s) => s.loadEdition);
  const managedReach = useAppStore((s) => s.managedReach);
  const [q, setQ] = useState('');
  const [filter, setFilter] = useState<StaffFilterFields>(baseFilter);
  const [serverSort, setServerSort] = useState<{ by: string | null; dir: 'asc' | 'desc' }>({
    by: null,
    dir: 'desc',
  });
  const role = typeof filter.role === 'string' && filter.role !== '' ? filter.role : null;
  const [sorts, setSorts] = useState<Sort[]>(() => firstSort(null));
  const [columns, setColumns] = useState<StaffColumn[]>(readStaffColumns);
  const [dialog, setDialog] = useState<'filters' | 'columns' | 'compare' | null>(null);
  const [drawerUid, setDrawerUid] = useState<number | null>(null);
  const [nations, setNations] = useState<StaffNation[]>([]);
  const shortlistView = useAppStore((s) => s.shortlistView);
  const setShortlistView = useAppStore((s) => s.setShortlistView);
  const shortlistColl = useAppStore((s) => s.shortlistColl);
  const [managerOpen, setManagerOpen] = useState(false);
  const [managerMessage, setManagerMessage] = useState<string | null>(null);
  const activeList =
    shortlistColl.lists.find((l) => l.id === shortlistColl.activeId) ?? shortlistColl.lists[0];
  const listUids = activeList?.uids ?? [];
  const recruitLayout = useFlag('ui.next.recruit');
  const tableFooter = useFlag('ui.next.table');
  const fm27 = edition === 'fm27';
  const interestSupported = useFm27InterestSupport(fm27);

  const effectiveSortBy = serverSort.by ?? (role !== null ? 'fit' : 'reputation');
  const request = useMemo(
    () => ({
      ...filter,
      ...(shortlistView ? { uids: listUids.length > 0 ? [...listUids] : [-1] } : {}),
      q: q.trim() === '' ? null : q,
      role,
      offset: 0,
      limit: 200,
      sort_by: effectiveSortBy,
      sort_dir: serverSort.dir,
      fm27_full: lens === 'full',
    }),
    [filter, shortlistView, listUids, q, role, effectiveSortBy, serverSort.dir, lens],
  );
  const list = useStaffList(request, `${readStatus?.save_id ?? ''}:${readStatus?.last_read_at ?? ''}`);

  const loadNations = useCallback(() => {
    invoke<StaffNation[]>('db_query_nation_directory', {
      q: null,
      sex: null,
      scoutFog: lens === 'scout',
    }).then(
      (rows) => setNations(Array.isArray(rows) ? rows.map((n) => ({ id: n.id, name: n.name })) : []),
      () => setNations([]),
    );
  }, [lens]);
  const needsNationName = filter.nation_id !== null && filter.nation_id !== undefined;
  useEffect(() => {
    if (needsNationName && nations.length === 0) loadNations();
  }, [needsNationName, nations.length, loadNations]);

  const clearAll = () => {
    if (shortlistView) setShortlistView(false);
    applyFilter(clearedStaffFilter(filter));
  };

  const applyFilter = (next: StaffFilterFields) => {
    if ((next.role ?? null) !== (filter.role ?? null)) {
      setServerSort({ by: null, dir: 'desc' });
      setSorts(firstSort(typeof next.role === 'string' && next.role !== '' ? next.role : null));
    }
    setFilter(next);
  };

  const chips = staffChips(filter, (id) => nations.find((n) => n.id === id)?.name ?? null);
  const hasCriteria = chips.length > 0 || q.trim() !== '';

  const onSort = (col: string, serverKey: string | null, add: boolean) => {
    const existing = sorts.find((s) => s.col === col);
    const flipped: 'asc' | 'desc' = existing?.dir === 'desc' ? 'asc' : 'desc';
    if (add) {
      setSorts(
        existing === undefined
          ? [...sorts, { col, dir: 'desc' }]
          : sorts.map((s) => (s.col === col ? { col, dir: flipped } : s)),
      );
      return;
    }
    const dir: 'asc' | 'desc' = sorts.length === 1 && existing !== undefined ? flipped : 'desc';
    setSorts([{ col, dir }]);
    if (serverKey !== null) setServerSort({ by: serverKey, dir });
  };

  const shownRows = useMemo(
    () =>
      sortStaffRows(
        list.rows,
        sorts.map((s) => ({ value: (row: StaffRow) => sortValue(s.col, row), dir: s.dir })),
      ),
    [list.rows, sorts],
  );

  const reachOffer: StaffReachOffer = fm27
    ? lens !== 'full'
      ? { kind: 'fm27OtherLens' }
      : interestSupported
        ? { kind: 'none' }
        : { kind: 'fm27Unavailable' }
    : managedReach !== null && managedReach.clubRep > 0
      ? { kind: 'fm26', clubRep: managedReach.clubRep }
      : { kind: 'none' };

  return (
    <div className="staff-view">
      <div className="staff-toolbar" role="toolbar">
        <input
          type="search"
          className="search"
          placeholder={t('staff.searchPh')}
          aria-label={t('staff.searchPh')}
          value={q}
          onChange={(e) => setQ(e.target.value)}
        />
        {recruitLayout && (
          <div className="job-chips">
            <button
              type="button"
              className={`chip${filter.job === null || filter.job === undefined ? ' on' : ''}`}
              onClick={() => setFilter({ ...filter, job: null })}
            >
              {t('staff.allStaff')}
            </button>
            {STAFF_JOB_CHIPS.map((job) => (
              <button
                type="button"
                key={job}
                className={`chip${filter.job === job ? ' on' : ''}`}
                aria-pressed={filter.job === job}
                onClick={() => setFilter({ ...filter, job: filter.job === job ? null : job })}
              >
                {STAFF_JOB_LABELS[job]}
              </button>
            ))}
          </div>
        )}
        <button
          type="button"
          onClick={() => {
            loadNations();
            setDialog('filters');
          }}
        >
          {t('staff.filters.button')}
          {chips.length > 0 && ` ${chips.length}`}
        </button>
        <button
          type="button"
          aria-pressed={shortlistView}
          title={t('staff.shortlistTitle')}
          onClick={() => setShortlistView(!shortlistView)}
        >
          {t('players.chip.shortlist')}
        </button>
        {shortlistView && (
          <button type="button" onClick={() => setManagerOpen(true)}>
            {t('players.toolbar.manage')}
          </button>
        )}
        <button type="button" title={t('staff.columns.buttonTitle')} onClick={() => setDialog('columns')}>
          {t('staff.columns.button')}
        </button>
        <BandLegend />
        <span className="count" role="status">
          {list.loading
            ? t('staff.searching')
            : list.total === null
              ? String(list.rows.length)
              : t('staff.count', { loaded: list.rows.length, matching: list.total })}
        </span>
      </div>
      {chips.length > 0 && (
        <div className="active-chips">
          {chips.map((chip) => {
            const text = chip.sign === undefined ? chip.label : `${chip.label} ${chip.sign} ${chip.value}`;
            return (
              <span key={chip.id} className="chip active">
                {text}
                <button
                  type="button"
                  aria-label={t('staff.removeChip', { label: text })}
                  onClick={() => applyFilter({ ...filter, ...chip.clears } as StaffFilterFields)}
                >
                  ×
                </button>
              </span>
            );
          })}
          <button type="button" onClick={clearAll}>
            {t('staff.clearAll')}
          </button>
        </div>
      )}
      <StaffCompareTray onCompare={() => setDialog('compare')} />
      {shownRows.length > 0 ? (
        <StaffTable
          rows={shownRows}
          columns={columns}
          role={role}
          sorts={sorts}
          onSort={onSort}
          onOpen={setDrawerUid}
          onScroll={(element) => {
            if (nearEnd(element)) list.loadMore();
          }}
        />
      ) : null}
      {tableFooter && shownRows.length > 0 && (
        <div className="fmt-dt-foot">
          <span>{t('table.footer.rows', { from: 1, to: shownRows.length, loaded: shownRows.length })}</span>
          {list.total !== null && list.total > shownRows.length && (
            <span>{t('table.footer.matching', { n: list.total })}</span>
          )}
        </div>
      )}
      {shownRows.length > 0 ? null : list.loading ? (
        <p className="empty">{t('common.loading')}</p>
      ) : list.error !== null ? (
        <div className="empty" role="alert">
          <strong>{t('staff.empty.failed')}</strong>
          <p>{t('staff.empty.failedHint')}</p>
          <pre>{list.error}</pre>
        </div>
      ) : shortlistView ? (
        <div className="empty">
          <strong>{t('staff.empty.shortlist')}</strong>
          <p>{t('staff.empty.shortlistHint')}</p>
          <button type="button" onClick={() => setShortlistView(false)}>
            {t('staff.empty.showAll')}
          </button>
        </div>
      ) : hasCriteria ? (
        <div className="empty">
          <strong>{t('staff.empty.noMatch')}</strong>
          <button
            type="button"
            onClick={() => {
              setQ('');
              clearAll();
            }}
          >
            {t('staff.clearAll')}
          </button>
        </div>
      ) : (
        <p className="empty">{t('staff.empty.none')}</p>
      )}
      {dialog === 'filters' && (
        <StaffFilterDialog
          filter={filter}
          countExtras={{ q: request.q }}
          total={list.total}
          reach={reachOffer}
          nations={nations}
          onApply={(next) => {
            applyFilter(next);
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === 'columns' && (
        <DialogFrame
          title={t('staff.columns.title')}
          className="staff-columns"
          closeButton
          onClose={() => setDialog(null)}
        >
          <h3>{t('staff.columns.group')}</h3>
          {STAFF_OPTIONAL_COLUMNS.map((col) => (
            <label key={col}>
              <input
                type="checkbox"
                checked={columns.includes(col)}
                onChange={(e) => {
                  const next = STAFF_OPTIONAL_COLUMNS.filter((c) =>
                    c === col ? e.target.checked : columns.includes(c),
                  );
                  setColumns(next);
                  writeStaffColumns(next);
                }}
              />
              {t(`staff.col.${col}`)}
            </label>
          ))}
          <button
            type="button"
            onClick={() => {
              writeStaffColumns(null);
              setColumns([...DEFAULT_STAFF_COLUMNS]);
            }}
          >
            {t('staff.columns.reset')}
          </button>
          <p>{t('staff.columns.footer')}</p>
        </DialogFrame>
      )}
      <ShortlistManager
        open={managerOpen}
        onClose={() => setManagerOpen(false)}
        onMessage={setManagerMessage}
        exportKind="staff"
      />
      {managerMessage !== null && (
        <p className="toast" role="status" onClick={() => setManagerMessage(null)}>
          {managerMessage}
        </p>
      )}
      {dialog === 'compare' && <StaffCompareDialog onClose={() => setDialog(null)} />}
      {drawerUid !== null && <StaffDrawer uid={drawerUid} onClose={() => setDrawerUid(null)} />}
    </div>
  );
}
