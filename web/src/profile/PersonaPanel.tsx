import { useTranslation } from 'react-i18next';
import { gameTerm, gameTermOrDash } from '../i18n';
import type { Lens } from '../store';
import { bandOfAttr } from './factsTables';

/** The hidden values in the order the panel lists them, with their display names. */
export const PERSONA_HIDDEN: ReadonlyArray<readonly [string, string]> = [
  ['Professionalism', 'Professionalism'],
  ['Ambition', 'Ambition'],
  ['Loyalty', 'Loyalty'],
  ['Pressure', 'Pressure'],
  ['Temperament', 'Temperament'],
  ['Sportsmanship', 'Sportsmanship'],
  ['Adaptability', 'Adaptability'],
  ['Controversy', 'Controversy'],
  ['Dirtiness', 'Dirtiness'],
  ['Consistency', 'Consistency'],
  ['ImportantMatches', 'Important Matches'],
  ['InjuryProneness', 'Injury Proneness'],
  ['Versatility', 'Versatility'],
];

/** The player's traits as chips; a line saying so when he has none. */
export function TraitChips({ traits }: { traits: readonly string[] }) {
  const { t } = useTranslation();
  if (traits.length === 0) return <p className="faint">{t('tessary.persona.noTraits')}</p>;
  return (
    <div className="traits">
      {traits.map((trait) => (
        <span key={trait} className="trait pos">
          {gameTerm(trait)}
        </span>
      ))}
    </div>
  );
}

export interface PersonaPanelProps {
  personality: string | null;
  traits: readonly string[];
  hidden: Readonly<Record<string, number>>;
  lens: Lens;
}

/** "Personality & traits": the personality, the hidden values in the Full lens, and the traits. */
export function PersonaPanel({ personality, traits, hidden, lens }: PersonaPanelProps) {
  const { t } = useTranslation();
  const shownHidden = lens === 'full' ? PERSONA_HIDDEN.filter(([key]) => hidden[key] !== undefined) : [];
  return (
    <section className="panel persona-panel" data-testid="persona-panel">
      <header className="panel-head">
        <h3>{t('tessary.persona.title')}</h3>
        <span className="spacer" />
        <span className="mono">{gameTermOrDash(personality)}</span>
      </header>
      {shownHidden.length > 0 && (
        <div className="hidden-grid">
          {shownHidden.map(([key, label]) => {
            const value = hidden[key] ?? 1;
            const band = bandOfAttr(value);
            return (
              <div
                key={key}
                className="hidden-row"
                data-hidden={key}
                title={t('tessary.persona.hiddenTitle')}
              >
                <span className="aname">{gameTerm(label)}</span>
                <span className="abar">
                  <span style={{ width: `${(value / 20) * 100}%`, background: `var(--band-${band})` }} />
                </span>
                <span className={`aval mono band-${band}`}>{value}</span>
              </div>
            );
          })}
        </div>
      )}
      <TraitChips traits={traits} />
    </section>
  );
}
