import type { StoreApi } from 'zustand/vanilla';
import { PrefStore } from '../prefs';
import { carryOverSaveData } from '../saves/adoptionCarryOver';
import {
  addManualManagerCommand,
  adoptSaveCommand,
  declineAdoptionCommand,
  removeManualManagerCommand,
  setManagedClubCommand,
  setReferenceLeagueCommand,
  switchManagerCommand,
} from '../saves/jobCommands';
import { rememberSaveStem } from '../saves/lastSaveStem';
import { basePlayerFilter } from '../shared/filters';
import { deriveManagedReach, managedClubSex } from '../saves/managedReach';
import { queryHumanManaged, queryReadStatus } from '../saves/saveCommands';
import type { ManagedScope, ManagerEntry, ReadStatus, SaveListEntry } from '../saves/types';
import { enterSave, setGameDate } from './saveContext';
import type { AppStoreState, JobsActions, JobsState } from './types';

/** The job the next full read asks the game for, as its `activeHint`. */
export const MANAGER_PICK_KEY = 'fmt_manager_pick';

export function initialJobsState(): JobsState {
  return { managedReach: null, ctxSex: null };
}

type Set = StoreApi<AppStoreState>['setState'];
type Get = StoreApi<AppStoreState>['getState'];

function scopeFields(scope: ManagedScope | null, roster?: ManagerEntry[]) {
  return { scope, roster: roster ?? scope?.roster ?? [] };
}

/**
 * Settles the page's context from the managed club: the sex most of its players share and its reach. Without
 * a managed club the reach is null. Gives the club's sex (null when none is in the majority). Never fails.
 */
export async function settleManagedContext(set: Set, get: Get): Promise<0 | 1 | null> {
  const scope = get().scope;
  const clubId = scope?.managed_club_id ?? null;
  if (clubId === null) {
    set({ managedReach: null });
    return null;
  }
  const sex = await managedClubSex(clubId);
  const managedReach = await deriveManagedReach(scope, get().managedReach);
  set(sex === null ? { managedReach } : { managedReach, ctxSex: sex });
  return sex;
}

export function createJobsSlice(set: Set, get: Get): JobsActions {
  const withoutCandidate = (stem: string) =>
    get().adoptionCandidates.filter((candidate) => candidate.file_stem !== stem);

  const takeRoster = async (roster: ManagerEntry[]) => {
    try {
      set(scopeFields(await queryHumanManaged(), roster));
    } catch {
      set({ roster });
    }
  };

  return {
    async setManagedClub(clubId) {
      await setManagedClubCommand(clubId);
      try {
        set(scopeFields(await queryHumanManaged()));
        await get().deriveCtxSex();
        await get().refreshRows();
        // The save is scored again in the background: whoever set the club is done once the list shows it.
        void get().warmMoneyball();
      } catch {
        // The club is stored; the page shows it after the next refresh.
      }
    },

    async setReferenceLeague(leagueId) {
      await setReferenceLeagueCommand(leagueId);
      try {
        set(scopeFields(await queryHumanManaged()));
      } catch {
        // The old scope stays until the next read of it.
      }
      try {
        await get().refreshRows();
        void get().warmMoneyball();
      } catch {
        // The choice is stored; the list follows on its next refresh.
      }
    },

    async addManualManager(entityId, isNation) {
      await takeRoster(await addManualManagerCommand(entityId, isNation));
    },

    async removeManualManager(entityId, isNation) {
      await takeRoster(await removeManualManagerCommand(entityId, isNation));
    },

    async switchManager(entityId, isNation) {
      let entry: SaveListEntry;
      let scope: ManagedScope | null;
      let readStatus: ReadStatus;
      try {
        entry = await switchManagerCommand(entityId, isNation);
        [scope, readStatus] = await Promise.all([queryHumanManaged(), queryReadStatus()]);
      } catch {
        return;
      }
      const saveId = readStatus.save_id ?? entry.save_id;
      if (saveId) enterSave(saveId);
      const stem = entry.file_stem || saveId;
      if (stem) rememberSaveStem(stem);
      // The switch has happened: the next read asks for this job, whatever the list's refresh does after it.
      PrefStore.set(MANAGER_PICK_KEY, String(entityId));
      set((state) => ({
        ...scopeFields(scope),
        readStatus,
        selectedUid: null,
        viewedClubId: null,
        viewedNationId: null,
        compare: [],
        staffCompare: [],
        enriched: new Map(),
        enrichEpoch: state.enrichEpoch + 1,
        staleData: entry.needs_reload,
        // Another manager's search starts afresh; the filter kept for the next run stays as it was.
        filter: basePlayerFilter(),
      }));
      const steps = get();
      steps.loadShortlists(saveId);
      steps.syncShortlist();
      setGameDate(readStatus.game_date_packed);
      await steps.deriveCtxSex();
      await steps.refreshRows();
      steps.navigate({ view: 'player', uid: null });
    },

    async adoptSave(sourceStem) {
      await adoptSaveCommand(sourceStem);
      const target = get().readStatus?.save_id;
      if (target) {
        carryOverSaveData(sourceStem, target);
        const steps = get();
        steps.loadShortlists(target);
        steps.syncShortlist();
        await steps.refreshRows();
      }
      set({ adoptionCandidates: withoutCandidate(sourceStem), adoptionRecovered: true });
    },

    async declineAdoption(sourceStem) {
      await declineAdoptionCommand(sourceStem);
      set({ adoptionCandidates: withoutCandidate(sourceStem) });
    },

    dismissAdoptionToast() {
      set({ adoptionRecovered: false });
    },
  };
}

export type { JobsState, JobsActions } from './types';
