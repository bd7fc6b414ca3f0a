/**
 * The performance grade of each row (uid to grade letter) against the save's statistic breakpoints. No engine
 * grades players yet, so no row has a grade and the Grade column shows "—".
 */
export async function moneyballGrades(
  rows: readonly { uid: number }[],
  _sex: number | null,
): Promise<Map<number, string>> {
  void rows;
  return new Map();
}

/** Grade letters from worst to best; a grade's index is its sort value (none: -1). */
export const GRADE_ORDER = ['F', 'D-', 'D', 'D+', 'C-', 'C', 'C+', 'B-', 'B', 'B+', 'A-', 'A', 'A+'] as const;

export function gradeSortValue(grade: string | null | undefined): number {
  return grade ? (GRADE_ORDER as readonly string[]).indexOf(grade) : -1;
}
