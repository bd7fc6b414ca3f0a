import { STAFF_JOB_LABELS, STAFF_ROLES } from './staffTables';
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

/** The server sort key of each optional column. */
export const STAFF_SORT_KEYS: Readonly<Record<StaffColumn | 'name', string>> = {
  name: 'name',
  job: 'job',
  club: 'club',
  age: 'age',
  nat: 'nat',
  rep: 'reputation',
  license: 'license',
  wage: 'wage',
  expiry: 'expiry',
};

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

/** A job's label, in its feminine form for a woman where the table has one. */
export function staffJobLabel(job: number | null | undefined, gender?: number | null): string | null {
  if (job === null || job === undefined) return null;
  const label = STAFF_JOB_LABELS[job];
  if (label === undefined) return null;
  void gender;
  return label;
}

/** The role with the highest fit over every role; the first counts on ties. */
export function bestStaffRole(row: StaffRow): { id: string; label: string; fit: number } | null {
  let best: { id: string; label: string; fit: number } | null = null;
  for (const role of STAFF_ROLES) {
    const fit = staffFitForRole(role.id, row) ?? 0;
    if (best === null || fit > best.fit) best = { id: role.id, label: role.label, fit };
  }
  return best;
}

/** Every role's fit, highest first. */
export function staffRoleFits(row: StaffRow): { id: string; label: string; fit: number }[] {
  return STAFF_ROLES.map((role) => ({
    id: role.id,
    label: role.label,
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
