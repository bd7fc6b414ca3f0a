import type { PlayerListRow } from '../data/playerTypes';
import type { ManagedReach } from '../saves/managedReach';
import type { AdoptionCandidate, ManagedScope, ManagerEntry, ReadStatus } from '../saves/types';
import type { EnrichmentRecord } from '../scout/enrichment';
import type { PlayerFilter } from '../shared/filters';
import type { ShortlistCollection } from '../shortlists/collection';
import type { Lens } from './lens';
import type { NavClub, NavPlace, NavRequest, ViewId } from './navigation';

// The one store's state and actions. The slices that make it up, here and in the feature folders, read
// these types and never the assembled store; store/appStore.ts composes them.

export type Phase = 'boot' | 'connect' | 'loading' | 'mode-select' | 'app';

export type ConnState = 'idle' | 'connecting' | 'connected' | 'no-game' | 'error';

export interface ReadProgress {
  phase: string;
  done: number;
  total: number;
}

export interface AppState extends SaveStepState, JobsState, FastReloadState, PlayerSearchState {
  phase: Phase;
  view: ViewId;
  mode: Lens;
  selectedUid: number | null;
  hideAbility: boolean;
  viewedClubId: number | null;
  viewedNationId: number | null;
  navTeam: NavClub | null;
  navNat: number | null;
  /** Earlier places, oldest first. */
  navHistory: NavPlace[];
  browseOrder: number[];
  /** Raised after Scout data were populated: open profiles read their record again. */
  knowledgeEpoch: number;
  /** Where the shown data come from: "live" once a save read from the game is open, none before. */
  source: 'live' | null;
  connState: ConnState;
  connError: string | null;
  progress: ReadProgress | null;
  detected: boolean;
  liveRead: boolean;
  livePid: number | null;
  liveLost: 'closed' | 'restarted' | null;
  scope: ManagedScope | null;
  readStatus: ReadStatus | null;
  loadEdition: 'fm26' | 'fm27' | null;
  roster: ManagerEntry[];
  staleData: boolean;
  readFailure: { detail: string | null } | null;
  /** Per-player extras of the rows on screen and of other views' rows, by uid. */
  enriched: Map<number, EnrichmentRecord>;
  enrichEpoch: number;
  sexScope: 0 | 1 | null;
  compare: unknown[];
  staffCompare: StaffCompareEntry[];
  /** A quick refresh of the tracked players is running. */
  fastReloading: boolean;
}

export interface AppActions
  extends
    SaveStepActions,
    JobsActions,
    FastReloadActions,
    CompareActions,
    PlayerSearchActions,
    ShortlistActions {
  /** Reopens the save used last, else the newest one; the connect screen when neither opens. Never fails. */
  boot(): Promise<void>;
  /** Opens a stored save (the named one, else the newest) and shows the lens choice; false when none opened. */
  openSaved(fileStem?: string | null): Promise<boolean>;
  switchSave(fileStem: string): Promise<boolean>;
  pickMode(lens: Lens): void;
  setView(view: ViewId): void;
  select(uid: number | null): void;
  navigate(request: NavRequest): void;
  goBack(): void;
  setBrowseOrder(uids: number[]): void;
  setViewed(clubId: number | null, nationId: number | null): void;
  /** Reads the running game into a save; settles when the outcome shows. */
  loadGame(): Promise<void>;
  /** Clears the record of a failed read. */
  dismissReadFailure(): void;
}

export type AppStoreState = AppState & AppActions;

/** A player in the comparison: the list row he was added from. */
export interface CompareEntry {
  uid: number;
  common_name?: string | null;
  [field: string]: unknown;
}

/** A member of staff in the staff comparison: the list row he was added from. */
export interface StaffCompareEntry {
  uid: number;
  name?: string | null;
  [field: string]: unknown;
}

export interface CompareActions {
  /** Adds the row's player, or removes him when present; a player beyond the third is ignored. */
  toggleCompare(row: CompareEntry): void;
  clearCompare(): void;
  /** The same for the staff comparison, also at most three. */
  toggleStaffCompare(row: StaffCompareEntry): void;
  clearStaffCompare(): void;
}

export interface SaveStepState {
  /** The open save's shortlists. */
  shortlistColl: ShortlistCollection;
  /** Every shortlisted uid. */
  shortlist: Set<number>;
  /** Scout mode's knowledge is stored for the open save, for `scoutCount` players. */
  scoutPopulated: boolean;
  scoutCount: number;
  /** A `scout_populate` call is under way. */
  scoutPopulating: boolean;
  /** Earlier saves the last read offers to adopt. */
  adoptionCandidates: AdoptionCandidate[];
  /** The last read took over user data of an earlier save. */
  adoptionRecovered: boolean;
}

export interface SaveStepActions {
  /** Takes the save's stored shortlists (none without a save id). */
  loadShortlists(saveId: string | null): void;
  /**
   * Sends the shortlisted uids as the save's tracked players, without waiting; for the save given (a full read
   * names its save) or else the one the read status shows.
   */
  syncShortlist(saveId?: string | null): void;
  /** Settles the list's sex context and the managed club's reach for the open save; never fails. */
  deriveCtxSex(): Promise<void>;
  /** Reads whether Scout mode's knowledge is stored. */
  scoutStatus(): Promise<void>;
  /** Reads the scouting knowledge out of the running game into the open save; a failure only ends the wait. */
  scoutPopulate(): Promise<void>;
  /** Prepares the Moneyball lens's figures for the open save and scores its players; never fails. */
  warmMoneyball(): Promise<void>;
  /** After the role weights changed: the best roles again, a fresh scoring pass, the list and its records. */
  recomputeRoleFit(): Promise<void>;
  /** Forgets every scoring pass and its markers, and the list's cached counts. */
  resetRecPass(): void;
}

export interface JobsState {
  /** The managed club's figures for "within reach" searches; null without a managed club or reputation. */
  managedReach: ManagedReach | null;
  /** The sex most of the managed club's players share: the player list's sex context. */
  ctxSex: 0 | 1 | null;
}

export interface JobsActions {
  /** Pins the club the user manages; the command's own failure goes back to the caller. */
  setManagedClub(clubId: number | null): Promise<void>;
  /**
   * Stores the league a clubless save grades against (null clears it), then re-reads the scope, the list
   * and the Moneyball inputs; the command's own failure goes back to the caller.
   */
  setReferenceLeague(leagueId: number | null): Promise<void>;
  /** Adds the job detection cannot see; the command's failure goes back to the caller. */
  addManualManager(entityId: number, isNation: boolean): Promise<void>;
  removeManualManager(entityId: number, isNation: boolean): Promise<void>;
  /** Makes another job of the roster the current one; a failing switch changes nothing on the page. */
  switchManager(entityId: number, isNation: boolean): Promise<void>;
  /** Adopts an earlier save into the open one; a refusal goes back to the caller. */
  adoptSave(sourceStem: string): Promise<void>;
  declineAdoption(sourceStem: string): Promise<void>;
  dismissAdoptionToast(): void;
}

export interface FastReloadState {
  /** Error text of the last quick refresh, shown until dismissed. */
  fastReloadError: string | null;
  /** Players the last quick refresh updated, shown until dismissed. */
  fastReloadOk: number | null;
}

export interface FastReloadActions {
  /** Re-reads the tracked players only, and reloads what that changed. */
  fastReloadSquad(): Promise<void>;
  dismissFastReloadError(): void;
  dismissFastReloadOk(): void;
}

export interface PlayerSearchState {
  /** The user's filter. */
  filter: PlayerFilter;
  /** The header box's text search. */
  search: string;
  rows: PlayerListRow[];
  loadingRows: boolean;
  rowsError: boolean;
  hasMore: boolean;
  loadingMore: boolean;
  matchTotal: number;
  genderMixed: boolean;
  recPassEpoch: number;
  shortlistView: boolean;
  top10: boolean;
  top10Slot: string | null;
  /** The lens the rows on screen were searched through; null before the first page. */
  rowsLens: Lens | null;
}

export interface PlayerSearchActions {
  /** The filter the search commands receive, before the lens transform. */
  _effectiveFilter(filter: PlayerFilter): PlayerFilter;
  /** Fetches the first page and the match count; a failure shows as the list's error state. */
  refreshRows(): Promise<void>;
  refreshRowsDebounced(): void;
  loadMore(): Promise<void>;
  setSort(sortBy: string, dir: 'asc' | 'desc'): void;
  applyFilterPatch(patch: PlayerFilter): void;
  refreshCount(): Promise<void>;
  enrichRows(uids: readonly number[]): Promise<void>;
  enrichExternal(rows: readonly PlayerListRow[]): Promise<void>;
  setSexScope(scope: 0 | 1 | null): void;
  setShortlistView(on: boolean): void;
  setTop10(on: boolean): void;
  setTop10Slot(slot: string | null): void;
  setSearch(text: string): void;
  setHideAbility(on: boolean): void;
  /** Searches players like the given one: his position group, the managed club's reach, his best role. */
  findSimilarPlayers(row: PlayerListRow): Promise<void>;
}

export interface ImportResult {
  added: number;
  matched: number;
  unmatched: string[];
}

export interface ShortlistActions {
  toggleStar(uid: number): void;
  addToShortlist(uid: number, listId?: string): void;
  addManyToShortlist(uids: readonly number[], listId?: string): void;
  removeFromShortlist(uid: number, listId?: string): void;
  removeManyFromShortlist(uids: readonly number[], listId: string): void;
  setActiveShortlist(listId: string): void;
  /** Creates a list (a blank name gives "List {n}") and makes it active; gives its id. */
  createShortlist(name: string): string;
  renameShortlist(listId: string, name: string): void;
  deleteShortlist(listId: string): void;
  clearShortlist(listId?: string): void;
  mergeShortlist(sourceId: string, targetId: string, options?: { move?: boolean }): void;
  /** Pasted names or ids into a list; names are searched, digits taken as uids. */
  importShortlist(lines: readonly string[], listId?: string): Promise<ImportResult>;
}
