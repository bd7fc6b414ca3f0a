import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs/flags';
import { strengthShown, strengthTone } from './nationModel';

/** A strength as a hundredth, coloured by its step; "Unknown" without one. */
export function StrengthValue({ strength }: { strength: number | null | undefined }) {
  const { t } = useTranslation();
  const shown = strengthShown(strength);
  if (shown === null) return <span className="nation-strength dim">{t('nation.unknown')}</span>;
  return <span className={`nation-strength tone-${strengthTone(shown)}`}>{shown}</span>;
}

/** The nation page's header facts: a line, or in the newer layout the figures Strength, Called up, Eligible. */
export function NationHeadFacts({
  eligible,
  called,
  strength,
}: {
  eligible: number;
  called: number;
  strength: number | null;
}) {
  const { t } = useTranslation();
  const figures = useFlag('ui.next.nation');
  const shown = strengthShown(strength);
  if (figures)
    return (
      <dl className="nation-head-figures">
        <div data-figure="strength">
          <dt>{t('nation.strength')}</dt>
          <dd>
            <StrengthValue strength={strength} />
          </dd>
        </div>
        <div data-figure="called">
          <dt>{t('nation.figure.called')}</dt>
          <dd>{called}</dd>
        </div>
        <div data-figure="eligible">
          <dt>{t('nation.figure.eligible')}</dt>
          <dd>{eligible}</dd>
        </div>
      </dl>
    );
  return (
    <>
      <p className="sub nation-head-line">
        {t('nation.headLine', {
          eligible,
          called,
          hasStrength: shown === null ? 'false' : 'true',
          strength: shown ?? 0,
        })}
      </p>
      <span className="nation-head-strength">
        <span className="faint">{t('nation.strength')}</span> <StrengthValue strength={strength} />
      </span>
    </>
  );
}
