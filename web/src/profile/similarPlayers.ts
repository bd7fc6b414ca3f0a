import { invoke } from '../ipc';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { reachFilterFields, type ManagedReach } from '../saves/managedReach';
import { fogForRow } from '../scout/fog';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import type { Lens } from '../store';
import { profileRadar, type RadarPoint } from './radar';
import { valueSlot, type PlayerProfile } from './profileModel';

/** The search for similar-player candidates: the player's slot within reach, best ability first. */
export function similarFilter(
  profile: Pick<PlayerProfile, 'best_position_short' | 'ca'>,
  sex: 0 | 1 | null,
  reach: ManagedReach | null,
  abilityShown: boolean,
): PlayerFilter {
  const filter: PlayerFilter = {
    ...basePlayerFilter(),
    slots: [valueSlot(profile.best_position_short)],
    limit: 80,
    sex,
    sort_by: 'ca',
    sort_dir: 'desc',
    ...reachFilterFields(reach, 'transfer'),
  };
  if (abilityShown && profile.ca !== null) {
    filter.ca_min = Math.max(1, profile.ca - 15);
    filter.ca_max = profile.ca + 15;
  }
  return filter;
}

/** How far apart two radars lie: the sum of the axis differences, a missing axis counting 0. */
export function radarDistance(own: readonly RadarPoint[], other: readonly RadarPoint[]): number {
  return own.reduce((sum, point, index) => sum + Math.abs(point.value - (other[index]?.value ?? 0)), 0);
}

function fullyKnown(row: PlayerListRow): boolean {
  return row.is_ours === true || (row.knowledge_level ?? 0) >= 5 || (row.scout_percentile ?? 0) >= 100;
}

export interface SimilarPlayer {
  row: PlayerListRow;
  distance: number;
}

/**
 * The four players of his slot within reach whose radar lies closest to his, as the lens sees them; none when
 * anything fails.
 */
export async function findSimilarPlayers(
  profile: Pick<PlayerProfile, 'uid' | 'best_position_short' | 'ca'>,
  radar: readonly RadarPoint[],
  options: { lens: Lens; sex: 0 | 1 | null; reach: ManagedReach | null; abilityShown: boolean },
): Promise<SimilarPlayer[]> {
  try {
    const rows = await invoke<PlayerListRow[]>('db_query_players', {
      filter: similarFilter(profile, options.sex, options.reach, options.abilityShown),
    });
    const candidates = rows.filter((row) => row.uid !== profile.uid);
    if (candidates.length === 0) return [];
    const attrs = await invoke<PlayerAttrs[]>('db_query_player_attrs', {
      uids: candidates.map((row) => row.uid),
    });
    const byUid = new Map(attrs.map((entry) => [entry.uid, entry]));
    const goalkeeper = profile.best_position_short === 'GK';
    const scored: SimilarPlayer[] = [];
    for (const row of candidates) {
      const entry = byUid.get(row.uid);
      if (!entry || entry.attributes.length === 0) continue;
      const fogged = options.lens === 'scout' && !fullyKnown(row);
      const fog = fogged
        ? fogForRow({
            uid: row.uid,
            is_ours: row.is_ours ?? false,
            knowledge_level: row.knowledge_level ?? null,
            scout_percentile: row.scout_percentile ?? null,
            reputation_world: (row as { reputation_world?: number | null }).reputation_world ?? null,
            positions: entry.positions,
            attributes: entry.attributes,
          })
        : {};
      const points = profileRadar(entry.attributes, fog, goalkeeper, false).data;
      scored.push({ row, distance: radarDistance(radar, points) });
    }
    return scored.sort((a, b) => a.distance - b.distance).slice(0, 4);
  } catch {
    return [];
  }
}
