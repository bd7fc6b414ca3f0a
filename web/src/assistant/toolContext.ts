import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { invokeTimed } from '../ipc';
import type { ReadStatus } from '../saves/types';
import { withLensFog } from '../scout/lensFog';
import { editionOfSaveId } from '../shared/edition';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import type { AppState } from '../store/types';
import type { CapabilityState, ToolContext, ToolFreshness, ToolPorts } from './toolTypes';

/** The most players one port call asks for. */
export const PORT_LIMIT = 200;

/** What the tool context reads of the app: the lens, the open save and whom the user manages. */
export type CareerView = Pick<AppState, 'mode' | 'hideAbility' | 'readStatus' | 'scope'>;

/** Which snapshot the tools answer from; null while no save is open. */
export function toolFreshness(readStatus: ReadStatus | null): ToolFreshness | null {
  const saveId = readStatus?.save_id;
  if (!readStatus || !saveId) return null;
  return {
    save_id: saveId,
    game: editionOfSaveId(saveId),
    last_full_read_at: readStatus.last_read_at,
    game_date_packed: readStatus.game_date_packed,
    reader_version: readStatus.reader_version,
    historical: false,
  };
}

function list<T>(answer: unknown): T[] {
  return Array.isArray(answer) ? (answer as T[]) : [];
}

/** The player commands the tools read through, each search prepared for the lens as the screens do. */
export function playerPorts(
  view: Pick<CareerView, 'mode' | 'hideAbility'>,
  managedClubId: number | null,
): ToolPorts {
  const query = async (filter: PlayerFilter): Promise<PlayerListRow[]> =>
    list<PlayerListRow>(
      await invokeTimed('db_query_players', { filter: withLensFog(filter, view.mode, view.hideAbility) }),
    );
  const everyone = { hide_retiring: false, hide_staff_employed: false };
  return {
    async squad() {
      if (managedClubId === null) return [];
      return query({ ...basePlayerFilter(), club_id: managedClubId, ...everyone, limit: PORT_LIMIT });
    },
    async search(filter) {
      return query({ ...filter, limit: Math.min(filter.limit ?? PORT_LIMIT, PORT_LIMIT) });
    },
    async attrs(uids) {
      const wanted = uids.slice(0, PORT_LIMIT);
      if (wanted.length === 0) return [];
      return list<PlayerAttrs>(await invokeTimed('db_query_player_attrs', { uids: wanted }));
    },
    async rows(uids) {
      const wanted = uids.slice(0, PORT_LIMIT);
      if (wanted.length === 0) return [];
      return query({ ...basePlayerFilter(), uids: wanted, ...everyone, limit: wanted.length });
    },
  };
}

/** The tool context of one question, over the open career in the current lens. */
export function buildToolContext(
  view: CareerView,
  capability: (name: string) => CapabilityState | Promise<CapabilityState>,
): ToolContext {
  const freshness = toolFreshness(view.readStatus);
  const managedClubId = freshness ? (view.scope?.managed_club_id ?? null) : null;
  return {
    mode: view.mode,
    managedClubId,
    freshness,
    capability,
    ...playerPorts(view, managedClubId),
  };
}
