import type { PlayerListRow } from '../data/playerTypes';
import { LANES, type LevelId, type PlanEntry } from './nationModel';

/** Which of the nation page's lists is shown: the call-up, the eligible not called up, or the whole pool. */
export type ExportListKind = 'squad' | 'uncalled' | 'pool';

/** The list a tab shows, as the export describes it; any other tab shows the pool. */
export function exportListKind(tab: string): ExportListKind {
  return tab === 'squad' || tab === 'uncalled' ? tab : 'pool';
}

/** "{nation} {description} ({level})" */
export function nationExportName(nation: string, description: string, level: LevelId): string {
  return `${nation} ${description} (${level})`;
}

/** Entries by fit, best first; entries without a fit keep their order behind the others. */
function byFit(entries: readonly PlanEntry[]): PlanEntry[] {
  return entries
    .map((entry, index) => ({ entry, index }))
    .sort((a, b) => {
      const fa = a.entry.fit;
      const fb = b.entry.fit;
      if (fa === null || fb === null) return fa === fb ? a.index - b.index : fa === null ? 1 : -1;
      return fb - fa || a.index - b.index;
    })
    .map(({ entry }) => entry);
}

/** The document's `callup_plan`: the level and each lane's players, best fit first. */
export function callupPlanSection(
  level: LevelId,
  entries: readonly PlanEntry[],
  rows: ReadonlyMap<number, PlayerListRow>,
) {
  const lanes = Object.fromEntries(
    LANES.map((lane) => [
      lane,
      byFit(entries.filter((entry) => entry.lane === lane)).map((entry) => {
        const row = rows.get(entry.uid);
        return {
          name: row?.common_name || `#${entry.uid}`,
          pos: entry.posLabel ?? row?.best_position_short ?? null,
          age: typeof row?.age === 'number' ? row.age : null,
          club: row?.club_name ?? null,
          reasons: [...entry.reasons],
          manual: entry.manual,
          cap_tie: entry.capTie,
          verify_in_game: entry.verify,
        };
      }),
    ]),
  );
  return { level, lanes };
}
