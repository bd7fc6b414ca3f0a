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

export type CompetenceBand = 'natural' | 'accomplished' | 'competent' | 'unconvincing' | 'awkward' | 'unable';

/** How well a player plays a position of this familiarity; every band but "unable" is playable. */
export function competenceBand(familiarity: number | null | undefined): CompetenceBand {
  const value = typeof familiarity === 'number' && Number.isFinite(familiarity) ? familiarity : 0;
  const rounded = Math.min(20, Math.max(0, Math.round(value)));
  if (rounded >= 18) return 'natural';
  if (rounded >= 15) return 'accomplished';
  if (rounded >= 12) return 'competent';
  if (rounded >= 9) return 'unconvincing';
  if (rounded >= 2) return 'awkward';
  return 'unable';
}

/** The role model's name of a slot: the short forms "ST" and "DM" stand for "STC" and "DMC". */
export function modelSlot(slot: string): string {
  return slot === 'ST' ? 'STC' : slot === 'DM' ? 'DMC' : slot;
}

const SLOT_GROUPS: Readonly<Record<string, readonly string[]>> = {
  GK: ['GK'],
  DL: ['DL', 'DR'],
  DR: ['DR', 'DL'],
  DC: ['DC', 'DCL', 'DCR'],
  DCL: ['DCL', 'DC'],
  DCR: ['DCR', 'DC'],
  WBL: ['WBL', 'WBR'],
  WBR: ['WBR', 'WBL'],
  DMC: ['DMC', 'DMCL', 'DMCR'],
  DMCL: ['DMCL', 'DMC'],
  DMCR: ['DMCR', 'DMC'],
  ML: ['ML', 'MR'],
  MR: ['MR', 'ML'],
  MC: ['MC', 'MCL', 'MCR'],
  MCL: ['MCL', 'MC'],
  MCR: ['MCR', 'MC'],
  AML: ['AML', 'AMR'],
  AMR: ['AMR', 'AML'],
  AMC: ['AMC', 'AMCL', 'AMCR'],
  AMCL: ['AMCL', 'AMC'],
  AMCR: ['AMCR', 'AMC'],
  STC: ['STC', 'STCL', 'STCR'],
  STCL: ['STCL', 'STC'],
  STCR: ['STCR', 'STC'],
};

/** A slot's position group: the slot, its mirror side and its central variants ("ST" and "DM" read whole). */
export function expandSlot(slot: string): readonly string[] {
  const own = modelSlot(slot);
  return SLOT_GROUPS[own] ?? [own];
}
