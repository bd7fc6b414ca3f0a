import { i18n } from '../i18n';
import { preferredJobName, staffAttrName, staffJobLabel, staffRoleName } from './staffModel';
import { STAFF_ATTR_GROUPS } from './staffTables';
import type { StaffFilterFields } from './types';

/** One active filter: its label, and for a limit the sign and the value. */
export interface StaffChip {
  id: string;
  label: string;
  sign?: '≥' | '≤';
  value?: number;
  /** The fields removing the chip resets. */
  clears: Partial<StaffFilterFields>;
}

/** The staff attributes the search filters on: minimums are offered for these only. */
export const STAFF_FILTER_ATTRS = STAFF_ATTR_GROUPS.flatMap((group) => group.attrs).slice(0, 22);

function isSet(value: unknown): boolean {
  return value !== null && value !== undefined;
}

/** The chips of an applied filter, in the order the toolbar shows them. */
export function staffChips(
  filter: StaffFilterFields,
  nationName: (id: number) => string | null,
): StaffChip[] {
  const chips: StaffChip[] = [];
  const f = filter as Record<string, unknown>;
  if (typeof f.role === 'string' && f.role !== '') {
    chips.push({ id: 'role', label: staffRoleName(f.role), clears: { role: null, fit_min: null } });
  }
  if (f.hireable_only === true)
    chips.push({ id: 'hireable', label: i18n.t('staff.chip.hireable'), clears: { hireable_only: null } });
  if (isSet(f.preferred_job_ordinal)) {
    const ordinal = f.preferred_job_ordinal as number;
    chips.push({
      id: 'preferred',
      label: preferredJobName(ordinal) ?? String(ordinal),
      sign: '≥',
      value: (f.preferred_job_min as number | null) ?? 0,
      clears: { preferred_job_ordinal: null, preferred_job_min: null },
    });
  }
  if (f.hide_managers === true)
    chips.push({ id: 'managers', label: i18n.t('staff.chip.managers'), clears: { hide_managers: null } });
  if (isSet(f.reach_managed_club_rep))
    chips.push({ id: 'reach', label: i18n.t('staff.chip.reach'), clears: { reach_managed_club_rep: null } });
  if (isSet(f.nation_id)) {
    const id = f.nation_id as number;
    chips.push({ id: 'nation', label: nationName(id) ?? `#${id}`, clears: { nation_id: null } });
  }
  const limit = (id: string, label: string, sign: '≥' | '≤', field: string) => {
    if (isSet(f[field]))
      chips.push({ id, label, sign, value: f[field] as number, clears: { [field]: null } });
  };
  limit('license', i18n.t('staff.chip.license'), '≥', 'coaching_license_min');
  limit('leagueRep', i18n.t('staff.chip.leagueRep'), '≥', 'league_reputation_min');
  limit('ageMin', i18n.t('staff.chip.age'), '≥', 'age_min');
  limit('ageMax', i18n.t('staff.chip.age'), '≤', 'age_max');
  if (isSet(f.job)) {
    const job = f.job as number;
    chips.push({ id: 'job', label: staffJobLabel(job) ?? String(job), clears: { job: null } });
  }
  if (isSet(f.club_id))
    chips.push({ id: 'club', label: i18n.t('staff.chip.club'), clears: { club_id: null } });
  for (const [key, value] of filter.attr_minimums) {
    chips.push({
      id: `attr:${key}`,
      label: staffAttrName(key),
      sign: '≥',
      value,
      clears: { attr_minimums: filter.attr_minimums.filter(([k]) => k !== key) },
    });
  }
  return chips;
}

/** The filter with every chip's condition removed. */
export function clearedStaffFilter(filter: StaffFilterFields): StaffFilterFields {
  return {
    ...filter,
    role: null,
    hireable_only: null,
    hide_managers: null,
    fit_min: null,
    reach_managed_club_rep: null,
    nation_id: null,
    coaching_license_min: null,
    league_reputation_min: null,
    age_min: null,
    age_max: null,
    job: null,
    club_id: null,
    preferred_job_ordinal: null,
    preferred_job_min: null,
    staff27_reserves: null,
    staff27_youth: null,
    within_reach27: null,
    attr_minimums: [],
  };
}
