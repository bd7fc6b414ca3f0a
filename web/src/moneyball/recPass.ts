import { invoke } from '../ipc';
import { listStoredKeys, readStored, removeStored, writeStored } from '../prefs/storage';
import { roleCatalogue, type CatalogueRole } from '../roles/catalogue';
import { roleAttributeWeights } from '../roles/weightStore';
import { buildTopRoleCatalog, precomputeTopRole } from '../roles/topRoleCatalog';
import {
  hasCohortGroups,
  loadBreakpointSet,
  moneyballEngine,
  type BreakpointSet,
} from '../data/moneyballEngine';

// The pass that scores every player of the save with the recommendation model and stores the scores, so the
// search can filter and sort the whole save by them. A marker per save says which inputs it last ran with.

export const REC_PAGE_SIZE = 5_000;
export const REC_ENGINE_VERSION = 1;
const MARKER_PREFIX = 'fmt_recpass.';

export interface RecPassMarker {
  last_read_at: number | null;
  refRep: number | null;
  sex: number | null;
  weightsHash: string;
  engineVersion: number;
}

/** One stored input row of the pass. */
export interface RecInputRow {
  uid: number;
  top_ip_attr_pct: number | null;
  top_ip_role: string | null;
  best_position_short: string | null;
  league_reputation: number | null;
  sex: number | null;
}

export interface RecScoreRow {
  uid: number;
  rec_score: number | null;
  rec_low_conf: boolean | null;
}

/**
 * The djb2 hash (XOR form) of the catalogue's [id, phase, weights] list, in base 36, with each role's weights as
 * they count now: the user's own, else the defaults.
 */
export function weightsHash(roles: readonly CatalogueRole[] = roleCatalogue()): string {
  const text = JSON.stringify(roles.map((role) => [role.id, role.phase, roleAttributeWeights(role)]));
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) ^ text.charCodeAt(i)) >>> 0;
  return h.toString(36);
}

function markerKey(saveId: string): string {
  return `${MARKER_PREFIX}${saveId}`;
}

export function readPassMarker(saveId: string): RecPassMarker | null {
  try {
    const parsed: unknown = JSON.parse(readStored(markerKey(saveId)) ?? 'null');
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
    const marker = parsed as Record<string, unknown>;
    if (typeof marker.weightsHash !== 'string' || typeof marker.engineVersion !== 'number') return null;
    return marker as unknown as RecPassMarker;
  } catch {
    return null;
  }
}

function sameMarker(a: RecPassMarker | null, b: RecPassMarker): boolean {
  return (
    a !== null &&
    a.last_read_at === b.last_read_at &&
    a.refRep === b.refRep &&
    a.sex === b.sex &&
    a.weightsHash === b.weightsHash &&
    a.engineVersion === b.engineVersion
  );
}

function writePassMarker(saveId: string, marker: RecPassMarker): void {
  try {
    writeStored(markerKey(saveId), JSON.stringify(marker));
  } catch {
    // A marker that cannot be kept only means the next start scores again.
  }
}

/** Removes the markers of every save, so each is scored again at its next warm-up. */
export function clearPassMarkers(): void {
  for (const key of listStoredKeys()) if (key.startsWith(MARKER_PREFIX)) removeStored(key);
}

function passKey(refRep: number | null, sex: number | null): string {
  return `${refRep ?? 'x'}:${sex ?? 'x'}`;
}

export interface RecPassInputs {
  refRep: number | null;
  sex: number | null;
  saveId: string | null;
  lastReadAt: number | null;
}

/**
 * The page's passes: the generation that stops an outdated pass, and the key of the last pass that completed.
 * Every command failure rejects; the caller ignores it.
 */
export class RecPassRunner {
  private generation = 0;
  private completedKey: string | null = null;

  /** Forgets the completed pass and stops any running one; the markers stay. */
  forget(): void {
    this.completedKey = null;
    this.generation++;
  }

  /** Runs a pass; answers the number of rows stored (or cleared), 0 when it did nothing or was outdated. */
  async run({ refRep, sex, saveId, lastReadAt }: RecPassInputs): Promise<number> {
    const mine = ++this.generation;
    const current = () => this.generation === mine;
    const key = passKey(refRep, sex);
    if (key === this.completedKey) return 0;
    const marker: RecPassMarker = {
      last_read_at: lastReadAt,
      refRep,
      sex,
      weightsHash: weightsHash(),
      engineVersion: REC_ENGINE_VERSION,
    };
    if (saveId !== null && sameMarker(readPassMarker(saveId), marker)) {
      this.completedKey = key;
      return 0;
    }
    const complete = (answer: number) => {
      this.completedKey = key;
      if (saveId !== null) writePassMarker(saveId, marker);
      return answer;
    };

    if (refRep === null) {
      const cleared = await invoke<number>('db_clear_rec_scores', { saveId });
      return current() ? complete(cleared) : 0;
    }

    const set = await loadBreakpointSet(sex, refRep);
    if (!current()) return 0;

    let precomputed = false;
    for (;;) {
      let offset = 0;
      let stored = 0;
      let sawRows = false;
      let sawInputs = false;
      for (;;) {
        const page = await invoke<RecInputRow[]>('db_query_rec_inputs_page', {
          limit: REC_PAGE_SIZE,
          offset,
        });
        if (!current()) return 0;
        if (page.length === 0) break;
        sawRows = true;
        const scorable = page.filter((row) => row.top_ip_attr_pct != null);
        if (scorable.length > 0) sawInputs = true;
        const statUids = scorable
          .filter((row) => sex === null || row.sex == null || row.sex === sex)
          .map((r) => r.uid);
        let stats: Array<Record<string, unknown> & { uid: number }> = [];
        if (statUids.length > 0) {
          stats = await invoke('db_query_player_stats_for', { uids: statUids });
          if (!current()) return 0;
        }
        const scores = scorePage(page, stats, set);
        const count = await invoke<number>('db_store_rec_scores', { rows: scores, saveId });
        if (!current()) return 0;
        if (count === 0) return 0;
        stored += count;
        offset += page.length;
      }
      if (sawRows && !sawInputs && !precomputed) {
        precomputed = true;
        await precomputeTopRole(buildTopRoleCatalog());
        if (!current()) return 0;
        continue;
      }
      return complete(stored);
    }
  }
}

/** The score rows of one page under the breakpoint set. */
export function scorePage(
  page: readonly RecInputRow[],
  stats: ReadonlyArray<Record<string, unknown> & { uid: number }>,
  set: BreakpointSet,
): RecScoreRow[] {
  const engine = moneyballEngine();
  const blank = (uid: number): RecScoreRow => ({ uid, rec_score: null, rec_low_conf: null });
  if (!engine || !set.refKnown || (stats.length === 0 && !hasCohortGroups(set)))
    return page.map((r) => blank(r.uid));
  const byUid = new Map(stats.map((row) => [row.uid, row]));
  return page.map((row) => {
    if (row.top_ip_attr_pct == null) return blank(row.uid);
    const rec = engine.recommendation(
      {
        uid: row.uid,
        stats: byUid.get(row.uid) ?? null,
        attrScore: row.top_ip_attr_pct,
        bestRole: row.top_ip_role ?? '',
        bestPosition: row.best_position_short ?? '',
        leagueReputation: row.league_reputation,
      },
      set,
    );
    return rec.score == null
      ? blank(row.uid)
      : { uid: row.uid, rec_score: rec.score, rec_low_conf: rec.lowConf };
  });
}
