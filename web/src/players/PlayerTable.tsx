import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import { useTranslation } from 'react-i18next';
import { positionTerm } from '../i18n';
import { moneyballGrades } from '../moneyball';
import { PrefStore, COLUMNS_RESET_EVENT, getColumnOrder, setColumnOrder, useFlag } from '../prefs';
import { FIT_POSITIONS, sortKeyState, sortRowsByKeys, type FitPhase, type SortTier } from '../profile';
import { catalogRoleForWeights, roleCatalogue, roleWeightsUsable, type CatalogueRole } from '../roles';
import { appStore, useAppStore, type CompareEntry, type Lens } from '../store';
import {
  BandLegend,
  TableFooter,
  fitColumns,
  defaultColumnWidth,
  effectiveColumns,
  filterColumnsOf,
  COLUMN_FIELDS,
  LENS_SCHEMAS,
  ValueCell,
  cellModel,
  reasonText,
  sealedRecordsFor,
  sortLock,
  nextActiveIndex,
  pageSizeOf,
  revealScrollTop,
  scaleWidths,
  useColumnReorder,
  useColumnWidths,
  viewportHeight,
  virtualWindow,
  visibleRange,
} from '../table';
import { nameClassOf, menuTargets } from '../shared/badges';
import { STANDARD_ATTRIBUTES } from './columnCatalogue';
import { buildFullColumns, buildMoneyballColumns, type ColumnDef, type ColumnInputs } from './columns';
import { AddToListPopover } from '../shortlists';
import { ColumnChooser } from './ColumnChooser';
import { DealsBar } from './DealsBar';
import { RowMenu } from '../shared/PlayerMarks';
import {
  AUTO_FIT_ROWS,
  HEADER_HEIGHT,
  alwaysShownColumns,
  grownAutoWidths,
  neededWidth,
  LOAD_MORE_DISTANCE,
  PREF_COLS,
  PREF_FIT_PHASE,
  PREF_FIT_POS,
  PREF_MB_COLS,
  PREF_ROLE_ATTRS,
  PREF_ROLE_EXCL,
  PREF_ROLE_PHASE,
  PREF_ROLE_PROJ,
  PREF_SORT_TIERS,
  SELECT_COLUMN_WIDTH,
  SKELETON_ROWS,
  TABLE_OVERSCAN,
  defaultFullColumns,
  densityRowHeight,
  defaultMoneyballColumns,
  headerClick,
  initialTiers,
  orderColumns,
  movedOrder,
  headerTickState,
  rangeBetween,
  selectionKey,
  serverSortInUse,
  storedColumns,
  tiersInUse,
} from './tableModel';
import { NewListDialog } from './NewListDialog';
import { Top10Boards } from './Top10Boards';
import { PlayerToolbar } from './PlayerToolbar';
import { useFm27Verdicts } from '../verdicts';
import { PossibleMatchesCard } from '../scout/PossibleMatchesCard';
import { withLensFog } from '../scout/lensFog';
import type { PlayerListRow } from '../data/playerTypes';

export interface PlayerTableProps {
  lens: Lens;
  onOpenPlayer: (uid: number) => void;
}

/** The Player view: the current search as a scrolling, sortable table of players. */
export function PlayerTable({ lens, onOpenPlayer }: PlayerTableProps) {
  const { t, i18n } = useTranslation();
  const gridTable = useFlag('ui.next.table');
  const valueCells = useFlag('ui.next.valueCell');
  const rows = useAppStore((s) => s.rows);
  const filter = useAppStore((s) => s.filter);
  const enriched = useAppStore((s) => s.enriched);
  const hasMore = useAppStore((s) => s.hasMore);
  const loadingMore = useAppStore((s) => s.loadingMore);
  const loadingRows = useAppStore((s) => s.loadingRows);
  const rowsError = useAppStore((s) => s.rowsError);
  const readStatus = useAppStore((s) => s.readStatus);
  const ctxSex = useAppStore((s) => s.ctxSex);
  const matchTotal = useAppStore((s) => s.matchTotal);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const top10 = useAppStore((s) => s.top10);
  const shortlist = useAppStore((s) => s.shortlist);
  const shortlistColl = useAppStore((s) => s.shortlistColl);
  const shortlistView = useAppStore((s) => s.shortlistView);
  const compare = useAppStore((s) => s.compare) as CompareEntry[];

  const [visibleFull, setVisibleFull] = useState(() => storedColumns(PREF_COLS, defaultFullColumns()));
  const [visibleMb, setVisibleMb] = useState(() => storedColumns(PREF_MB_COLS, defaultMoneyballColumns()));
  const [roleExcl, setRoleExcl] = useState(() => storedColumns(PREF_ROLE_EXCL, []));
  const [showRoleAttrs, setShowRoleAttrs] = useState(() => PrefStore.get(PREF_ROLE_ATTRS) !== '0');
  const [order, setOrder] = useState<string[] | null>(() => getColumnOrder('playersearch'));
  const [tiers, setTiers] = useState<SortTier[]>(() => initialTiers(filter));
  const [rolePhase, setRolePhase] = useState<'ip' | 'oop'>(() =>
    PrefStore.get(PREF_ROLE_PHASE) === 'oop' ? 'oop' : 'ip',
  );
  const [roleProj, setRoleProj] = useState(() => PrefStore.get(PREF_ROLE_PROJ) === '1');
  const [fitPos, setFitPos] = useState(() => {
    const stored = PrefStore.get(PREF_FIT_POS);
    return stored && (FIT_POSITIONS as readonly string[]).includes(stored) ? stored : 'ST';
  });
  const [fitPhase, setFitPhase] = useState<FitPhase>(() =>
    PrefStore.get(PREF_FIT_PHASE) === 'OOP' ? 'OOP' : 'IP',
  );
  const [grades, setGrades] = useState<Map<number, string>>(new Map());
  const [selectMode, setSelectMode] = useState(false);
  // The uid whose add-to-list popover is open.
  const [popoverUid, setPopoverUid] = useState<number | null>(null);
  // Opened from the toolbar's Columns button.
  const [chooserOpen, setChooserOpen] = useState(false);
  const chooserOpener = useRef<HTMLElement | null>(null);
  // The players waiting for a new list (none: a plain new list), while the new-list dialog is open.
  const [newList, setNewList] = useState<{ uids: number[] | null } | null>(null);
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [anchor, setAnchor] = useState<number | null>(null);
  const [active, setActive] = useState<number | null>(null);
  const [scroll, setScroll] = useState({ top: 0, height: 0, width: 0 });
  const scroller = useRef<HTMLDivElement>(null);
  const widthsStore = useColumnWidths('playersearch');
  // Widths auto-fit measured in this lens for the built columns (grid table only).
  const [autoWidths, setAutoWidths] = useState<Record<string, number>>({});

  const verdicts = useFm27Verdicts(lens, visibleFull.includes('interest27'));

  useEffect(() => PrefStore.setJSON(PREF_COLS, visibleFull), [visibleFull]);
  useEffect(() => PrefStore.setJSON(PREF_MB_COLS, visibleMb), [visibleMb]);
  useEffect(() => PrefStore.setJSON(PREF_ROLE_EXCL, roleExcl.length > 0 ? roleExcl : null), [roleExcl]);
  useEffect(() => PrefStore.setJSON(PREF_SORT_TIERS, tiers), [tiers]);
  useEffect(() => PrefStore.set(PREF_ROLE_PHASE, rolePhase), [rolePhase]);
  useEffect(() => PrefStore.set(PREF_ROLE_PROJ, roleProj ? '1' : '0'), [roleProj]);
  useEffect(() => PrefStore.set(PREF_FIT_POS, fitPos), [fitPos]);
  useEffect(() => PrefStore.set(PREF_FIT_PHASE, fitPhase), [fitPhase]);
  useEffect(() => PrefStore.set(PREF_ROLE_ATTRS, showRoleAttrs ? '1' : '0'), [showRoleAttrs]);

  // The columns reset: the default Full/Scout set, the catalogue order, no switched-off role attributes.
  const resetFullColumns = useCallback(() => {
    setVisibleFull(defaultFullColumns());
    setOrder(null);
    setRoleExcl([]);
  }, []);
  useEffect(() => {
    window.addEventListener(COLUMNS_RESET_EVENT, resetFullColumns);
    return () => window.removeEventListener(COLUMNS_RESET_EVENT, resetFullColumns);
  }, [resetFullColumns]);

  // A new save, lens, shortlist view or filter (sorting and paging aside) starts a new selection.
  const selKey = selectionKey(readStatus?.save_id, lens, shortlistView, filter);
  const [lastSelKey, setLastSelKey] = useState(selKey);
  if (lastSelKey !== selKey) {
    setLastSelKey(selKey);
    setSelected(new Set());
    setAnchor(null);
    setActive(null);
  }

  // Moneyball grades of the loaded rows; an answer for older inputs is dropped, a failure keeps the last grades.
  useEffect(() => {
    if (lens !== 'moneyball') return;
    let current = true;
    moneyballGrades(rows, ctxSex).then(
      (answer) => {
        if (current) setGrades(answer);
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [lens, rows, ctxSex]);

  const roleFilter: CatalogueRole | null = useMemo(() => {
    const weights = filter.role_attr_weights ?? [];
    if (filter.role_fit_min === null || filter.role_fit_min === undefined) return null;
    if (!roleWeightsUsable(weights)) return null;
    const id = catalogRoleForWeights(weights);
    return roleCatalogue().find((role) => role.id === id) ?? null;
  }, [filter]);
  const roleAttributes = useMemo(
    () => (roleFilter && showRoleAttrs ? [...new Set([...roleFilter.key, ...roleFilter.preferable])] : []),
    [roleFilter, showRoleAttrs],
  );
  const attributeList = useMemo(
    () => [...new Set([...roleAttributes, ...STANDARD_ATTRIBUTES])],
    [roleAttributes],
  );

  // The star: with several lists it asks which, else it toggles the player on the only one.
  const starRow = useCallback((uid: number) => {
    if (appStore.getState().shortlistColl.lists.length > 1) setPopoverUid(uid);
    else appStore.getState().toggleStar(uid);
  }, []);

  const inputs: ColumnInputs = useMemo(
    () => ({
      lens,
      hideAbility,
      enriched: enriched as ColumnInputs['enriched'],
      row: {
        nameClass: (row) => nameClassOf(row, shortlist.has(row.uid), false, managedClubId),
        starred: (uid) => shortlist.has(uid),
        compared: (uid) => compare.some((entry) => entry.uid === uid),
        manyLists: shortlistColl.lists.length > 1,
        onStar: (row) => starRow(row.uid),
        onCompare: (row) => appStore.getState().toggleCompare(row),
      },
      topRole: {
        phase: rolePhase,
        projected: roleProj,
        onPick: (phase, projected) => {
          setRolePhase(phase);
          setRoleProj(projected);
          setTiers([{ id: 'role', dir: -1 }]);
          const useProj = projected && !hideAbility;
          const key =
            phase === 'ip'
              ? useProj
                ? 'top_ip_proj_pct'
                : 'top_ip_pct'
              : useProj
                ? 'top_oop_proj_pct'
                : 'top_oop_pct';
          appStore.getState().setSort(key, 'desc');
        },
      },
      fitAt: {
        position: fitPos,
        phase: fitPhase,
        onChange: (position, phase) => {
          setFitPos(position);
          setFitPhase(phase);
        },
      },
      roleFilter,
      roles: roleCatalogue(),
      interest: verdicts.interestRun,
      positionLabel: positionTerm,
    }),
    [
      lens,
      hideAbility,
      enriched,
      shortlist,
      managedClubId,
      compare,
      shortlistColl,
      rolePhase,
      roleProj,
      fitPos,
      fitPhase,
      roleFilter,
      verdicts.interestRun,
    ],
  );

  const filterColumns = filterColumnsOf(filter);
  const fm27 = readStatus?.save_id?.startsWith('fm27_') ?? false;
  const effectiveFor = useMemo(
    () =>
      effectiveColumns({
        visible: visibleFull,
        roleAttributes,
        roleExcluded: roleExcl,
        lens,
        hideAbility,
        filterColumns,
      }),
    // filterColumns is derived from the filter.
    [visibleFull, roleAttributes, roleExcl, lens, hideAbility, filter],
  );
  const columns = useMemo(() => {
    if (lens === 'moneyball') return buildMoneyballColumns(new Set(visibleMb), inputs, grades);
    const built = buildFullColumns(
      new Set(effectiveFor.effective),
      attributeList,
      inputs,
      fm27 && lens === 'full' && visibleFull.includes('interest27'),
    );
    return orderColumns(built, order);
    // filterColumns is derived from the filter; the headers are texts of the current language.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lens, visibleMb, inputs, grades, visibleFull, effectiveFor, attributeList, fm27, order, i18n.language]);

  // Value cells: the columns the lens contract maps draw the row's checked, sealed record.
  const sealed = useMemo(
    () => (valueCells ? sealedRecordsFor(rows, lens, { hideAbility, enriched, grades }) : null),
    [valueCells, rows, lens, hideAbility, enriched, grades],
  );
  const drawnColumns = useMemo(() => {
    if (!sealed) return columns;
    const cells = new Set<string>(LENS_SCHEMAS[lens].cells);
    return columns.map((column) => {
      const field = COLUMN_FIELDS[column.id];
      if (!field || !cells.has(field)) return column;
      return {
        ...column,
        cell: (row: PlayerListRow) => {
          const record = sealed.get(row.uid);
          return record ? (
            <ValueCell model={cellModel(record, field)} label={column.label} />
          ) : (
            column.cell(row)
          );
        },
      };
    });
  }, [columns, sealed, lens]);

  const reorder = useColumnReorder((from, to) => {
    if (lens === 'moneyball') return;
    const next = movedOrder(
      columns.map((c) => c.id),
      from,
      to,
    );
    setOrder(next);
    setColumnOrder(
      next.filter((id) => id !== 'player'),
      'playersearch',
    );
  });

  // The page order: the view's tiers, else the server's own sort shown on its column.
  const server = serverSortInUse(filter, lens, hideAbility);
  const activeTiers = tiersInUse(tiers, columns, server);
  const byId = useMemo(() => new Map(columns.map((c) => [c.id, c])), [columns]);
  const sortedRows = useMemo(() => {
    const usable = activeTiers.filter((tier) => byId.get(tier.id)?.sortValue);
    if (usable.length === 0) return rows;
    return sortRowsByKeys(rows, usable, (row, id) => byId.get(id)!.sortValue!(row));
  }, [rows, activeTiers, byId]);

  // With the grid table a column whose values the lens withholds refuses to sort.
  const lockOf = (column: ColumnDef) =>
    gridTable && column.sortValue ? sortLock(column.id, lens, column.serverSort) : null;

  const onHeader = (column: ColumnDef, event: MouseEvent) => {
    if (!column.sortValue || widthsStore.resizing || reorder.dragCol !== null) return;
    if (lockOf(column) !== null) return;
    const outcome = headerClick(
      tiers.length > 0 ? tiers : activeTiers,
      column,
      event.shiftKey || event.ctrlKey || event.metaKey,
    );
    setTiers(outcome.tiers);
    if (outcome.setSort) appStore.getState().setSort(outcome.setSort[0], outcome.setSort[1]);
  };

  // Measuring the scrolling area.
  const measure = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    setScroll({ top: el.scrollTop, height: el.clientHeight, width: el.clientWidth });
  }, []);
  useLayoutEffect(() => {
    measure();
    const el = scroller.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [measure, top10]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    measure();
    if (el.scrollHeight - el.scrollTop - el.clientHeight < LOAD_MORE_DISTANCE)
      void appStore.getState().loadMore();
  };

  const rowHeight = densityRowHeight();
  const viewport = viewportHeight(
    scroll.height,
    null,
    typeof window === 'undefined' ? null : window.innerHeight,
  );
  const win = virtualWindow(scroll.top, rowHeight, viewport, sortedRows.length, TABLE_OVERSCAN);
  const drawn = sortedRows.slice(win.start, win.end);
  const range = visibleRange(scroll.top, viewport, rowHeight, HEADER_HEIGHT, sortedRows.length);

  // Widths: the user's, else the defaults, fitted to the visible width.
  const reserved = selectMode ? SELECT_COLUMN_WIDTH : 0;
  const naturals = columns.map((c) => widthsStore.widthFor(c.id) ?? defaultColumnWidth(c));
  let shownColumns = drawnColumns;
  let widthOf: (id: string) => number;
  let hiddenLabels: string[] = [];
  let hiddenIds: string[] = [];
  if (gridTable) {
    const fit = fitColumns(
      columns.map((c, i) => ({ id: c.id, classes: c.classes, natural: naturals[i]! })),
      scroll.width,
      reserved,
      autoWidths,
      alwaysShownColumns(columns, filter),
    );
    const kept = new Set(fit.kept);
    shownColumns = drawnColumns.filter((c) => kept.has(c.id));
    hiddenIds = fit.hidden;
    hiddenLabels = fit.hidden.map((id) => byId.get(id)?.label ?? id);
    widthOf = (id) => fit.widths[id] ?? 100;
  } else {
    const playerIndex = columns.findIndex((c) => c.id === 'player');
    const scaled = scaleWidths(naturals, scroll.width, reserved, playerIndex < 0 ? null : playerIndex);
    widthOf = (id) => scaled[columns.findIndex((c) => c.id === id)] ?? 100;
  }

  const builtIds = columns.map((c) => c.id).join(',');
  const [autoKey, setAutoKey] = useState(`${lens}|${builtIds}`);
  if (autoKey !== `${lens}|${builtIds}`) {
    setAutoKey(`${lens}|${builtIds}`);
    setAutoWidths({});
  }
  const drawnKey = drawn.map((row) => row.uid).join(',');
  const shownIds = shownColumns.map((c) => `${c.id}:${Math.round(widthOf(c.id))}`).join(',');
  useLayoutEffect(() => {
    const table = scroller.current?.querySelector('table');
    if (!gridTable || !table) return;
    const needs: Record<string, number | null> = {};
    const current: Record<string, number> = {};
    const bodyRows = [...table.querySelectorAll('tbody tr')]
      .filter((tr) => tr.querySelector('td[data-col="player"]'))
      .slice(0, AUTO_FIT_ROWS);
    const byColumn = new Map<string, HTMLElement[]>();
    const collect = (cell: HTMLElement) => {
      const id = cell.getAttribute('data-col');
      if (id !== null) byColumn.set(id, [...(byColumn.get(id) ?? []), cell]);
    };
    table.querySelectorAll<HTMLElement>('thead th[data-col]').forEach(collect);
    for (const tr of bodyRows) tr.querySelectorAll<HTMLElement>('td[data-col]').forEach(collect);
    for (const column of shownColumns) {
      if (column.id === 'player') continue;
      const cells = byColumn.get(column.id) ?? [];
      needs[column.id] = neededWidth(column.id, cells);
      current[column.id] = widthOf(column.id);
    }
    const next = grownAutoWidths(autoWidths, needs, current);
    if (next) setAutoWidths(next);
    // Measured again whenever the drawn columns, their widths, the rows, the width or select mode change.
  }, [gridTable, shownIds, drawnKey, scroll.width, selectMode]);

  const toggleSelect = (uid: number, shift: boolean) => {
    const uids = sortedRows.map((row) => row.uid);
    if (shift && anchor !== null && anchor !== uid && uids.includes(anchor)) {
      setSelected((current) => new Set([...current, ...rangeBetween(uids, anchor, uid)]));
    } else {
      setSelected((current) => {
        const next = new Set(current);
        if (next.has(uid)) next.delete(uid);
        else next.add(uid);
        return next;
      });
    }
    setAnchor(uid);
  };

  const loadedUids = sortedRows.map((row) => row.uid);
  const headerTick = headerTickState(loadedUids, selected);
  // Ticking the header selects every loaded row; unticking it (or ticking it when all are) empties the selection.
  const toggleAll = () => {
    setSelected(headerTick === 'all' ? new Set() : new Set(loadedUids));
    if (headerTick === 'all') setAnchor(null);
  };

  const openRow = (uid: number) => {
    appStore.getState().setBrowseOrder(sortedRows.map((row) => row.uid));
    onOpenPlayer(uid);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!gridTable || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.target !== event.currentTarget) return;
    if (event.key === '/') {
      event.preventDefault();
      document.querySelector<HTMLInputElement>('[data-header-search] input')?.focus();
      return;
    }
    const index = active === null ? null : sortedRows.findIndex((row) => row.uid === active);
    const next = nextActiveIndex(
      event.key,
      index !== null && index >= 0 ? index : null,
      sortedRows.length,
      pageSizeOf(viewport, HEADER_HEIGHT, rowHeight),
      Math.max(0, range.from - 1),
    );
    if (next !== null) {
      event.preventDefault();
      setActive(sortedRows[next]!.uid);
      const top = revealScrollTop(next, scroll.top, viewport, rowHeight, HEADER_HEIGHT);
      if (top !== null && scroller.current) scroller.current.scrollTop = top;
      return;
    }
    const row = sortedRows.find((r) => r.uid === active);
    if (!row) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      openRow(row.uid);
    } else if (event.key === ' ') {
      event.preventDefault();
      if (selectMode) toggleSelect(row.uid, event.shiftKey);
      else appStore.getState().toggleCompare(row);
    } else if ((event.key === 's' || event.key === 'S') && !event.shiftKey) {
      event.preventDefault();
      starRow(row.uid);
    }
  };

  const first = activeTiers[0];
  const firstColumn = first ? byId.get(first.id) : undefined;
  const colCount = shownColumns.length + (selectMode ? 1 : 0);
  const rowCount = !hasMore ? rows.length + 1 : matchTotal > rows.length ? matchTotal + 1 : -1;

  const menuLists = shortlistColl.lists;
  const selectedUids = useMemo(() => [...selected], [selected]);
  const addMany = (listId: string, uids: number[]) => {
    if (uids.length === 1) appStore.getState().addToShortlist(uids[0]!, listId);
    else appStore.getState().addManyToShortlist(uids, listId);
  };
  const removeMany = (listId: string, uids: number[]) => {
    if (uids.length === 1) appStore.getState().removeFromShortlist(uids[0]!, listId);
    else appStore.getState().removeManyFromShortlist(uids, listId);
  };

  const headerTip = (column: ColumnDef) => {
    const lock = lockOf(column);
    if (lock !== null) {
      const refusal =
        lock === 'lens' ? t('table.sortLocked', { mode: t(`mode.${lens}`) }) : reasonText(t, lock);
      return [column.tooltip, refusal].filter(Boolean).join(' — ');
    }
    const hint = !column.sortValue
      ? null
      : lens !== 'moneyball' && column.id !== 'player'
        ? t('playerTable.dragSortTip')
        : t('playerTable.sortTip');
    return [column.tooltip, hint].filter(Boolean).join(' — ') || undefined;
  };

  const body = () => {
    if (rowsError && rows.length === 0 && !loadingRows)
      return (
        <tr role="row">
          <td colSpan={colCount} role="alert" className="pt-state">
            <h3>{t('playerTable.errorTitle')}</h3>
            <p>{t('playerTable.errorBody')}</p>
            <button type="button" onClick={() => void appStore.getState().refreshRows()}>
              {t('error.tryAgain')}
            </button>
          </td>
        </tr>
      );
    if (rows.length === 0 && loadingRows) {
      if (!gridTable)
        return (
          <tr>
            <td colSpan={colCount}>{t('common.loading')}</td>
          </tr>
        );
      return Array.from({ length: SKELETON_ROWS }, (_, i) => (
        <tr key={`skeleton-${i}`} className="pt-skeleton" aria-hidden="true">
          {Array.from({ length: colCount }, (_, j) => (
            <td key={j}>
              <span className="skeleton-bar" />
            </td>
          ))}
        </tr>
      ));
    }
    if (rows.length === 0)
      return (
        <tr>
          <td colSpan={colCount} className="pt-state">
            <h3>{t('playerTable.noMatchTitle')}</h3>
            <p>{t('playerTable.noMatchBody')}</p>
          </td>
        </tr>
      );
    return (
      <>
        {win.offset > 0 && <tr className="pt-spacer" style={{ height: win.offset }} aria-hidden="true" />}
        {drawn.map((row, i) => {
          const targets = menuTargets(row.uid, selectMode ? selected : null);
          return (
            <RowMenu
              key={row.uid}
              targets={targets}
              lists={menuLists}
              onAdd={addMany}
              onRemove={removeMany}
              onNewList={(uids) => setNewList({ uids })}
              onOpen={() => openRow(row.uid)}
            >
              <tr
                role="row"
                id={`pt-row-${row.uid}`}
                data-uid={row.uid}
                aria-rowindex={win.start + i + 2}
                aria-selected={active === row.uid ? true : undefined}
                className={[active === row.uid ? 'active' : '', selected.has(row.uid) ? 'selected' : ''].join(
                  ' ',
                )}
                style={{ height: rowHeight }}
                onMouseDown={(event) => {
                  if (selectMode && event.shiftKey) event.preventDefault();
                }}
                onClick={(event) => {
                  setActive(row.uid);
                  if (selectMode) toggleSelect(row.uid, event.shiftKey);
                }}
                onDoubleClick={() => openRow(row.uid)}
              >
                {selectMode && (
                  <td className="pt-check" style={{ width: SELECT_COLUMN_WIDTH }}>
                    <input type="checkbox" checked={selected.has(row.uid)} readOnly tabIndex={-1} />
                  </td>
                )}
                {shownColumns.map((column) => (
                  <td
                    key={column.id}
                    role="gridcell"
                    className={column.classes.join(' ')}
                    data-col={column.id}
                  >
                    {column.cell(row)}
                  </td>
                ))}
              </tr>
            </RowMenu>
          );
        })}
        {win.total - win.offset - drawn.length * rowHeight > 0 && (
          <tr
            className="pt-spacer"
            style={{ height: win.total - win.offset - drawn.length * rowHeight }}
            aria-hidden="true"
          />
        )}
        {loadingMore && (
          <tr>
            <td colSpan={colCount}>{t('common.loading')}</td>
          </tr>
        )}
        {!hasMore && !loadingMore && (
          <tr className="pt-end">
            <td colSpan={colCount}>{t('playerTable.end', { n: rows.length })}</td>
          </tr>
        )}
      </>
    );
  };

  return (
    <div className="player-view" data-testid="player-view">
      <PlayerToolbar
        lens={lens}
        selectMode={selectMode}
        selected={selectedUids}
        onToggleSelect={() => {
          setSelectMode((on) => !on);
          setSelected(new Set());
          setAnchor(null);
        }}
        onOpenColumns={(opener) => {
          chooserOpener.current = opener;
          setChooserOpen(true);
        }}
        onClearSelection={() => {
          setSelected(new Set());
          setAnchor(null);
        }}
        onNewList={(uids) => setNewList({ uids })}
        verdictBars={verdicts.bars}
        roleAttrs={roleFilter ? { on: showRoleAttrs, onChange: setShowRoleAttrs } : null}
        onClearTiers={() => setTiers([])}
        firstTierLabel={firstColumn ? firstColumn.label : null}
      />
      {lens === 'moneyball' && <DealsBar mode={lens} />}
      <PossibleMatchesCard
        filter={filter}
        lens={lens}
        send={(sent) => {
          const state = appStore.getState();
          return withLensFog(state._effectiveFilter(sent), state.mode, state.hideAbility);
        }}
        onOpenPlayer={onOpenPlayer}
      />
      {top10 ? (
        <div className="top10-scroll">
          <Top10Boards mode={lens} onOpenPlayer={onOpenPlayer} />
        </div>
      ) : (
        <>
          <div
            ref={scroller}
            className="pt-scroll"
            onScroll={onScroll}
            tabIndex={gridTable ? 0 : undefined}
            onKeyDown={onKeyDown}
            role={gridTable ? 'grid' : undefined}
            aria-label={gridTable ? t('playerTable.label') : undefined}
            aria-busy={gridTable ? loadingRows : undefined}
            aria-rowcount={gridTable ? rowCount : undefined}
            aria-colcount={gridTable ? colCount : undefined}
            aria-activedescendant={
              gridTable && active !== null && drawn.some((r) => r.uid === active)
                ? `pt-row-${active}`
                : undefined
            }
          >
            <table className="player-table" data-testid="player-table" style={{ tableLayout: 'fixed' }}>
              <colgroup>
                {selectMode && <col style={{ width: SELECT_COLUMN_WIDTH }} />}
                {shownColumns.map((column) => (
                  <col key={column.id} style={{ width: widthOf(column.id) }} />
                ))}
              </colgroup>
              <thead>
                <tr role="row" aria-rowindex={1}>
                  {selectMode && (
                    <th className="pt-check">
                      <input
                        type="checkbox"
                        data-testid="select-all"
                        aria-label={t('playerTable.selectAll', { n: loadedUids.length })}
                        title={t('playerTable.selectAllTip', { n: loadedUids.length })}
                        checked={headerTick === 'all'}
                        ref={(box) => {
                          if (box) box.indeterminate = headerTick === 'some';
                        }}
                        onChange={toggleAll}
                      />
                    </th>
                  )}
                  {shownColumns.map((column) => {
                    const state = sortKeyState(activeTiers, column.id);
                    const draggable = lens !== 'moneyball' && column.id !== 'player';
                    return (
                      <th
                        key={column.id}
                        role="columnheader"
                        data-col={column.id}
                        className={[
                          ...column.classes,
                          column.sortValue ? 'sortable' : '',
                          reorder.dragOver === column.id ? 'drop-target' : '',
                        ].join(' ')}
                        title={headerTip(column)}
                        aria-disabled={lockOf(column) !== null ? true : undefined}
                        aria-sort={
                          state?.rank === 0 ? (state.dir === 1 ? 'ascending' : 'descending') : undefined
                        }
                        onClick={(event) => onHeader(column, event)}
                        {...(draggable ? reorder.dragProps(column.id) : {})}
                      >
                        <span className="th-label">{column.header ?? column.label}</span>
                        {state && <span className="sort-dir">{state.dir === 1 ? '▲' : '▼'}</span>}
                        {state && activeTiers.length > 1 && <sup className="sort-rank">{state.rank + 1}</sup>}
                        {column.sortValue && !state && <span className="sort-caret">⇅</span>}
                        <span
                          className="th-grip"
                          title={t('playerTable.resizeTip')}
                          onMouseDown={widthsStore.startResize(column.id)}
                          onDoubleClick={widthsStore.autoFit(column.id)}
                          onClick={(event) => event.stopPropagation()}
                        />
                      </th>
                    );
                  })}
                </tr>
              </thead>
              <tbody>{body()}</tbody>
            </table>
          </div>
          <TableFooter
            from={range.from}
            to={range.to}
            loaded={rows.length}
            matching={matchTotal}
            sortLabel={firstColumn ? firstColumn.label : null}
            sortDir={first?.dir === 1 ? 'asc' : 'desc'}
            drawn={drawn.length}
            hiddenColumns={hiddenLabels}
            legend={<BandLegend />}
            selectMode={selectMode}
          />
        </>
      )}
      {newList !== null && <NewListDialog uids={newList.uids} onClose={() => setNewList(null)} />}
      {popoverUid !== null && <AddToListPopover uid={popoverUid} onClose={() => setPopoverUid(null)} />}
      {chooserOpen && (
        <ColumnChooser
          lens={lens}
          hideAbility={hideAbility}
          visibleFull={visibleFull}
          onVisibleFull={setVisibleFull}
          visibleMoneyball={visibleMb}
          onVisibleMoneyball={setVisibleMb}
          roleDomain={effectiveFor.roleDomain}
          roleExcluded={roleExcl}
          onRoleExcluded={setRoleExcl}
          attributes={attributeList}
          forcedHidden={effectiveFor.forcedHidden}
          hiddenAtWidth={new Set(hiddenIds)}
          interestOffered={fm27 && lens === 'full'}
          onResetFull={resetFullColumns}
          onResetMoneyball={() => setVisibleMb(defaultMoneyballColumns())}
          onClose={() => setChooserOpen(false)}
          openerRef={chooserOpener}
        />
      )}
      {loadingRows && rows.length > 0 && !top10 && (
        <div
          className="pt-overlay"
          data-testid="searching-overlay"
          onClick={(event) => event.stopPropagation()}
        >
          <span className="pt-overlay-pill">
            <span className="spinner" aria-hidden="true" />
            {t('playerTable.searching')}
          </span>
        </div>
      )}
    </div>
  );
}
