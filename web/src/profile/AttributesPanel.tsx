import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { gameTerm } from '../i18n';
import { splitAttributeKey } from '../data/attributeLabels';
import {
  GOALKEEPING_ATTRIBUTES,
  MENTAL_ATTRIBUTES,
  PHYSICAL_ATTRIBUTES,
  TECHNICAL_ATTRIBUTES,
} from '../data/visibleAttributes';
import type { Lens } from '../store';
import type { AttributeKnowledge } from './enrichment';
import { bandOfAttr } from './factsTables';
import { recentChanges, type AttributeChange, type PlayerProfile } from './profileModel';

const LABELS: Readonly<Record<string, string>> = {
  FreeKicks: 'Free Kick Taking',
  CommandOfArea: 'Command of Area',
  OneOnOnes: 'One on Ones',
  RushingOut: 'Rushing Out (Tendency)',
  TendencyToPunch: 'Punching (Tendency)',
  OffTheBall: 'Off the Ball',
};

export function attributePanelLabel(key: string): string {
  return gameTerm(LABELS[key] ?? splitAttributeKey(key));
}

/** The three columns of a player's attributes: goalkeeping in place of technical for a goalkeeper. */
export function attributeColumns(bestPositionShort: string | null) {
  const keeper = bestPositionShort === 'GK';
  return [
    {
      title: keeper ? 'goalkeeping' : 'technical',
      keys: keeper ? GOALKEEPING_ATTRIBUTES : TECHNICAL_ATTRIBUTES,
    },
    { title: 'mental', keys: MENTAL_ATTRIBUTES },
    { title: 'physical', keys: PHYSICAL_ATTRIBUTES },
  ] as const;
}

export interface AttributesPanelProps {
  profile: PlayerProfile;
  lens: Lens;
  fog: Readonly<Record<string, AttributeKnowledge>>;
  highlight: { name: string; contributions: ReadonlyArray<{ attr: string; weight: number }> } | null;
  progression: { attrs: readonly AttributeChange[]; gameDatePacked: number | null } | null;
  icon?: ReactNode;
  provenance?: string | null;
}

/** The visible attributes on the 1..20 scale, as the lens may show them, with their change over 90 days. */
export function AttributesPanel({
  profile,
  lens,
  fog,
  highlight,
  progression,
  icon,
  provenance,
}: AttributesPanelProps) {
  const { t } = useTranslation();
  const values = new Map(profile.attributes.map((a) => [a.attr_key, a.true_value]));
  const changes = progression
    ? recentChanges(progression.attrs, progression.gameDatePacked)
    : new Map<string, number>();
  const keyAttrs = new Set(highlight?.contributions.filter((c) => c.weight > 0).map((c) => c.attr) ?? []);
  const keeper = profile.best_position_short === 'GK';
  return (
    <section className="panel attributes-panel" data-testid="attributes-panel">
      <header className="panel-head">
        {icon}
        <h3>{t('tessary.attributes.title')}</h3>
        <span className="sub">
          {t(keeper ? 'tessary.attributes.goalkeeper' : 'tessary.attributes.outfield')}
        </span>
        <span className="spacer" />
        {highlight && (
          <span className="accent">
            {t('tessary.attributes.highlighting', { role: gameTerm(highlight.name) })}
          </span>
        )}
        {provenance && <span className="prov">{provenance}</span>}
      </header>
      <div className={`attr-grid${highlight ? ' hasrole' : ''}`}>
        {attributeColumns(profile.best_position_short).map((column) => (
          <div key={column.title} className="attr-col">
            <h4>{t(`tessary.attributes.${column.title}`)}</h4>
            {column.keys.map((key) => {
              const value = values.get(key);
              if (value === undefined) return null;
              const knowledge: AttributeKnowledge = lens === 'scout' ? (fog[key] ?? 'exact') : 'exact';
              const hidden = knowledge === 'unknown';
              const range = typeof knowledge === 'object' ? knowledge : null;
              const shownValue = range ? Math.round((range.lo + range.hi) / 2) : value;
              const band = bandOfAttr(shownValue);
              const change = changes.get(key);
              const showChange =
                change !== undefined &&
                !hidden &&
                progression !== null &&
                (lens === 'full' || profile.is_ours || knowledge === 'exact');
              const roleClass = highlight ? (keyAttrs.has(key) ? ' rolekey' : ' roledim') : '';
              return (
                <div key={key} className={`attr-row${roleClass}`} data-attr={key}>
                  <span className="aname">{attributePanelLabel(key)}</span>
                  <span className="abar">
                    <span
                      style={{
                        width: hidden ? 0 : `${(shownValue / 20) * 100}%`,
                        background: `var(--band-${band})`,
                        ...(hidden && lens === 'scout' ? { opacity: 0 } : {}),
                      }}
                    />
                  </span>
                  {hidden ? (
                    <span className="aval mono hidden">—</span>
                  ) : (
                    <span className={`aval mono band-${band}`}>
                      {range ? `${range.lo}–${range.hi}` : value}
                    </span>
                  )}
                  {showChange && (
                    <span className={`achange ${change > 0 ? 'up' : 'down'}`} data-testid={`change-${key}`}>
                      {change > 0 ? `+${change}` : `${change}`}
                    </span>
                  )}
                </div>
              );
            })}
          </div>
        ))}
      </div>
    </section>
  );
}
