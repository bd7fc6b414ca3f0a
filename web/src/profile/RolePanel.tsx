import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatPercent, gameTerm, positionTerm, RichText } from '../i18n';
import {
  countsAsGoalkeeper,
  familiarityFactor,
  projectionTier,
  roleAttributeFit,
  roleAttributeWeights,
  roleCatalogue,
} from '../roles';
import type { CanonicalPlayer } from '../roles';
import type { Lens } from '../store';
import { bandOfPct } from './factsTables';
import type { ProjectedRoleFit, RetrainHint } from './profileModel';
import {
  FIT_POSITIONS,
  fitLabel,
  positionFitSearch,
  scoutedPositionFitSearch,
  scoutedRoleIntervals,
  type FitPlayer,
  type FitRole,
} from './roleFit';
import type { AttributeKnowledge } from './enrichment';

type Phase = 'IP' | 'OOP';

export function familiarityBand(familiarity: number): string {
  const value = Math.min(20, Math.max(0, Math.round(familiarity)));
  if (value >= 18) return 'Natural';
  if (value >= 15) return 'Accomplished';
  if (value >= 12) return 'Competent';
  if (value >= 9) return 'Unconvincing';
  if (value >= 2) return 'Awkward';
  return 'Unable';
}

function fitRoles(): FitRole[] {
  return roleCatalogue().map((role) => ({
    id: role.id,
    name: role.name,
    phase: role.phase,
    gk: role.slots.some((slot) => slot.toUpperCase() === 'GK'),
    slots: role.slots,
    weights: Object.entries(roleAttributeWeights(role)),
  }));
}

function fitPlayer(
  canonical: CanonicalPlayer,
  fog: Readonly<Record<string, AttributeKnowledge>> | null,
  familiarity: Record<string, number>,
): FitPlayer {
  const weightsOf = (role: FitRole) => Object.fromEntries(role.weights);
  return {
    positionFamiliarity: familiarity,
    isGoalkeeper: countsAsGoalkeeper(canonical.positionFamiliarity),
    type: canonical.type,
    attrPct: (role) => roleAttributeFit(canonical.attributes, weightsOf(role)).attrPct,
    ...(fog
      ? {
          attrInterval: (role: FitRole) =>
            scoutedRoleIntervals([{ roleId: role.id, slot: '' }], canonical.attributes, fog).get(
              `${role.id}:`,
            ) ?? null,
        }
      : {}),
  };
}

export interface WhatIfAnswer {
  natural: { name: string; text: string } | null;
  real: string | null;
  familiarity: number;
}

/** How the player would fit a position if he were natural there, and how he fits it today. */
export function whatIf(
  canonical: CanonicalPlayer,
  position: string,
  phase: Phase,
  fog: Readonly<Record<string, AttributeKnowledge>> | null,
  roles: readonly FitRole[] = fitRoles(),
): WhatIfAnswer {
  const slot = position === 'ST' ? 'STC' : position === 'DM' ? 'DMC' : position;
  const familiarity = canonical.positionFamiliarity[slot] ?? canonical.positionFamiliarity[position] ?? 1;
  const natural = { ...canonical.positionFamiliarity, [slot]: 20, [position]: 20 };
  const ask = (fam: Record<string, number>) => {
    const player = fitPlayer(canonical, fog, fam);
    if (fog) {
      const found = scoutedPositionFitSearch(player, position, phase, roles);
      return found ? { name: found.roleName, text: `${fitLabel(null, found)}` } : null;
    }
    const found = positionFitSearch(player, position, phase, roles);
    return found ? { name: found.roleName, text: formatPercent(found.pct, 1) } : null;
  };
  const asNatural = ask(natural);
  const real = familiarityFactor(familiarity) > 0 ? ask(canonical.positionFamiliarity) : null;
  return {
    natural: asNatural
      ? { name: asNatural.name, text: `${gameTerm(asNatural.name)} ${asNatural.text}` }
      : null,
    real: real ? `${gameTerm(real.name)} ${real.text}` : null,
    familiarity,
  };
}

function positionLabel(roleId: string, slot: string): string {
  const role = roleCatalogue().find((r) => r.id === roleId);
  if (role && role.slots.length > 1) return role.slots.join('/');
  return slot;
}

export interface RolePanelProps {
  phases: { IP: ProjectedRoleFit[]; OOP: ProjectedRoleFit[] };
  activeRole: string | null;
  onActiveRole: (roleKey: string | null) => void;
  hints: RetrainHint[];
  lens: Lens;
  abilityShown: boolean;
  abilityHidden: boolean;
  fitIntervals: ReadonlyMap<string, { lo: number; hi: number }>;
  fog: Readonly<Record<string, AttributeKnowledge>>;
  fogApplies: boolean;
  canonical: CanonicalPlayer;
  icon?: ReactNode;
  provenance?: string | null;
}

const CUE_GLYPH = { high: '▲▲', rising: '▲', declining: '▼' } as const;
const CUE_BAND = {
  high: 'var(--band-exc)',
  rising: 'var(--band-good)',
  declining: 'var(--band-low)',
} as const;

/** The player's role fits by phase, retraining hints and the what-if of a position. */
export function RolePanel(props: RolePanelProps) {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<Phase>('IP');
  const [position, setPosition] = useState('');
  const { lens, fitIntervals } = props;
  const key = (fit: ProjectedRoleFit) => `${fit.roleId}:${fit.slot}`;
  let fits = props.phases[phase];
  if (fitIntervals.size > 0) {
    const sum = (fit: ProjectedRoleFit) => {
      const interval = fitIntervals.get(key(fit));
      return interval ? interval.lo + interval.hi : null;
    };
    fits = [...fits].sort((a, b) => {
      const sa = sum(a);
      const sb = sum(b);
      if (sa === null || sb === null) return sa === null ? (sb === null ? 0 : 1) : -1;
      return sb - sa || (a.roleId < b.roleId ? -1 : a.roleId > b.roleId ? 1 : 0);
    });
  }
  const answer = position
    ? whatIf(props.canonical, position, phase, props.fogApplies ? props.fog : null)
    : null;
  const hints = props.hints;
  return (
    <section className="panel role-panel" data-testid="role-panel">
      <header className="panel-head">
        {props.icon}
        <h3>{t('tessary.roles.title')}</h3>
        <span className="spacer" />
        <span className="sub">
          {t('tessary.roles.sub', { n: fits.length, mappable: lens !== 'moneyball' ? 'true' : 'false' })}
        </span>
        {props.provenance && <span className="prov">{props.provenance}</span>}
      </header>
      {hints.length > 0 && (
        <p className="retrain" data-testid="retrain">
          <span aria-hidden>💡</span> <b>{t('tessary.retrain.header', { n: hints.length })}</b>{' '}
          {t('tessary.retrain.lead', {
            role: gameTerm(hints[0]!.currentBestName),
            pct: hints[0]!.currentBestPct,
          })}{' '}
          {hints.map((hint, i) => (
            <span key={hint.slot}>
              {i > 0 && (i === hints.length - 1 ? t('common.listAnd') : t('common.listComma'))}
              <RichText
                k="tessary.retrain.item"
                values={{
                  pos: positionTerm(hint.slot),
                  role: gameTerm(hint.roleName),
                  phase: hint.phase,
                  pct: hint.calculatedPct,
                }}
                components={{
                  b: <b />,
                  ph: <span className="faint" />,
                  pctb: <b style={{ color: `var(--band-${bandOfPct(hint.calculatedPct)})` }} />,
                }}
              />
            </span>
          ))}
          .
        </p>
      )}
      <div className="phase-tabs" role="tablist">
        {(['IP', 'OOP'] as const).map((p) => (
          <button
            key={p}
            type="button"
            role="tab"
            aria-selected={phase === p}
            className={`${p === 'IP' ? 'ip' : 'oop'}${phase === p ? ' on' : ''}`}
            onClick={() => setPhase(p)}
          >
            {t(p === 'IP' ? 'tessary.roles.inPossession' : 'tessary.roles.outOfPossession')}
          </button>
        ))}
      </div>
      <div className="role-list">
        {fits.slice(0, 14).map((fit) => {
          const interval = fitIntervals.get(key(fit)) ?? null;
          const v = interval ? (interval.lo + interval.hi) / 2 : fit.pct;
          const colour = `var(--band-${bandOfPct(v)})`;
          const active = props.activeRole === key(fit);
          const tier = projectionTier(fit.projectedDelta);
          const click = lens === 'moneyball' ? undefined : () => props.onActiveRole(active ? null : key(fit));
          return (
            <div
              key={key(fit)}
              className={`rolerow${active ? ' on' : ''}`}
              style={{ cursor: click ? 'pointer' : 'default' }}
              onClick={click}
            >
              <span className="stars">{Math.round(v / 10) / 2}★</span>
              <span className="rname">
                {gameTerm(fit.name)}
                <span className="faint">{positionLabel(fit.roleId, fit.slot)}</span>
              </span>
              <span className="rbar">
                <span style={{ width: `${Math.max(2, Math.min(100, v))}%`, background: colour }} />
              </span>
              <span className="rval mono" style={{ color: colour }}>
                {fitLabel(fit.pct, interval)}
              </span>
              {!props.abilityHidden &&
                (props.abilityShown ? (
                  Math.abs(fit.projectedDelta) >= 1 && (
                    <span className="proj" title={t('tessary.roles.projTitle')}>
                      → {formatPercent(fit.projectedPct, 0)}{' '}
                      <span
                        style={{ color: fit.projectedDelta >= 0 ? 'var(--band-good)' : 'var(--band-low)' }}
                      >
                        {fit.projectedDelta >= 0 ? '+' : '−'}
                        {Math.abs(Math.round(fit.projectedDelta))}
                      </span>
                    </span>
                  )
                ) : tier !== 'flat' ? (
                  <span className="cue" style={{ color: CUE_BAND[tier] }} title={t(`mb.cue.${tier}`)}>
                    {CUE_GLYPH[tier]}
                  </span>
                ) : null)}
            </div>
          );
        })}
      </div>
      <div className="whatif">
        <label>
          <span>{t('tessary.whatIf.title')}</span>{' '}
          <select
            className="posfit-pick"
            aria-label={t('tessary.whatIf.pick')}
            value={position}
            onChange={(event) => setPosition(event.target.value)}
          >
            <option value="">{t('tessary.whatIf.none')}</option>
            {FIT_POSITIONS.map((pos) => (
              <option key={pos} value={pos}>
                {positionTerm(pos)}
              </option>
            ))}
          </select>
        </label>
        {answer &&
          (answer.natural === null ? (
            <div className="faint">{t('tessary.whatIf.noRole')}</div>
          ) : (
            <>
              <div>
                <b>{t('tessary.whatIf.result', { fit: answer.natural.text })}</b>
              </div>
              <div className="faint">
                {t('tessary.whatIf.real', { band: gameTerm(familiarityBand(answer.familiarity)) })}{' '}
                {answer.real === null
                  ? t('tessary.whatIf.cantPlay')
                  : t('tessary.whatIf.realFit', { fit: answer.real })}
              </div>
              <div className="faint">{t('tessary.whatIf.note')}</div>
            </>
          ))}
      </div>
    </section>
  );
}
