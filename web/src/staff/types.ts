import type { StaffAttrs } from './staffRoleFit';

/** One member of staff as the staff search answers it. */
export interface StaffRow extends StaffAttrs {
  uid: number;
  name: string | null;
  age: number;
  nation_id: number | null;
  nation_name: string | null;
  gender: number | null;
  job: number | null;
  club_id: number | null;
  club_name: string | null;
  hireable: boolean;
  reputation: number | null;
  coaching_license: number | null;
  fit: number | null;
  wage: number | null;
  expiry_packed: number | null;
  nation_employer: string | null;
  preferred_jobs: number[];
  employer_reputation: number | null;
  employer_is_parent: boolean;
  employer_league_reputation: number | null;
  employer_league_tier: number | null;
  employer_league_nation_id: number | null;
  [field: string]: unknown;
}

/** The applied staff filter: the fields of the back end's filter the page sets. */
export type StaffFilterFields = Record<string, unknown> & { attr_minimums: [string, number][] };

export interface StaffPage {
  rows: StaffRow[];
  total: number;
}
