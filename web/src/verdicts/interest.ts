import { i18n } from '../i18n';
import { bandColour } from '../money';

export type InterestClass = 'interested' | 'notInterested' | 'unknown';

export interface InterestVerdict {
  cls: InterestClass;
  reason: string | null;
}

/** The row fields of the stored transfer-interest verdict. */
export interface InterestRow {
  interest27?: string | null;
  interest27_reason?: string | null;
}

/** A row's transfer-interest verdict; a missing or unknown class reads as unknown, not read. */
export function interestVerdictOf(row: InterestRow): InterestVerdict {
  const cls = row.interest27;
  if (cls === 'interested' || cls === 'notInterested') return { cls, reason: row.interest27_reason ?? null };
  if (cls === 'unknown') return { cls: 'unknown', reason: row.interest27_reason ?? 'notRead' };
  return { cls: 'unknown', reason: 'notRead' };
}

/** "Interested", "Not Interested" or "Unknown". */
export function interestClassText(cls: InterestClass): string {
  return i18n.t(`verdicts.interest.${cls}`);
}

/** The class in words, followed by its reason when there is one: the interest column's tooltip. */
export function interestVerdictTitle(verdict: InterestVerdict): string {
  const text = interestClassText(verdict.cls);
  if (!verdict.reason) return text;
  return `${text} — ${i18n.t(`verdicts.reason.${verdict.reason}`, { defaultValue: verdict.reason })}`;
}

/** The class colour: the good band for interested, the low band for not interested, dim for unknown. */
export function interestClassColour(cls: InterestClass): string {
  if (cls === 'interested') return bandColour('good');
  if (cls === 'notInterested') return bandColour('low');
  return 'var(--text-dim)';
}
