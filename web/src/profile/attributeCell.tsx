import { attributeTerm, i18n } from '../i18n';
import { attributeBand, bandColour } from '../money';
import type { Lens } from '../store';
import { scoutedAttribute, type AttributeRecord } from './enrichment';

/**
 * The value by which an attribute sorts: none without enrichment; the true value unless fogged; fogged, an exact
 * (or unrecorded) knowledge gives the value, an unknown one none and a range its low end.
 */
export function attributeSortValue(
  record: AttributeRecord | null | undefined,
  key: string,
  fogged: boolean,
): number | null {
  if (!record) return null;
  if (!fogged) return record.attrs[key] ?? null;
  const seen = scoutedAttribute(record, key);
  if (!seen || seen.kind === 'unknown') return null;
  return seen.kind === 'exact' ? seen.value : seen.lo;
}

/** The lens rules' name for the same sort value. */
export const foggedSortValue = attributeSortValue;

export interface AttributeCellModel {
  text: string;
  title: string | null;
  band: ReturnType<typeof attributeBand> | null;
  state: 'loading' | 'unknown' | 'hidden' | 'exact' | 'range';
}

/**
 * What an attribute cell shows for a lens: the Scout lens shows what the scouts know, the others the true value.
 * The drawing is `attributeCell`.
 */
export function attributeCellModel(
  key: string,
  lens: Lens,
  record: AttributeRecord | null | undefined,
): AttributeCellModel {
  const name = attributeTerm(key);
  if (!record) return { text: '…', title: null, band: null, state: 'loading' };
  const seen = lens === 'scout' ? scoutedAttribute(record, key) : exactOf(record, key);
  if (!seen)
    return { text: '—', title: i18n.t('search.attrCell.unknown', { name }), band: null, state: 'unknown' };
  if (seen.kind === 'unknown')
    return { text: '—', title: i18n.t('search.attrCell.hidden', { name }), band: null, state: 'hidden' };
  if (seen.kind === 'range') {
    const text = seen.lo === seen.hi ? String(seen.lo) : `${seen.lo}–${seen.hi}`;
    return {
      text,
      title: i18n.t('profile.attr.tip', { name, value: text }),
      band: attributeBand(Math.round((seen.lo + seen.hi) / 2)),
      state: 'range',
    };
  }
  const text = String(seen.value);
  return {
    text,
    title: i18n.t('profile.attr.tip', { name, value: text }),
    band: attributeBand(seen.value),
    state: 'exact',
  };
}

function exactOf(record: AttributeRecord, key: string) {
  const value = record.attrs[key];
  return value === undefined || value === null ? null : ({ kind: 'exact', value } as const);
}

/** An attribute's table cell: "…" while loading, "—" when unknown or hidden, else the value in its band. */
export function attributeCell(key: string, lens: Lens, record: AttributeRecord | null | undefined) {
  const model = attributeCellModel(key, lens, record);
  return (
    <span
      className={`attr-cell attr-${model.state}`}
      data-state={model.state}
      title={model.title ?? undefined}
      style={model.band ? { color: bandColour(model.band) } : undefined}
    >
      {model.text}
    </span>
  );
}

/** The attribute cell as a component. */
export function AttributeCell({
  attrKey,
  lens,
  record,
}: {
  attrKey: string;
  lens: Lens;
  record: AttributeRecord | null | undefined;
}) {
  return attributeCell(attrKey, lens, record);
}
