export const VIEWS = [
  'player',
  'team',
  'nation',
  'staff',
  'tactics',
  'tervane',
  'assistant',
  'search',
  'analysis',
] as const;
export type ViewId = (typeof VIEWS)[number];

/** The club that the `team` view shows. */
export interface NavClub {
  id: number;
  name: string;
}

/** One entry of the navigation history. */
export interface NavPlace {
  view: ViewId;
  uid: number | null;
  team: NavClub | null;
  nat: number | null;
}

/** A navigation request: a key that is present (null included) replaces the current value. */
export type NavRequest = Partial<NavPlace>;

export const NAV_HISTORY_LIMIT = 100;

/** The club counts by id only: the same club under another spelling of its name is the same place. */
export function samePlace(a: NavPlace, b: NavPlace): boolean {
  return (
    a.view === b.view && a.uid === b.uid && (a.team?.id ?? null) === (b.team?.id ?? null) && a.nat === b.nat
  );
}

/** The place reached from `from` by the request. */
export function applyRequest(from: NavPlace, request: NavRequest): NavPlace {
  return {
    view: request.view ?? from.view,
    uid: 'uid' in request ? (request.uid ?? null) : from.uid,
    team: 'team' in request ? (request.team ?? null) : from.team,
    nat: 'nat' in request ? (request.nat ?? null) : from.nat,
  };
}

/** The history with `place` appended, keeping only the newest entries. */
export function pushHistory(history: readonly NavPlace[], place: NavPlace): NavPlace[] {
  return [...history, place].slice(-NAV_HISTORY_LIMIT);
}
