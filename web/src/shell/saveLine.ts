import { formatGameDate } from '../data';
import type { ManagedScope, ReadStatus } from '../saves/types';

const SEPARATOR = '  ~  ';

/**
 * The title bar's line for an open save: "{club} / {nation}" (or whichever is known), the game date and
 * "Save {id}", the empty items left out.
 */
export function saveLine(
  scope: ManagedScope | null,
  readStatus: ReadStatus | null,
  saveIdText: (id: string) => string,
): string {
  const club = scope?.managed_club_name ?? '';
  const nation = scope?.managed_nation_name ?? '';
  const managed = club && nation ? `${club} / ${nation}` : club || nation;
  const date = formatGameDate(readStatus?.game_date_packed) ?? '';
  const saveId = readStatus?.save_id ? saveIdText(readStatus.save_id) : '';
  return [managed, date, saveId].filter((item) => item !== '').join(SEPARATOR);
}
