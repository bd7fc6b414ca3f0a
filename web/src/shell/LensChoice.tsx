import { useTranslation } from 'react-i18next';
import type { Lens } from '../store';

// The classic card lists Moneyball before Scout.
const CHOICES = [
  { lens: 'full', label: 'mode.full', hint: 'mode.fullHint' },
  { lens: 'moneyball', label: 'mode.moneyball', hint: 'mode.moneyballHint' },
  { lens: 'scout', label: 'mode.scout', hint: 'mode.scoutHint' },
] as const satisfies ReadonlyArray<{ lens: Lens; label: string; hint: string }>;

/** The lens choice shown after a save opens; the choice is not guarded. */
export function LensChoice({ onPick }: { onPick: (lens: Lens) => void }) {
  const { t } = useTranslation();
  return (
    <section className="lens-choice">
      <h1>{t('onb.pick.title')}</h1>
      <p>{t('onb.pick.sub')}</p>
      <div role="group" aria-label={t('common.mode')}>
        {CHOICES.map(({ lens, label, hint }) => (
          <button key={lens} type="button" data-lens={lens} onClick={() => onPick(lens)}>
            <strong>{t(label)}</strong> <span>{t(hint)}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
