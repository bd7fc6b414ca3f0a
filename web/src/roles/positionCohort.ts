/**
 * The statistical cohort (1..7) of a best position code such as "GK", "DC", "WBR", "AMR" or "ST": 1 goalkeepers,
 * 2 centre-backs, 3 full-backs and wing-backs, 4 defensive midfielders, 5 central and attacking-central
 * midfielders (also the fallback), 6 wide attackers, 7 strikers. ASCII case is ignored; the first rule that matches
 * wins. The back end groups players by the same rules.
 */
export function positionCohort(position: string | null | undefined): number {
  const code = (position ?? '').replace(/[a-z]/g, (c) => c.toUpperCase());
  if (code === '') return 5;
  if (code === 'GK') return 1;
  if (code.startsWith('ST')) return 7;
  if (code === 'ML' || code === 'MR' || code === 'AML' || code === 'AMR') return 6;
  if (code.startsWith('AM') || code.startsWith('MC') || code === 'M') return 5;
  if (code.startsWith('DM')) return 4;
  if (code.startsWith('WB')) return 3;
  if (code === 'DC' || code === 'DCL' || code === 'DCR') return 2;
  if (code === 'DL' || code === 'DR') return 3;
  if (code.startsWith('D')) return 2;
  return 5;
}
