import { femaleGameTerm, gameTerm, i18n } from '../i18n';
import {
  COACHING_LICENSES,
  PREFERRED_JOB_LABELS,
  STAFF_ATTR_GROUPS,
  STAFF_JOB_LABELS,
  STAFF_ROLES,
} from './staffTables';
import { staffFitForRole } from './staffRoleFit';
import type { StaffRow } from './types';

/** The optional columns, in table order; the default set is the first five. */
export const STAFF_OPTIONAL_COLUMNS = [
  'job',
  'club',
  'age',
  'nat',
  'rep',
  'license',
  'wage',
  'expiry',
] as const;
export type StaffColumn = (typeof STAFF_OPTIONAL_COLUMNS)[number];
export const DEFAULT_STAFF_COLUMNS: readonly StaffColumn[] = ['job', 'club', 'age', 'nat', 'rep'];
export const STAFF_COLUMNS_KEY = 'fmt_staff_cols';

export function readStaffColumns(): StaffColumn[] {
  try {
    const stored = localStorage.getItem(STAFF_COLUMNS_KEY);
    if (stored === null) return [...DEFAULT_STAFF_COLUMNS];
    const parsed: unknown = JSON.parse(stored);
    if (!Array.isArray(parsed)) return [...DEFAULT_STAFF_COLUMNS];
    return STAFF_OPTIONAL_COLUMNS.filter((c) => parsed.includes(c));
  } catch {
    return [...DEFAULT_STAFF_COLUMNS];
  }
}

export function writeStaffColumns(columns: readonly StaffColumn[] | null): void {
  try {
    if (columns === null) localStorage.removeItem(STAFF_COLUMNS_KEY);
    else localStorage.setItem(STAFF_COLUMNS_KEY, JSON.stringify(columns));
  } catch {
    // Without storage the choice lasts for this page only.
  }
}

/** A job's label in the user's language; for a woman (gender 0) its female form where the language has one. */
export function staffJobLabel(job: number | null | undefined, gender?: number | null): string | null {
  if (job === null || job === undefined) return null;
  const label = STAFF_JOB_LABELS[job];
  if (label === undefined) return null;
  return gender === 0 ? femaleGameTerm(label) : gameTerm(label);
}

/** A coaching assignment's or backroom role's name in the user's language; the id when it is none of them. */
export function staffRoleName(id: string): string {
  const role = STAFF_ROLES.find((r) => r.id === id);
  return role === undefined ? id : gameTerm(role.label);
}

const ATTR_TERMS = new Map(STAFF_ATTR_GROUPS.flatMap((group) => group.attrs));

/** A staff attribute's name in the user's language; the key when it is not a staff attribute. */
export function staffAttrName(key: string): string {
  const term = ATTR_TERMS.get(key);
  return term === undefined ? key : gameTerm(term);
}

/** An attribute group's heading. */
export function staffGroupName(group: string): string {
  return i18n.t(`staff.group.${group}`);
}

/** A preferred job's name in the user's language; null for an ordinal without a label. */
export function preferredJobName(ordinal: number): string | null {
  const label = PREFERRED_JOB_LABELS[ordinal];
  return label === undefined ? null : gameTerm(label);
}

/** A coaching badge's name in the user's language; null for none or an unknown rank. */
export function licenseName(rank: number | null | undefined): string | null {
  if (rank === null || rank === undefined) return null;
  const label = COACHING_LICENSES[rank];
  return label === undefined ? null : gameTerm(label);
}

/** The role with the highest fit over every role; the first counts on ties. */
export function bestStaffRole(row: StaffRow): { id: string; label: string; fit: number } | null {
  let best: { id: string; fit: number } | null = null;
  for (const role of STAFF_ROLES) {
    const fit = staffFitForRole(role.id, row) ?? 0;
    if (best === null || fit > best.fit) best = { id: role.id, fit };
  }
  return best === null ? null : { ...best, label: staffRoleName(best.id) };
}

/** Every role's fit, highest first. */
export function staffRoleFits(row: StaffRow): { id: string; label: string; fit: number }[] {
  return STAFF_ROLES.map((role) => ({
    id: role.id,
    label: staffRoleName(role.id),
    fit: staffFitForRole(role.id, row) ?? 0,
  })).sort((a, b) => b.fit - a.fit);
}

/** Where the person works: the club, else the nation that employs him, else none. */
export function staffEmployer(row: Pick<StaffRow, 'club_name' | 'nation_employer'>): string | null {
  return row.club_name ?? row.nation_employer ?? null;
}

/** The colour band of an attribute value. */
export function attrBand(value: number | null | undefined): string {
  if (value === null || value === undefined) return '';
  if (value >= 15) return 'excellent';
  if (value >= 11) return 'good';
  if (value >= 7) return 'average';
  return 'low';
}

/** The colour band of a fit. */
export function fitBand(value: number | null | undefined): string {
  if (value === null || value === undefined) return '';
  if (value >= 80) return 'excellent';
  if (value >= 60) return 'good';
  if (value >= 40) return 'average';
  return 'low';
}

export type SortValue = string | number | null;

/** Sorts the loaded rows by one or more columns: empty values last both ways, texts by locale. */
export function sortStaffRows(
  rows: readonly StaffRow[],
  sorts: readonly { value: (row: StaffRow) => SortValue; dir: 'asc' | 'desc' }[],
): StaffRow[] {
  return [...rows].sort((a, b) => {
    for (const { value, dir } of sorts) {
      const x = value(a);
      const y = value(b);
      if (x === y) continue;
      if (x === null) return 1;
      if (y === null) return -1;
      const order =
        typeof x === 'string' && typeof y === 'string' ? x.localeCompare(y) : Number(x) - Number(y);
      if (order !== 0) return dir === 'asc' ? order : -order;
    }
    return 0;
  });
}
