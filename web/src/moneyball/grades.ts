import { rowPerformances, type GradedRow } from '../roles/moneyball';

/**
 * The performance grade of each row (uid to grade letter) against the save's statistic breakpoints of the sex
 * context; a row without statistics or without a grade has none, and no rows ask nothing.
 */
export async function moneyballGrades(
  rows: readonly GradedRow[],
  sex: number | null,
): Promise<Map<number, string>> {
  const { grades } = await rowPerformances(rows, sex);
  const graded = new Map<number, string>();
  for (const [uid, grade] of grades) if (grade !== null) graded.set(uid, grade);
  return graded;
}

/** Grade letters from worst to best; a grade's index is its sort value (none: -1). */
export const GRADE_ORDER = ['F', 'D-', 'D', 'D+', 'C-', 'C', 'C+', 'B-', 'B', 'B+', 'A-', 'A', 'A+'] as const;

export function gradeSortValue(grade: string | null | undefined): number {
  return grade ? (GRADE_ORDER as readonly string[]).indexOf(grade) : -1;
}
