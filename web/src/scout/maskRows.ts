import { bucketRecScore } from '../data/recSortValue';
import { isFullyKnown, type KnownRow } from '../shared/players';
import type { Lens } from '../store/lens';

/** The fields of a squad row that masking reads and blanks. */
export interface MaskableRow extends KnownRow {
  uid: number;
  ca?: number | null;
  pa?: number | null;
  top_ip_pct?: number | null;
  top_oop_pct?: number | null;
  top_ip_proj_pct?: number | null;
  top_oop_proj_pct?: number | null;
  rec_score?: number | null;
}

function masked<R extends MaskableRow>(row: R): R {
  return {
    ...row,
    ca: null,
    pa: null,
    top_ip_pct: null,
    top_oop_pct: null,
    top_ip_proj_pct: null,
    top_oop_proj_pct: null,
    rec_score: bucketRecScore(row.rec_score ?? null, true),
  };
}

/**
 * A squad list as the Scout lens shows it: players not fully known lose their ability and role-fit figures
 * and keep only the grade band of their recommendation. Without keep-order the fully known come first in
 * their order, then the others by uid; other lenses get the rows unchanged.
 */
export function maskUnscoutedRows<R extends MaskableRow>(
  rows: readonly R[],
  lens: Lens,
  keepOrder = false,
): readonly R[] {
  if (lens !== 'scout') return rows;
  if (keepOrder) {
    if (rows.every(isFullyKnown)) return rows;
    return rows.map((row) => (isFullyKnown(row) ? row : masked(row)));
  }
  const known = rows.filter(isFullyKnown);
  const others = rows
    .filter((row) => !isFullyKnown(row))
    .sort((a, b) => a.uid - b.uid)
    .map(masked);
  return [...known, ...others];
}
