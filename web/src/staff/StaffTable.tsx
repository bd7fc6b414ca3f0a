import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { FacePicture, LogoImage } from '../gfx';
import { formatWage } from '../money/money';
import { COLUMNS_RESET_EVENT, applyColumnOrder, getColumnOrder, setColumnOrder } from '../prefs';
import { NationFlag } from '../shared';
import { crestInitials } from '../shared/YoursGroup';
import { useAppStore } from '../store';
import {
  TABLE_OVERSCAN,
  defaultColumnWidth,
  densityRowHeight,
  drawnRows,
  minimumColumnWidth,
  movedOrder,
  useColumnReorder,
  useColumnWidths,
  viewportHeight,
  visibleRange,
} from '../table';
import {
  attrBand,
  bestStaffRole,
  fitBand,
  licenseName,
  sortStaffRows,
  staffAttrName,
  staffEmployer,
  staffJobLabel,
  staffRoleName,
  type SortValue,
  type StaffColumn,
} from './staffModel';
import { STAFF_ROLE_KEY_ATTRS, type StaffRoleId } from './staffTables';
import type { StaffRow } from './types';

/** The saved column order and widths of the staff tables. */
export const STAFF_TABLE = 'staff';

/** One sort level of a staff table. */
export interface StaffSort {
  col: string;
  dir: 'asc' | 'desc';
}

/** A row's value in a column, as the page sorts it. */
export function staffSortValue(col: string, row: StaffRow): SortValue {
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

/** The sort a table starts with: fit when a role is chosen, else reputation, both descending. */
export function firstStaffSort(role: string | null): StaffSort[] {
  return [{ col: role === null ? 'rep' : 'fit', dir: 'desc' }];
}

/**
 * The sorts after a header click: a plain click sorts by that column alone (flipping it when it is the only
 * sort), an added click (shift, control or meta) appends the column or flips it where it stands. New sorts
 * start descending.
 */
export function nextStaffSorts(sorts: readonly StaffSort[], col: string, add: boolean): StaffSort[] {
  const existing = sorts.find((s) => s.col === col);
  const flipped: 'asc' | 'desc' = existing?.dir === 'desc' ? 'asc' : 'desc';
  if (add)
    return existing === undefined
      ? [...sorts, { col, dir: 'desc' }]
      : sorts.map((s) => (s.col === col ? { col, dir: flipped } : s));
  return [{ col, dir: sorts.length === 1 && existing !== undefined ? flipped : 'desc' }];
}

/** The rows in the order of the given sorts, empty values last. */
export function sortedStaffRows(rows: readonly StaffRow[], sorts: readonly StaffSort[]): StaffRow[] {
  return sortStaffRows(
    rows,
    sorts.map((s) => ({ value: (row: StaffRow) => staffSortValue(s.col, row), dir: s.dir })),
  );
}

const NO_ATTRS: readonly string[] = [];

interface Column {
  id: string;
  label: string;
  title?: string;
  serverKey: string | null;
  num?: boolean;
  cell(row: StaffRow): ReactNode;
  cellClass?(row: StaffRow): string | undefined;
}

function columnWidth(id: string): number {
  if (id === 'name') return defaultColumnWidth({ id: 'player' });
  if (id.startsWith('attr:')) return defaultColumnWidth({ id: `a:${id}` });
  if (id === 'nat') return defaultColumnWidth({ id });
  if (id === 'fit') return defaultColumnWidth({ id });
  if (id === 'age' || id === 'rep') return defaultColumnWidth({ id, classes: ['num'] });
  if (id === 'best') return defaultColumnWidth({ id: 'role' });
  return defaultColumnWidth({ id });
}

export interface StaffTableProps {
  rows: readonly StaffRow[];
  columns: readonly StaffColumn[];
  role: string | null;
  sorts: readonly StaffSort[];
  onSort?: (col: string, serverKey: string | null, add: boolean) => void;
  onOpen: (uid: number) => void;
  onScroll?: (element: HTMLDivElement) => void;
  showCompare?: boolean;
  /** Draws only the rows in view (and a few beyond each edge) in a scrolling container. */
  virtualize?: boolean;
  /** Told the rows in view (1-based) whenever they change, for the footer. */
  onRange?: (range: { from: number; to: number }) => void;
}

/**
 * The staff table, shared by the Staff view and a club's staff tab: sortable headers, columns that can be
 * dragged into another order and resized by their grip (both kept), and, for long lists, a virtual window.
 */
export function StaffTable({
  rows,
  columns: optional,
  role,
  sorts,
  onSort,
  onOpen,
  onScroll,
  showCompare = true,
  virtualize = false,
  onRange,
}: StaffTableProps) {
  const { t } = useTranslation();
  const compare = useAppStore((s) => s.staffCompare);
  const toggleCompare = useAppStore((s) => s.toggleStaffCompare);
  const shortlist = useAppStore((s) => s.shortlist);
  const toggleStar = useAppStore((s) => s.toggleStar);
  const keyAttrs = role === null ? NO_ATTRS : (STAFF_ROLE_KEY_ATTRS[role as StaffRoleId] ?? NO_ATTRS);

  const built: Column[] = useMemo(() => {
    const all: Record<StaffColumn, Column> = {
      job: {
        id: 'job',
        label: t('staff.col.job'),
        serverKey: 'job',
        cell: (row) => staffJobLabel(row.job, row.gender) ?? '—',
      },
      club: {
        id: 'club',
        label: t('staff.col.club'),
        serverKey: 'club',
        cell: (row) => (
          <span className="staff-club">
            {row.club_name !== null && (
              <LogoImage kind="club" id={row.club_id} size={16}>
                {crestInitials(row.club_name)}
              </LogoImage>
            )}
            <span>{staffEmployer(row) ?? t('staff.freeAgent')}</span>
            {row.employer_is_parent && row.club_name !== null && (
              <span title={t('staff.parentTitle')}> ({t('staff.parent')})</span>
            )}
          </span>
        ),
      },
      age: { id: 'age', label: t('staff.col.age'), serverKey: 'age', num: true, cell: (row) => row.age },
      nat: {
        id: 'nat',
        label: t('staff.col.nat'),
        serverKey: 'nat',
        cell: (row) =>
          row.nation_id !== null ? (
            <span title={row.nation_name ?? undefined}>
              <NationFlag nationId={row.nation_id} nation={row.nation_name ?? undefined} />
            </span>
          ) : null,
      },
      rep: {
        id: 'rep',
        label: t('staff.col.rep'),
        serverKey: 'reputation',
        num: true,
        cell: (row) => row.reputation ?? '—',
      },
      license: {
        id: 'license',
        label: t('staff.col.license'),
        serverKey: 'license',
        cell: (row) => licenseName(row.coaching_license) ?? '—',
      },
      wage: {
        id: 'wage',
        label: t('staff.col.wage'),
        serverKey: 'wage',
        num: true,
        cell: (row) => ((row.wage ?? 0) > 0 ? formatWage(row.wage) : '—'),
      },
      expiry: {
        id: 'expiry',
        label: t('staff.col.expiry'),
        serverKey: 'expiry',
        cell: (row) => formatGameDate(row.expiry_packed) ?? '—',
      },
    };
    const list: Column[] = optional.map((id) => all[id]);
    list.push({
      id: 'best',
      label: `${t('staff.col.bestRole')} *`,
      title: t('staff.col.bestRoleTitle'),
      serverKey: null,
      cell: (row) => {
        const best = bestStaffRole(row);
        return best !== null && best.fit > 0 ? `${best.label} ${best.fit}%` : '';
      },
    });
    if (role !== null)
      list.push({
        id: 'fit',
        label: staffRoleName(role),
        serverKey: 'fit',
        num: true,
        cell: (row) => (row.fit === null ? '—' : `${row.fit}%`),
        cellClass: (row) => `band-${fitBand(row.fit)}`,
      });
    for (const key of keyAttrs)
      list.push({
        id: `attr:${key}`,
        label: staffAttrName(key),
        serverKey: `attr:${key}`,
        num: true,
        cell: (row) => (row[key] as number | null | undefined) ?? '—',
        cellClass: (row) => `band-${attrBand(row[key] as number | null | undefined)}`,
      });
    return list;
  }, [optional, role, keyAttrs, t]);

  // Order: the name first, then the saved order of the other columns.
  const [savedOrder, setSavedOrder] = useState<string[] | null>(() => getColumnOrder(STAFF_TABLE));
  useEffect(() => {
    const onReset = () => setSavedOrder(null);
    window.addEventListener(COLUMNS_RESET_EVENT, onReset);
    return () => window.removeEventListener(COLUMNS_RESET_EVENT, onReset);
  }, []);
  const ordered = useMemo(() => {
    const byId = new Map(built.map((column) => [column.id, column]));
    return applyColumnOrder(
      built.map((column) => column.id),
      savedOrder,
    ).map((id) => byId.get(id)!);
  }, [built, savedOrder]);
  const reorder = useColumnReorder((from, to) => {
    const next = movedOrder(
      ordered.map((column) => column.id),
      from,
      to,
    );
    setSavedOrder(next);
    setColumnOrder(next, STAFF_TABLE);
  });
  const widthStore = useColumnWidths(STAFF_TABLE);

  const wrap = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  useLayoutEffect(() => {
    const element = wrap.current;
    if (!element || !virtualize) return;
    const measure = () => setView({ top: element.scrollTop, height: element.clientHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [virtualize]);
  const rowHeight = densityRowHeight();
  const { win, drawn, below } = drawnRows(rows, virtualize, view, rowHeight, TABLE_OVERSCAN);
  const viewport = viewportHeight(
    view.height,
    null,
    typeof window === 'undefined' ? null : window.innerHeight,
  );
  const headerHeight = wrap.current?.querySelector('thead')?.getBoundingClientRect().height ?? 0;
  const range = visibleRange(view.top, viewport, rowHeight, headerHeight, rows.length);
  const rangeRef = useRef(onRange);
  rangeRef.current = onRange;
  useEffect(() => {
    rangeRef.current?.({ from: range.from, to: range.to });
  }, [range.from, range.to]);
  const span = ordered.length + 1;

  const header = (col: string, label: string, serverKey: string | null, title?: string, movable = true) => {
    const sort = sorts.find((s) => s.col === col);
    const classes = [
      'sortable',
      col === 'name' ? 'sticky name' : '',
      reorder.dragOver === col ? 'drop-target' : '',
    ]
      .filter(Boolean)
      .join(' ');
    return (
      <th
        key={col}
        scope="col"
        data-col={col}
        className={classes}
        title={title}
        aria-sort={sort === undefined ? undefined : sort.dir === 'asc' ? 'ascending' : 'descending'}
        onClick={(e) => {
          if (reorder.dragCol === null) onSort?.(col, serverKey, e.shiftKey || e.ctrlKey || e.metaKey);
        }}
        {...(movable ? reorder.dragProps(col) : {})}
      >
        {label}
        {sort !== undefined && (sort.dir === 'asc' ? ' ▲' : ' ▼')}
        {sort !== undefined && sorts.length > 1 && <sup className="sort-rank">{sorts.indexOf(sort) + 1}</sup>}
        <span
          className="th-grip"
          onMouseDown={widthStore.startResize(col)}
          onDoubleClick={widthStore.autoFit(col)}
          onClick={(event) => event.stopPropagation()}
        />
      </th>
    );
  };

  return (
    <div
      ref={wrap}
      className={virtualize ? 'staff-table-wrap virtual' : 'staff-table-wrap'}
      onScroll={(e) => {
        const element = e.currentTarget;
        if (virtualize) setView({ top: element.scrollTop, height: element.clientHeight });
        onScroll?.(element);
      }}
    >
      <table className="staff-table" style={{ tableLayout: 'fixed' }}>
        <colgroup>
          <col style={{ width: widthStore.widthFor('name') ?? columnWidth('name') }} />
          {ordered.map((column) => (
            <col
              key={column.id}
              style={{
                width: widthStore.widthFor(column.id) ?? columnWidth(column.id),
                minWidth: minimumColumnWidth({ id: column.id }),
              }}
            />
          ))}
        </colgroup>
        <thead>
          <tr>
            {header('name', t('staff.col.name'), 'name', undefined, false)}
            {ordered.map((column) => header(column.id, column.label, column.serverKey, column.title))}
          </tr>
        </thead>
        <tbody>
          {win.offset > 0 && (
            <tr className="staff-spacer" aria-hidden="true">
              <td colSpan={span} style={{ height: win.offset }} />
            </tr>
          )}
          {drawn.map((row) => {
            const name = row.name ?? `#${row.uid}`;
            const inCompare = compare.some((entry) => entry.uid === row.uid);
            const starred = shortlist.has(row.uid);
            return (
              <tr
                key={row.uid}
                data-uid={row.uid}
                style={virtualize ? { height: rowHeight } : undefined}
                onDoubleClick={() => onOpen(row.uid)}
              >
                <td className="sticky name">
                  <span className="staff-name-cell">
                    <FacePicture uid={row.uid} name={name} size={26} />
                    <span className="staff-name-text">
                      <span className="staff-name-line">
                        <button type="button" className="link" onClick={() => onOpen(row.uid)}>
                          {name}
                        </button>
                        {!row.hireable && (
                          <span className="pill una" title={t('staff.una.title')}>
                            {t('staff.una.label')}
                          </span>
                        )}
                      </span>
                      <span className="sub">{staffEmployer(row) ?? t('staff.freeAgent')}</span>
                    </span>
                    <span className="row-buttons">
                      <button
                        type="button"
                        className={starred ? 'row-btn on star' : 'row-btn star'}
                        aria-pressed={starred}
                        title={t('players.row.star')}
                        aria-label={t('players.row.star')}
                        onClick={() => toggleStar(row.uid)}
                        onDoubleClick={(event) => event.stopPropagation()}
                      >
                        {starred ? '★' : '☆'}
                      </button>
                      {showCompare && (
                        <button
                          type="button"
                          className={`row-btn compare-toggle${inCompare ? ' on' : ''}`}
                          aria-pressed={inCompare}
                          title={t('staff.compare.tray')}
                          aria-label={t('staff.compare.tray')}
                          onClick={() => toggleCompare(row)}
                          onDoubleClick={(event) => event.stopPropagation()}
                        >
                          ⇄
                        </button>
                      )}
                    </span>
                  </span>
                </td>
                {ordered.map((column) => (
                  <td
                    key={column.id}
                    data-col={column.id}
                    className={
                      [column.num ? 'num' : '', column.cellClass?.(row) ?? ''].filter(Boolean).join(' ') ||
                      undefined
                    }
                  >
                    {column.cell(row)}
                  </td>
                ))}
              </tr>
            );
          })}
          {below > 0 && (
            <tr className="staff-spacer" aria-hidden="true">
              <td colSpan={span} style={{ height: below }} />
            </tr>
          )}
        </tbody>
      </table>
    </div>
  );
}
