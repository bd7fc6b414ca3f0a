import { REC_GRADES } from './';

/**
 * The value by which a recommendation score sorts: on a fogged row only its grade shows, so it sorts by the
 * grade's threshold and never leaks the score within the grade.
 */
export function recSortValue(score: number | null | undefined, fogged: boolean): number | null {
  if (score === null || score === undefined || Number.isNaN(score)) return null;
  if (!fogged) return score;
  return REC_GRADES.find((entry) => score >= entry.min)?.min ?? 0;
}

/** The lens rules' name for the same value: a fogged score shows only its grade band's lower bound. */
export const bucketRecScore = recSortValue;
