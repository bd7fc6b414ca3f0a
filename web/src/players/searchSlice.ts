import type { StoreApi } from 'zustand/vanilla';
import { invokeTimed } from '../ipc';
import { PrefStore, loadSearchFilter, saveSearchFilter } from '../prefs';
import { editionState, roleCatalogue, roleWeights } from '../roles/catalogue';
import { enrichPlayer, shownSummary, type EnrichmentRecord } from '../scout/enrichment';
import { hideAbilityFilter, usesAbilityFilter, withLensFog } from '../scout/lensFog';
import { basePlayerFilter, emptyPlayerFilter, type PlayerFilter } from '../shared/filters';
import { POSITION_GROUP_SLOT, positionGroupOf } from '../shared/players';
import { foldSlot } from '../roles/familiarity';
import { reachFilterFields } from '../saves/managedReach';
import { registerSaveCache } from '../store/saveContext';
import { CountCache, countCacheKey } from './countCache';
import { effectiveFilter, roleFitFilterActive } from '../shortlists/effectiveFilter';
import type { CountedPlayers, PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import type { AppStoreState, PlayerSearchActions, PlayerSearchState } from '../store/types';

/** Filter edits wait this long for the next one before the list is fetched. */
export const FILTER_DEBOUNCE_MS = 280;
/** Enrichment records merged into the store per step, the page yielding between steps. */
export const ENRICH_SLICE = 20;

const SHORTLIST_VIEW_KEY = 'fmt_shortlist_view';
/** Where the chosen sex scope is remembered between sessions. */
export const SEX_SCOPE_KEY = 'fmt_sex_scope';
const HIDE_ABILITY_KEY = 'fmt_hide_ability';

type Set = StoreApi<AppStoreState>['setState'];
type Get = StoreApi<AppStoreState>['getState'];

/** The store's first filter: the base filter with the one kept from the last run, on its first page. */
export function initialSearchFilter(): PlayerFilter {
  return { ...basePlayerFilter(), ...(loadSearchFilter() ?? {}), offset: 0 };
}

export function initialPlayerSearchState(): PlayerSearchState {
  return {
    filter: initialSearchFilter(),
    search: '',
    rows: [],
    loadingRows: false,
    rowsError: false,
    hasMore: false,
    loadingMore: false,
    matchTotal: 0,
    genderMixed: false,
    recPassEpoch: 0,
    shortlistView: PrefStore.flag(SHORTLIST_VIEW_KEY),
    top10: false,
    top10Slot: null,
    rowsLens: null,
  };
}

function pageSize(filter: PlayerFilter): number {
  return typeof filter.limit === 'number' && filter.limit > 0 ? filter.limit : 200;
}

function hasInterest(filter: PlayerFilter): boolean {
  return filter.interest27 != null;
}

function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** The later of the save's last full and last quick read. */
function lastReadTime(state: AppStoreState): number | null {
  const status = state.readStatus;
  if (!status) return null;
  const times = [status.last_read_at, status.last_fast_read_at].filter(
    (t): t is number => typeof t === 'number',
  );
  return times.length > 0 ? Math.max(...times) : null;
}

/**
 * The player search's store actions. Three counters keep answers in order: the rows sequence (first pages and
 * further pages), the count sequence, and the duplicates `loadMore` skipped since the rows last changed.
 */
export function createPlayerSearch(set: Set, get: Get): PlayerSearchActions {
  const counts = new CountCache();
  registerSaveCache(() => counts.clear());

  let rowsSeq = 0;
  let countSeq = 0;
  let debounce: ReturnType<typeof setTimeout> | null = null;
  let moreSeq = -1;
  let duplicates = 0;
  // Uids asked for in the current enrichment epoch and not merged yet.
  let enriching = new Set<number>();
  let enrichingEpoch = -1;

  const cancelDebounce = () => {
    if (debounce !== null) clearTimeout(debounce);
    debounce = null;
  };

  const commandFilter = (filter: PlayerFilter): PlayerFilter => {
    const state = get();
    return withLensFog(state._effectiveFilter(filter), state.mode, state.hideAbility);
  };

  const keyOf = (command: PlayerFilter): string => {
    const state = get();
    return countCacheKey(command, {
      saveId: state.readStatus?.save_id,
      readAt: lastReadTime(state),
      recPassEpoch: state.recPassEpoch,
    });
  };

  const firstPageFilter = (): PlayerFilter => ({ ...get().filter, offset: 0, sex: get().ctxSex });

  const persist = (filter: PlayerFilter) => saveSearchFilter(filter);

  const enrich = async (rows: readonly PlayerListRow[]) => {
    const state = get();
    if (enrichingEpoch !== state.enrichEpoch) {
      enrichingEpoch = state.enrichEpoch;
      enriching = new Set();
    }
    const epoch = state.enrichEpoch;
    const wanted = new Map<number, PlayerListRow>();
    for (const row of rows) {
      if (state.enriched.has(row.uid) || enriching.has(row.uid) || wanted.has(row.uid)) continue;
      wanted.set(row.uid, row);
    }
    if (wanted.size === 0) return;
    const asked = enriching;
    for (const uid of wanted.keys()) asked.add(uid);
    try {
      const answer = await invokeTimed<PlayerAttrs[]>('db_query_player_attrs', { uids: [...wanted.keys()] });
      const details = Array.isArray(answer) ? answer.filter((d) => wanted.has(d.uid)) : [];
      for (let start = 0; start < details.length; start += ENRICH_SLICE) {
        if (start > 0) await yieldToPage();
        if (get().enrichEpoch !== epoch) return;
        const slice = details.slice(start, start + ENRICH_SLICE);
        const records = new Map<number, EnrichmentRecord>();
        for (const detail of slice) {
          try {
            records.set(detail.uid, enrichPlayer(wanted.get(detail.uid)!, detail));
          } catch {
            // A player the engine cannot rate stays without extras.
          }
        }
        set((s) => {
          const enriched = new Map(s.enriched);
          for (const [uid, record] of records) enriched.set(uid, record);
          return { enriched };
        });
      }
    } catch {
      // The rows show without their extras.
    } finally {
      for (const uid of wanted.keys()) asked.delete(uid);
    }
  };

  return {
    _effectiveFilter(filter) {
      const state = get();
      return effectiveFilter(filter, {
        edition: editionState(),
        shortlistView: state.shortlistView,
        shortlistColl: state.shortlistColl,
      });
    },

    async refreshRows() {
      cancelDebounce();
      rowsSeq += 1;
      const seq = rowsSeq;
      set({ loadingRows: true });
      const lens = get().mode;
      const filter = firstPageFilter();
      const command = commandFilter(filter);
      const interest = hasInterest(command);
      const key = keyOf(command);
      const cached = interest ? undefined : counts.get(key);
      try {
        let rows: PlayerListRow[];
        let total: number;
        if (cached === undefined) {
          const answer = await invokeTimed<CountedPlayers>('db_query_players_counted', { filter: command });
          rows = Array.isArray(answer?.rows) ? answer.rows : [];
          total = typeof answer?.total === 'number' ? answer.total : rows.length;
          if (!interest) counts.set(key, total);
        } else {
          const answer = await invokeTimed<PlayerListRow[]>('db_query_players', { filter: command });
          rows = Array.isArray(answer) ? answer : [];
          total = cached;
        }
        // A filter changed while this page was on its way: the search already scheduled brings the rows,
        // the count and the filter they belong to, so this answer must not put the older filter back.
        if (seq !== rowsSeq || debounce !== null) return;
        set({
          rows,
          rowsLens: lens,
          loadingRows: false,
          rowsError: false,
          filter,
          hasMore: rows.length >= pageSize(filter),
          matchTotal: total,
        });
        void get().enrichRows(rows.map((row) => row.uid));
      } catch {
        if (seq !== rowsSeq) return;
        set({ rows: [], rowsLens: lens, loadingRows: false, rowsError: true, hasMore: false });
      }
    },

    refreshRowsDebounced() {
      cancelDebounce();
      debounce = setTimeout(() => {
        debounce = null;
        void get().refreshRows();
      }, FILTER_DEBOUNCE_MS);
    },

    async loadMore() {
      const state = get();
      if (state.loadingRows || state.loadingMore || !state.hasMore) return;
      if (moreSeq !== rowsSeq) {
        moreSeq = rowsSeq;
        duplicates = 0;
      }
      const seq = rowsSeq;
      const filter = { ...state.filter, offset: state.rows.length + duplicates };
      set({ loadingMore: true });
      try {
        const answer = await invokeTimed<PlayerListRow[]>('db_query_players', {
          filter: commandFilter(filter),
        });
        if (seq !== rowsSeq) {
          set({ loadingMore: false });
          return;
        }
        const page = Array.isArray(answer) ? answer : [];
        const held = new Set(get().rows.map((row) => row.uid));
        const fresh = page.filter((row) => !held.has(row.uid));
        duplicates += page.length - fresh.length;
        set((s) => ({
          rows: [...s.rows, ...fresh],
          loadingMore: false,
          hasMore: page.length >= pageSize(filter),
        }));
        void get().enrichRows(fresh.map((row) => row.uid));
      } catch {
        set({ loadingMore: false });
      }
    },

    setSort(sortBy, dir) {
      const filter = { ...get().filter, sort_by: sortBy, sort_dir: dir, offset: 0 };
      set({ filter });
      persist(filter);
      void get().refreshRows();
    },

    applyFilterPatch(patch) {
      const filter = { ...get().filter, ...patch, offset: 0 };
      set({ filter });
      persist(filter);
      if (!roleFitFilterActive(filter)) void get().refreshCount();
      get().refreshRowsDebounced();
    },

    async refreshCount() {
      countSeq += 1;
      const seq = countSeq;
      const command = commandFilter(firstPageFilter());
      const interest = hasInterest(command);
      const key = keyOf(command);
      const cached = interest ? undefined : counts.get(key);
      if (cached !== undefined) {
        if (seq === countSeq) set({ matchTotal: cached });
        return;
      }
      try {
        const total = await invokeTimed<number>('db_count_players', { filter: command });
        if (seq !== countSeq || typeof total !== 'number') return;
        set({ matchTotal: total });
        if (!interest) counts.set(key, total);
      } catch {
        // The shown count stays until the rows bring a new one.
      }
    },

    async enrichRows(uids) {
      const state = get();
      const wanted = new Set(uids);
      const byUid = new Map<number, PlayerListRow>();
      const candidates = [...state.rows, ...(state.compare as PlayerListRow[])];
      for (const row of candidates) {
        if (row && typeof row.uid === 'number' && wanted.has(row.uid) && !byUid.has(row.uid))
          byUid.set(row.uid, row);
      }
      await enrich([...byUid.values()]);
    },

    async enrichExternal(rows) {
      await enrich(rows.filter((row) => row && typeof row.uid === 'number'));
    },

    setSexScope(scope) {
      PrefStore.set(SEX_SCOPE_KEY, scope === null ? '' : String(scope));
      set((s) => ({ sexScope: scope, ctxSex: scope, filter: { ...s.filter, sex: scope, offset: 0 } }));
      void get().refreshRows();
    },

    setShortlistView(on) {
      PrefStore.setFlag(SHORTLIST_VIEW_KEY, on);
      set({ shortlistView: on });
      if (!roleFitFilterActive(get().filter)) void get().refreshCount();
      void get().refreshRows();
    },

    setTop10(on) {
      set({ top10: on });
    },

    setTop10Slot(slot) {
      set({ top10Slot: slot });
    },

    setSearch(text) {
      const filter: PlayerFilter = { ...get().filter, offset: 0 };
      if (text === '') delete filter.q;
      else filter.q = text;
      set({ search: text, filter });
      persist(filter);
      void get().refreshRows();
    },

    setHideAbility(on) {
      set({ hideAbility: on });
      PrefStore.set(HIDE_ABILITY_KEY, on ? '1' : null);
      const filter = get().filter;
      if (on && usesAbilityFilter(filter)) {
        const hidden = hideAbilityFilter({
          ca_min: filter.ca_min ?? null,
          ca_max: filter.ca_max ?? null,
          pa_min: filter.pa_min ?? null,
          pa_max: filter.pa_max ?? null,
          gem_only: filter.gem_only ?? null,
          role_fit_current_only: filter.role_fit_current_only ?? false,
          sort_by: filter.sort_by ?? 'ca',
        });
        get().applyFilterPatch({
          ca_min: hidden.ca_min,
          ca_max: hidden.ca_max,
          pa_min: hidden.pa_min,
          pa_max: hidden.pa_max,
          gem_only: hidden.gem_only,
          role_fit_current_only: hidden.role_fit_current_only,
          sort_by: hidden.sort_by,
        });
      } else {
        get().refreshRowsDebounced();
      }
    },

    async findSimilarPlayers(row) {
      const state = get();
      const best = row.best_position_short;
      const slots = best ? [POSITION_GROUP_SLOT[positionGroupOf(best)]] : [];
      let rolePart: PlayerFilter = {};
      if (state.mode !== 'moneyball') {
        try {
          const answer = await invokeTimed<PlayerAttrs[]>('db_query_player_attrs', { uids: [row.uid] });
          const detail = Array.isArray(answer) ? answer.find((d) => d.uid === row.uid) : undefined;
          if (detail) {
            const record = enrichPlayer(row, detail);
            const fogged = state.mode === 'scout' && row.is_ours !== true;
            const bestIp = shownSummary(record, fogged).bestIpRoles[0];
            const role = bestIp ? roleCatalogue().find((r) => r.id === bestIp.roleId) : undefined;
            if (role) {
              rolePart = {
                role_attr_weights: roleWeights(role),
                role_fit_min: 50,
                role_fit_slots: [...new Set(role.slots.map(foldSlot))],
              };
            }
          }
        } catch {
          // Without his attributes the search goes by position and reach alone.
        }
      }
      get().applyFilterPatch({
        ...emptyPlayerFilter(),
        slots,
        ...reachFilterFields(get().managedReach, 'transfer'),
        ...rolePart,
      });
      get().navigate({ view: 'player', uid: null });
      await get().refreshRows();
    },
  };
}

export type { PlayerSearchState, PlayerSearchActions } from '../store/types';
