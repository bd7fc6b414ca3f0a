/**
 * The position-familiarity factor of the role-fit model: the familiarity rounded and held to 0..20; 1 or less
 * gives 0, 18 or more gives 1, anything between its share of 18.
 */
export function familiarityFactor(familiarity: number | null | undefined): number {
  const value = typeof familiarity === 'number' && Number.isFinite(familiarity) ? familiarity : 0;
  const rounded = Math.min(20, Math.max(0, Math.round(value)));
  if (rounded <= 1) return 0;
  if (rounded >= 18) return 1;
  return rounded / 18;
}

/** A slot code folded to the stored position it belongs to: "STC" and "STL" to "ST", "DCL" to "DC", "DMC" to "DM". */
export function foldSlot(slot: string): string {
  const code = slot.trim().toUpperCase();
  if (code.startsWith('ST')) return 'ST';
  if (code.startsWith('DM')) return 'DM';
  const central = /^(D|M|AM)C[LR]?$/.exec(code);
  if (central) return `${central[1]}C`;
  return code;
}
