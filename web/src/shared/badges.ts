/** A uid at or above this bound belongs to a player the game generated. */
export const NEWGEN_UID_MIN = 2_002_068_000;

export type BadgeKey =
  'gone' | 'inj' | 'lst' | 'loa' | 'loanreach' | 'ret' | 'staff' | 'fra' | 'ctr' | 'yth' | 'ngn';

export interface StatusBadge {
  key: BadgeKey;
  background: string;
  colour?: string;
  /** The injury's type (injury badge only). */
  injuryType?: string | null;
}

/** The row fields the player marks read. */
export interface MarkedRow {
  uid?: number | null;
  in_save?: boolean | null;
  injury?: string | null;
  injury_severity?: number | null;
  injury_type?: string | null;
  transfer_listed?: boolean | null;
  listed_by_request?: boolean | null;
  loan_listed?: boolean | null;
  transfer_realism?: string | null;
  loan_realism?: string | null;
  club_display?: string | null;
  unavailable_for_loan?: boolean | null;
  contract_type?: string | null;
  is_retiring?: boolean | null;
  is_player_coach?: boolean | null;
  contract_owning_club_id?: number | null;
  parent_club_id?: number | null;
  club_id?: number | null;
}

const GREEN = '#22E681';
const FREE_AGENT = 'Free Agent';

export function isNewgen(uid: number | null | undefined): boolean {
  return typeof uid === 'number' && uid >= NEWGEN_UID_MIN;
}

/** Red for severities 1 to 3, yellow for 4 and 5; a stated injury colour wins over the severity. */
export function injuryColour(row: MarkedRow): 'red' | 'yellow' | null {
  if (row.injury === 'red' || row.injury === 'yellow') return row.injury;
  if (row.injury !== undefined && row.injury !== null) return null;
  const severity = row.injury_severity;
  if (typeof severity !== 'number') return null;
  if (severity >= 1 && severity <= 3) return 'red';
  if (severity === 4 || severity === 5) return 'yellow';
  return null;
}

/** The status badges of a row, in their fixed order. */
export function statusBadges(row: MarkedRow): StatusBadge[] {
  const badges: StatusBadge[] = [];
  if (row.in_save === false) badges.push({ key: 'gone', background: '#8A8F98', colour: '#000' });
  const injury = injuryColour(row);
  if (injury)
    badges.push({
      key: 'inj',
      background: injury === 'red' ? '#F22C2C' : '#F5A207',
      injuryType: row.injury_type ?? null,
    });
  if (row.transfer_listed || row.listed_by_request) badges.push({ key: 'lst', background: GREEN });
  if (row.loan_listed) badges.push({ key: 'loa', background: GREEN });
  if (
    row.transfer_realism === 'not_considered' &&
    row.loan_realism === 'realistic' &&
    row.club_display !== FREE_AGENT &&
    !row.unavailable_for_loan &&
    row.contract_type !== 'Loan'
  )
    badges.push({ key: 'loanreach', background: GREEN });
  if (row.is_retiring) badges.push({ key: 'ret', background: '#65E53A' });
  if (row.is_player_coach) badges.push({ key: 'staff', background: '#C9CED6', colour: '#000' });
  if (row.contract_type === FREE_AGENT || row.club_display === FREE_AGENT)
    badges.push({ key: 'fra', background: GREEN });
  else if (row.contract_type === 'Non-Contract') badges.push({ key: 'ctr', background: GREEN });
  else if (row.contract_type === 'Youth') badges.push({ key: 'yth', background: GREEN });
  if (isNewgen(row.uid)) badges.push({ key: 'ngn', background: '#9B7DF2' });
  return badges;
}

export type NameClass = 'player-shortlisted' | 'player-loaned' | null;

/** The name's class: shortlisted first; otherwise loaned when flagged, on loan, or loaned out by the managed club. */
export function nameClassOf(
  row: MarkedRow,
  shortlisted: boolean,
  loanedOut: boolean,
  managedClubId: number | null | undefined,
): NameClass {
  if (shortlisted) return 'player-shortlisted';
  if (loanedOut || row.contract_type === 'Loan') return 'player-loaned';
  if (managedClubId !== null && managedClubId !== undefined) {
    const owner = row.contract_owning_club_id ?? row.parent_club_id ?? null;
    if (owner === managedClubId && row.club_id !== null && row.club_id !== undefined && row.club_id !== owner)
      return 'player-loaned';
  }
  return null;
}

/** The targets of the row menu: every selected uid when the row is one of several selected, else the row alone. */
export function menuTargets(uid: number, selected: ReadonlySet<number> | null | undefined): number[] {
  if (selected && selected.size > 1 && selected.has(uid)) return [...selected];
  return [uid];
}
