import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { DEFAULT_STAFF_FILTER } from '../shared';
import { useAppStore, type Lens } from '../store';
import { ShortlistManager } from '../shortlists/ShortlistManager';
import { useFlag } from '../prefs/flags';
import { BandLegend, ColumnPicker, ColumnPickerPopover, type ColumnPickerSection } from '../table';
import { StaffCompareDialog, StaffCompareTray } from './StaffCompare';
import { StaffDrawer } from './StaffDrawer';
import { StaffFilterDialog, type StaffNation, type StaffReachOffer } from './StaffFilterDialog';
import { StaffTable, firstStaffSort, nextStaffSorts, sortedStaffRows, type StaffSort } from './StaffTable';
import { clearedStaffFilter, staffChips } from './staffChips';
import {
  DEFAULT_STAFF_COLUMNS,
  STAFF_OPTIONAL_COLUMNS,
  readStaffColumns,
  staffJobLabel,
  writeStaffColumns,
  type StaffColumn,
} from './staffModel';
import { STAFF_JOB_CHIPS } from './staffTables';
import type { StaffFilterFields } from './types';
import { nearEnd, useStaffList } from './useStaffList';

export { StaffTable } from './StaffTable';
export type { StaffTableProps } from './StaffTable';

function baseFilter(): StaffFilterFields {
  return { ...DEFAULT_STAFF_FILTER, attr_minimums: [] } as StaffFilterFields;
}

/** The answer of the recruitment checks' support: which of them the running game can take. */
interface RecruitSupport {
  staffReserves?: boolean;
  staffYouth?: boolean;
}

/**
 * Whether an FM27 career can check staff interest, for either club side: false until asked, and false when
 * the staff checks are missing, whatever the transfer check of players can do.
 */
function useFm27InterestSupport(fm27: boolean): boolean {
  const [supported, setSupported] = useState(false);
  useEffect(() => {
    if (!fm27) return;
    let live = true;
    invoke<RecruitSupport | null>('fm27_recruit_support').then(
      (answer) => live && setSupported(answer?.staffReserves === true || answer?.staffYouth === true),
      () => live && setSupported(false),
    );
    return () => {
      live = false;
    };
  }, [fm27]);
  return fm27 && supported;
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
  const [sorts, setSorts] = useState<StaffSort[]>(() => firstStaffSort(null));
  const [columns, setColumns] = useState<StaffColumn[]>(readStaffColumns);
  const [dialog, setDialog] = useState<'filters' | 'columns' | 'compare' | null>(null);
  const [drawerUid, setDrawerUid] = useState<number | null>(null);
  const [nations, setNations] = useState<StaffNation[]>([]);
  // The staff list's own shortlist view: the player list's, kept in the store, does not carry over here.
  const [shortlistView, setShortlistView] = useState(false);
  const shortlistColl = useAppStore((s) => s.shortlistColl);
  const [managerOpen, setManagerOpen] = useState(false);
  const [managerMessage, setManagerMessage] = useState<string | null>(null);
  const activeList =
    shortlistColl.lists.find((l) => l.id === shortlistColl.activeId) ?? shortlistColl.lists[0];
  const listUids = activeList?.uids ?? [];
  const recruitLayout = useFlag('ui.next.recruit');
  const tableFooter = useFlag('ui.next.table');
  const overlays = useFlag('ui.next.overlays');
  const [range, setRange] = useState({ from: 0, to: 0 });
  const columnsButton = useRef<HTMLButtonElement>(null);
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
      setSorts(firstStaffSort(typeof next.role === 'string' && next.role !== '' ? next.role : null));
    }
    setFilter(next);
  };

  const chips = staffChips(filter, (id) => nations.find((n) => n.id === id)?.name ?? null);
  const hasCriteria = chips.length > 0 || q.trim() !== '';

  const onSort = (col: string, serverKey: string | null, add: boolean) => {
    const next = nextStaffSorts(sorts, col, add);
    setSorts(next);
    if (!add && serverKey !== null) setServerSort({ by: serverKey, dir: next[0]!.dir });
  };

  const shownRows = useMemo(() => sortedStaffRows(list.rows, sorts), [list.rows, sorts]);

  const columnSections: ColumnPickerSection[] = [
    {
      heading: t('staff.columns.group'),
      items: STAFF_OPTIONAL_COLUMNS.map((col) => ({
        id: col,
        label: t(`staff.col.${col}`),
        checked: columns.includes(col),
        onToggle: () => {
          const next = STAFF_OPTIONAL_COLUMNS.filter((c) =>
            c === col ? !columns.includes(c) : columns.includes(c),
          );
          setColumns(next);
          writeStaffColumns(next);
        },
      })),
    },
  ];
  const resetColumns = () => {
    writeStaffColumns(null);
    setColumns([...DEFAULT_STAFF_COLUMNS]);
  };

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
                {staffJobLabel(job)}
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
          {t('chip.shortlist')}
        </button>
        {shortlistView && (
          <button type="button" onClick={() => setManagerOpen(true)}>
            {t('players.toolbar.manage')}
          </button>
        )}
        <button
          type="button"
          ref={columnsButton}
          title={t('staff.columns.buttonTitle')}
          aria-expanded={dialog === 'columns'}
          onClick={() => setDialog(dialog === 'columns' ? null : 'columns')}
        >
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
          virtualize
          onRange={setRange}
          onScroll={(element) => {
            if (nearEnd(element)) list.loadMore();
          }}
        />
      ) : null}
      {tableFooter && shownRows.length > 0 && (
        <div className="fmt-dt-foot">
          <span>{t('table.footer.rows', { from: range.from, to: range.to, loaded: shownRows.length })}</span>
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
      {dialog === 'columns' &&
        (overlays ? (
          <ColumnPicker
            title={t('staff.columns.title')}
            sections={columnSections}
            footer={t('staff.columns.footer')}
            onReset={resetColumns}
            onClose={() => setDialog(null)}
            openerRef={columnsButton}
          />
        ) : (
          <ColumnPickerPopover
            title={t('staff.columns.button')}
            sections={columnSections}
            onReset={resetColumns}
            onClose={() => setDialog(null)}
            openerRef={columnsButton}
          />
        ))}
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
