/** Letter grades of the recommendation score, checked from the top. */
export const REC_GRADES: readonly { grade: string; min: number }[] = [
  { grade: 'A+', min: 95 },
  { grade: 'A', min: 85 },
  { grade: 'B+', min: 75 },
  { grade: 'B', min: 60 },
  { grade: 'C+', min: 45 },
  { grade: 'C', min: 30 },
  { grade: 'D', min: 15 },
  { grade: 'F', min: 0 },
];

export function recGrade(score: number): string {
  if (typeof score !== 'number' || Number.isNaN(score)) return 'F';
  return REC_GRADES.find((entry) => score >= entry.min)?.grade ?? 'F';
}

/** How much the model's base score counts against match evidence: less the more minutes back the evidence. */
export function evidenceWeight(minutes: number | null | undefined): number {
  if (typeof minutes !== 'number' || Number.isNaN(minutes) || minutes < 600) return 0.8;
  if (minutes <= 1_500) return 0.55;
  return 0.4;
}

export function blendWithEvidence(
  base: number,
  evidence: number | null | undefined,
  minutes: number | null | undefined,
): number {
  if (typeof evidence !== 'number' || Number.isNaN(evidence)) return base;
  const weight = evidenceWeight(minutes);
  return weight * base + (1 - weight) * evidence;
}

/** Scales scores by league strength relative to the reference league. */
export function leagueFactorOf(
  leagueReputation: number | null | undefined,
  referenceReputation: number | null | undefined,
): { factor: number; known: boolean } {
  if (
    typeof leagueReputation === 'number' &&
    typeof referenceReputation === 'number' &&
    leagueReputation > 0 &&
    referenceReputation > 0
  ) {
    const factor = Math.min(1.4, Math.max(0.5, Math.sqrt(leagueReputation / referenceReputation)));
    return { factor, known: true };
  }
  return { factor: 1, known: false };
}
