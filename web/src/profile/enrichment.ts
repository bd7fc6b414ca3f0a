import type { AttributeKnowledge } from '../scout';

export type { AttributeKnowledge };

/** What the attribute helpers read of a player's enrichment record. */
export interface AttributeRecord {
  attrs: Readonly<Record<string, number>>;
  knowledge?: Readonly<Record<string, AttributeKnowledge>> | undefined;
}

/** The attribute as the scouts see it: its exact value, a range, or nothing known. */
export function scoutedAttribute(
  record: AttributeRecord,
  key: string,
): { kind: 'exact'; value: number } | { kind: 'range'; lo: number; hi: number } | { kind: 'unknown' } | null {
  const value = record.attrs[key];
  const knowledge = record.knowledge?.[key];
  if (knowledge === 'unknown') return { kind: 'unknown' };
  if (knowledge !== undefined && knowledge !== 'exact')
    return { kind: 'range', lo: knowledge.lo, hi: knowledge.hi };
  if (value === undefined || value === null) return null;
  return { kind: 'exact', value };
}
