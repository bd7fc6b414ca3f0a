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
import { RichText } from '../i18n';
import { COLUMNS_RESET_EVENT, applyColumnOrder, getColumnOrder, setColumnOrder } from '../prefs';
import { sortKeyState, sortRowsByKeys, toggleSortKey, type SortTier } from '../profile';
import { isFullyKnown } from '../shared';
import { appStore, useAppStore, type Lens } from '../store';
import type { EnrichmentRecord } from '../scout';
import {
  defaultColumnWidth,
  drawnRows,
  minimumColumnWidth,
  useColumnReorder,
  useColumnWidths,
} from '../table';
import { TABLE_OVERSCAN, densityRowHeight, movedOrder } from './tableModel';
import { nameClassOf } from '../shared/badges';
import {
  defaultMiniSortId,
  fitMiniWidths,
  miniColumns,
  uniqueByUid,
  type MiniColumn,
  type RolePhase,
} from './miniColumns';
import type { PlayerListRow } from '../data/playerTypes';

/** The sort tiers of the mini tables by their persist key, for the page's lifetime. */
const rememberedSorts = new Map<string, SortTier[]>();

/** Forgets the remembered sorts, as a new page would (tests only). */
export function resetMiniTableSortsForTests(): void {
  rememberedSorts.clear();
}

/** The table name of the mini tables' saved column order and widths. */
const MINI_TABLE = 'minitable';

/** The number of rows the show-more button adds at most. */
const SHOW_MORE_STEP = 200;

export interface MiniPlayerTableProps {
  players: readonly PlayerListRow[];
  mode: Lens;
  onOpenPlayer: (uid: number) => void;
  extra?: MiniColumn;
  maxRows?: number;
  /** Draws only the rows in view (and 10 beyond each edge) in a scrolling container. */
  virtualize?: boolean;
  sortPersistKey?: string;
  /** The store's enrichment; without it the table has no attribute or role columns. */
  enriched?: ReadonlyMap<number, EnrichmentRecord> | null;
  /** Asks the store for the enrichment of the given players. */
  enrichRows?: (uids: number[]) => void;
  /** The role whose fit the `roles` column shows, and its name. */
  roleFilterId?: string | null;
  roleFilterLabel?: string | null;
  showRec?: boolean;
  columnVis?: ReadonlySet<string> | null;
  /** The phase and projection the best-role sort uses when `onRolePhase` is given. */
  rolePhase?: RolePhase;
  roleProj?: boolean;
  /** Gives the `roles` header its IP, OOP and POT switches; told the phase and projection on each press. */
  onRolePhase?: (phase: RolePhase, projected: boolean) => void;
  loanedOut?: boolean;
  keepOrder?: boolean;
}

function defaultTiers(lens: Lens, hideAbility: boolean, keepOrder: boolean): SortTier[] {
  return keepOrder ? [] : [{ id: defaultMiniSortId(lens, hideAbility), dir: -1 }];
}

/** A compact table of the given players, sorted on the page. */
export function MiniPlayerTable({
  players,
  mode,
  onOpenPlayer,
  extra,
  maxRows,
  virtualize = false,
  sortPersistKey,
  enriched = null,
  enrichRows,
  roleFilterId = null,
  roleFilterLabel = null,
  showRec = false,
  columnVis = null,
  rolePhase = 'ip',
  roleProj = false,
  onRolePhase,
  loanedOut = false,
  keepOrder = false,
}: MiniPlayerTableProps) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const shortlist = useAppStore((s) => s.shortlist);
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  // A press on a role switch: reported to the owner, and the roles column descending becomes the only tier.
  const pickRef = useRef(onRolePhase);
  pickRef.current = onRolePhase;
  const onRolePick = useCallback((phase: RolePhase, projected: boolean) => {
    pickRef.current?.(phase, projected);
    setTiers([{ id: 'roles', dir: -1 }]);
  }, []);
  const hasRoleSwitches = onRolePhase !== undefined;
  const builtColumns = useMemo(
    () =>
      miniColumns({
        lens: mode,
        hideAbility,
        showRec,
        columnVis,
        enriched,
        roleFilter: roleFilterId ? { id: roleFilterId, label: roleFilterLabel ?? roleFilterId } : null,
        rolePhase,
        roleProj,
        onRolePick: hasRoleSwitches ? onRolePick : undefined,
        fogged: (row) => mode === 'scout' && !isFullyKnown(row),
        nameClass: (row) => nameClassOf(row, shortlist.has(row.uid), loanedOut, managedClubId),
        extra,
      }),
    [
      mode,
      hideAbility,
      showRec,
      columnVis,
      enriched,
      roleFilterId,
      roleFilterLabel,
      rolePhase,
      roleProj,
      hasRoleSwitches,
      onRolePick,
      shortlist,
      loanedOut,
      managedClubId,
      extra,
    ],
  );
  // The user's order for the mini tables: `player` first, then the saved order, new columns after it.
  const [savedOrder, setSavedOrder] = useState<string[] | null>(() => getColumnOrder(MINI_TABLE));
  useEffect(() => {
    const onReset = () => setSavedOrder(null);
    window.addEventListener(COLUMNS_RESET_EVENT, onReset);
    return () => window.removeEventListener(COLUMNS_RESET_EVENT, onReset);
  }, []);
  const columns = useMemo(() => {
    const byId = new Map(builtColumns.map((column) => [column.id, column]));
    const rest = applyColumnOrder(
      builtColumns.filter((column) => column.id !== 'player').map((column) => column.id),
      savedOrder,
    );
    return [...builtColumns.filter((column) => column.id === 'player'), ...rest.map((id) => byId.get(id)!)];
  }, [builtColumns, savedOrder]);
  const reorder = useColumnReorder((from, to) => {
    const next = movedOrder(
      columns.map((column) => column.id),
      from,
      to,
    ).filter((id) => id !== 'player');
    setSavedOrder(next);
    setColumnOrder(next, MINI_TABLE);
  });
  const ids = columns.map((column) => column.id);

  // Widths: the saved or default width of each column, fitted to the container.
  const widthStore = useColumnWidths(MINI_TABLE);
  const wrap = useRef<HTMLDivElement>(null);
  const [containerWidth, setContainerWidth] = useState(0);
  useLayoutEffect(() => {
    const element = wrap.current;
    if (!element) return;
    const measure = () => {
      setContainerWidth(element.clientWidth);
      setView({ top: element.scrollTop, height: element.clientHeight });
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const widths = fitMiniWidths(
    columns.map((column) => {
      const sized = { id: column.id, classes: column.className ? column.className.split(' ') : [] };
      return {
        id: column.id,
        want: widthStore.widthFor(column.id) ?? defaultColumnWidth(sized),
        min: minimumColumnWidth(sized),
        role: column.id === 'roles',
      };
    }),
    containerWidth,
  );
  const [tiers, setTiers] = useState<SortTier[]>(() => {
    const remembered = sortPersistKey ? rememberedSorts.get(sortPersistKey) : undefined;
    if (remembered && remembered.every((tier) => ids.includes(tier.id))) return remembered;
    return defaultTiers(mode, hideAbility, keepOrder);
  });
  const defaultId = defaultMiniSortId(mode, hideAbility);
  const [lastDefault, setLastDefault] = useState(defaultId);
  if (lastDefault !== defaultId) {
    setLastDefault(defaultId);
    const roleSorted = hasRoleSwitches && tiers.length === 1 && tiers[0]!.id === 'roles';
    const keep = (sortPersistKey !== undefined || roleSorted) && tiers.every((tier) => ids.includes(tier.id));
    if (!keep) setTiers(defaultTiers(mode, hideAbility, keepOrder));
  }

  useEffect(() => {
    if (sortPersistKey) rememberedSorts.set(sortPersistKey, tiers);
  }, [sortPersistKey, tiers]);

  const byId = useMemo(() => new Map(columns.map((column) => [column.id, column])), [columns]);
  const sorted = useMemo(
    () =>
      sortRowsByKeys(
        uniqueByUid(players),
        tiers.filter((tier) => byId.has(tier.id)),
        (row, id) => byId.get(id)!.sortValue(row),
      ),
    [players, tiers, byId],
  );

  const [extraShown, setExtraShown] = useState(0);
  useEffect(() => setExtraShown(0), [maxRows, players.length]);
  const shownCount = maxRows === undefined ? sorted.length : Math.min(sorted.length, maxRows + extraShown);
  const shown = sorted.slice(0, shownCount);

  // With `virtualize` only the rows in view are drawn, the container's height (at most the window's) being the
  // viewport.
  const [view, setView] = useState({ top: 0, height: 0 });
  const rowHeight = densityRowHeight();
  const { win, drawn, below } = drawnRows(shown, virtualize, view, rowHeight, TABLE_OVERSCAN);
  const onScroll = () => {
    const element = wrap.current;
    if (element) setView({ top: element.scrollTop, height: element.clientHeight });
  };

  // The drawn rows' attributes and role fits, asked for while columns show them.
  const usesEnrichment = enriched !== null && columns.some((c) => c.id === 'roles' || c.id.startsWith('a:'));
  const drawnUids = drawn.map((row) => row.uid).join(',');
  const enrichRef = useRef(enrichRows);
  enrichRef.current = enrichRows;
  useEffect(() => {
    if (!usesEnrichment || drawnUids === '') return;
    enrichRef.current?.(drawnUids.split(',').map(Number));
  }, [usesEnrichment, drawnUids]);

  const clickHeader = (id: string, additive: boolean) => {
    setTiers((current) => toggleSortKey(current, id, additive, id === 'pos' ? 1 : -1));
  };

  const open = (uid: number) => {
    appStore.getState().setBrowseOrder(sorted.map((row) => row.uid));
    onOpenPlayer(uid);
  };

  return (
    <div
      className={virtualize ? 'mini-table-wrap virtual' : 'mini-table-wrap'}
      ref={wrap}
      onScroll={virtualize ? onScroll : undefined}
    >
      <table className="mini-table" data-testid="mini-table" style={{ tableLayout: 'fixed' }}>
        <colgroup>
          {columns.map((column) => (
            <col key={column.id} style={{ width: widths[column.id] }} />
          ))}
        </colgroup>
        <thead>
          <tr>
            {columns.map((column) => {
              const state = sortKeyState(tiers, column.id);
              const onActivate = (event: MouseEvent | KeyboardEvent) =>
                clickHeader(column.id, event.shiftKey || event.ctrlKey || event.metaKey);
              return (
                <th
                  key={column.id}
                  className={column.className}
                  data-col={column.id}
                  title={column.title}
                  tabIndex={0}
                  aria-sort={state?.rank === 0 ? (state.dir === 1 ? 'ascending' : 'descending') : undefined}
                  onClick={(event) => {
                    if (reorder.dragCol === null) onActivate(event);
                  }}
                  {...(column.id !== 'player' ? reorder.dragProps(column.id) : {})}
                  onKeyDown={(event) => {
                    // Keys on a switch inside the header are the switch's.
                    if (event.target !== event.currentTarget) return;
                    if (event.key === 'Enter' || event.key === ' ') {
                      event.preventDefault();
                      onActivate(event);
                    }
                  }}
                >
                  {column.header ?? column.label}
                  {state && <span className="sort-dir">{state.dir === 1 ? '↑' : '↓'}</span>}
                  {state && tiers.length > 1 && <sup className="sort-rank">{state.rank + 1}</sup>}
                  <span
                    className="th-grip"
                    onMouseDown={widthStore.startResize(column.id)}
                    onDoubleClick={widthStore.autoFit(column.id)}
                    onClick={(event) => event.stopPropagation()}
                  />
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody>
          {win.offset > 0 && <tr className="mini-spacer" style={{ height: win.offset }} aria-hidden="true" />}
          {drawn.map((row) => (
            <tr
              key={row.uid}
              style={virtualize ? { height: rowHeight } : undefined}
              data-uid={row.uid}
              tabIndex={0}
              onDoubleClick={() => open(row.uid)}
              onKeyDown={(event) => {
                if (event.key === 'Enter') open(row.uid);
              }}
            >
              {columns.map((column) => (
                <td key={column.id} className={column.className}>
                  {column.cell(row)}
                </td>
              ))}
            </tr>
          ))}
          {below > 0 && <tr className="mini-spacer" style={{ height: below }} aria-hidden="true" />}
        </tbody>
      </table>
      {maxRows !== undefined && sorted.length > maxRows && (
        <div className="mini-more">
          {shownCount < sorted.length && (
            <button
              type="button"
              onClick={() =>
                setExtraShown((n) => n + Math.min(sorted.length - shownCount, maxRows, SHOW_MORE_STEP))
              }
            >
              {t('mini.showMore', { n: Math.min(sorted.length - shownCount, maxRows, SHOW_MORE_STEP) })}
            </button>
          )}
          <span>
            <RichText
              k="mini.showing"
              values={{ shown: shownCount, total: sorted.length }}
              components={{ b: <b /> }}
            />
          </span>
        </div>
      )}
    </div>
  );
}
