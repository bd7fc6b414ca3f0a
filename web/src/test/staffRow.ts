import type { StaffRow } from '../staff/types';

// A staff row of the staff list: a hireable coach of club 7 with nothing else known, with the given fields changed.
export function staffRow(uid: number, fields: Partial<StaffRow> = {}): StaffRow {
  return {
    uid,
    name: `Person ${uid}`,
    age: 40,
    nation_id: null,
    nation_name: null,
    gender: 1,
    job: 2,
    club_id: 7,
    club_name: 'Club One',
    hireable: true,
    reputation: 1000 - uid,
    coaching_license: null,
    fit: null,
    wage: null,
    expiry_packed: null,
    nation_employer: null,
    preferred_jobs: [],
    employer_reputation: null,
    employer_is_parent: false,
    employer_league_reputation: null,
    employer_league_tier: null,
    employer_league_nation_id: null,
    ...fields,
  };
}
