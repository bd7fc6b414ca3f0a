import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';
import { bandColour, formatValue } from '../money';
import { useAppStore, type Lens } from '../store';
import { dealPicks, type DealPick } from './deals';
import { formatDecimal } from '../i18n/format';

const COLOURS = { bestValue: 'exc', overpriced: 'low', prospect: 'good', inForm: 'good' } as const;

/** Up to four highlights of the loaded rows above the list; nothing without one. */
export function DealsBar({ mode }: { mode: Lens }) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.recruit');
  const rows = useAppStore((s) => s.rows);
  const select = useAppStore((s) => s.select);
  const picks = dealPicks(rows, mode);
  if (picks.length === 0) return null;
  const sub = (pick: DealPick) => {
    const { row } = pick;
    if (pick.kind === 'bestValue' || pick.kind === 'overpriced')
      return t('deals.effSub', { eff: pick.efficiency, value: formatValue(row.value_native ?? null) });
    if (pick.kind === 'prospect')
      return mode === 'full'
        ? t('deals.paSub', { pa: row.pa, age: row.age })
        : t('deals.scoutSub', { age: row.age });
    return t('deals.ratingSub', { rating: formatDecimal(row.avg_rating ?? 0, 2) });
  };
  return (
    <div className={next ? 'deals-bar next' : 'deals-bar classic'} data-testid="deals-bar">
      {picks.map((pick) => (
        <button
          key={pick.kind}
          type="button"
          className={`deal deal-${pick.kind}`}
          style={{ borderColor: bandColour(COLOURS[pick.kind]) }}
          onClick={() => select(pick.row.uid)}
        >
          <small style={{ color: bandColour(COLOURS[pick.kind]) }}>{t(`deals.${pick.kind}`)}</small>
          <b>{pick.row.common_name || `#${pick.row.uid}`}</b>
          <span>{sub(pick)}</span>
        </button>
      ))}
    </div>
  );
}
