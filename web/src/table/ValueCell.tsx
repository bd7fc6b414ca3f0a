import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { formatMoney, formatWage } from '../money/money';
import type { CellModel, Tone } from './lensContract';
import { formatDecimal } from '../i18n/format';

const BAND_WORDS: Readonly<Record<string, string>> = {
  exc: 'table.cell.band.exc',
  good: 'table.cell.band.good',
  avg: 'table.cell.band.avg',
  low: 'table.cell.band.low',
};

const VERDICT_WORDS: Readonly<Record<string, string>> = {
  bargain: 'table.cell.verdict.bargain',
  fair: 'table.cell.verdict.fair',
  over: 'table.cell.verdict.over',
  free: 'table.cell.verdict.free',
};

const STATE_SPOKEN: Readonly<Record<string, string>> = {
  unknown: 'table.cell.spoken.unknown',
  unavailable: 'table.cell.spoken.unavailable',
  withheld: 'table.cell.spoken.withheld',
  untrusted: 'table.cell.spoken.untrusted',
};

/** The lens names the reason texts mention. */
export function reasonText(t: TFunction, code: string): string {
  return t(`next.reason.${code}`, { full: 'Full', scout: 'Scout', moneyball: 'Moneyball' });
}

function twoDecimalsUnlessWhole(value: number): string {
  return Number.isInteger(value) ? String(value) : formatDecimal(value, 2);
}

/** The text a value cell shows for its model. */
export function cellText(t: TFunction, model: CellModel): string {
  if (model.state === 'range') return `${model.lo}–${model.hi}${model.kind === 'pct' ? '%' : ''}`;
  if (model.state !== 'exact') return '—';
  const value = model.value;
  switch (model.kind) {
    case 'money':
      return model.notForSale
        ? t('common.notForSale')
        : formatMoney(typeof value === 'number' ? value : null);
    case 'wage':
      return formatWage(typeof value === 'number' ? value : null);
    case 'date':
      return (typeof value === 'number' ? formatGameDate(value) : null) ?? '—';
    case 'pct':
      return typeof value === 'number' ? `${twoDecimalsUnlessWhole(value)}%` : '—';
    case 'dec2':
      return typeof value === 'number' ? formatDecimal(value, 2) : '—';
    case 'int':
      return typeof value === 'number' ? t('common.number', { n: value }) : '—';
    case 'flag':
      return t(value === true ? 'table.cell.yes' : 'table.cell.no');
    case 'word': {
      const key = BAND_WORDS[String(value)] ?? VERDICT_WORDS[String(value)];
      return key ? t(key) : value == null ? '—' : String(value);
    }
    default:
      return value == null ? '—' : String(value);
  }
}

/** The accessible name: "{label}: {text}", then the low-confidence note and, off exact, the reason. */
export function cellAccessibleName(t: TFunction, label: string, model: CellModel): string {
  let text: string;
  if (model.state === 'range') text = t('table.cell.spoken.range', { lo: model.lo, hi: model.hi });
  else if (model.state === 'exact') text = cellText(t, model);
  else text = t(STATE_SPOKEN[model.state]!);
  const parts = [`${label}: ${text}`];
  if (model.lowConfidence) parts.push(t('table.cell.lowConfidence'));
  if (model.state !== 'exact' && model.reason) parts.push(reasonText(t, model.reason));
  return parts.join('. ');
}

/** The tooltip: the low-confidence note and the reason text. */
export function cellTooltip(t: TFunction, model: CellModel): string {
  const parts: string[] = [];
  if (model.lowConfidence) parts.push(t('table.cell.lowConfidence'));
  if (model.reason) parts.push(reasonText(t, model.reason));
  return parts.join(' · ');
}

/** One table cell drawn from its lens model. */
export function ValueCell({ model, label }: { model: CellModel; label: string }) {
  const { t } = useTranslation();
  const band: Tone | null = model.state === 'exact' ? model.tone : null;
  const tooltip = cellTooltip(t, model);
  return (
    <span
      className="fmt-vc"
      role="img"
      data-state={model.state}
      data-field={model.field}
      {...(band ? { 'data-band': band } : {})}
      {...(model.toneSource ? { 'data-tone-source': model.toneSource } : {})}
      {...(model.lowConfidence ? { 'data-low-conf': '' } : {})}
      {...(tooltip ? { title: tooltip } : {})}
      aria-label={cellAccessibleName(t, label, model)}
    >
      {cellText(t, model)}
    </span>
  );
}
