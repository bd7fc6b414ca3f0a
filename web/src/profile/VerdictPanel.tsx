import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { archetypeLabel, gameTerm } from '../i18n/terms';
import { formatMoney } from '../money';
import type { RiskBand } from '../roles/signing';
import { monthsOfContractLeft } from './aiExport';
import { freeAgentWorth, isFreeAgent, type PlayerProfile } from './profileModel';
import { finiteNumber } from '../shared/numbers';
import { useAppStore, type Lens } from '../store';
import type { MoneyballGrading } from '../roles/moneyball';
import { archetypeById } from '../roles/moneyballEngine';
import {
  resaleProjection,
  signingAssessment,
  verdictNarrative,
  type AssessmentReason,
} from '../roles/signingAssessment';
import { managedSquad, squadFit, squadFitApplies, squadFitTone, type SquadFit } from './squadFit';

const TONE_COLOURS = {
  good: 'var(--band-good)',
  bad: 'var(--band-low)',
  info: 'var(--info, #7aa2ff)',
} as const;
const RISK_TONE: Readonly<Record<RiskBand, keyof typeof TONE_COLOURS>> = {
  high: 'bad',
  medium: 'info',
  low: 'good',
};

const FIT_COLOURS = {
  good: 'var(--band-good)',
  average: 'var(--band-avg)',
  low: 'var(--band-low)',
} as const;

/** The managed squad's 4-3-3 gap this player would fill best; null while loading or when there is none. */
function useSquadFit(profile: PlayerProfile, lens: Lens): SquadFit | null {
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  // An attribute reading: Moneyball shows no attributes.
  const applies = lens !== 'moneyball' && squadFitApplies(managedClubId, profile);
  const [fit, setFit] = useState<SquadFit | null>(null);
  useEffect(() => {
    setFit(null);
    if (!applies) return;
    let live = true;
    void managedSquad(managedClubId).then((squad) => {
      if (!live || !squad) return;
      setFit(
        squadFit(squad, {
          uid: profile.uid,
          side: {
            uid: profile.uid,
            attributes: profile.attributes.map((entry) => ({
              attr_key: entry.attr_key,
              true_value: entry.true_value,
              knowledge: entry.knowledge ?? null,
              masked_min: entry.masked_min ?? null,
              masked_max: entry.masked_max ?? null,
            })),
            positions: profile.positions,
          },
        }),
      );
    });
    return () => {
      live = false;
    };
  }, [applies, managedClubId, profile]);
  return applies ? fit : null;
}

function ReasonList({
  title,
  reasons,
  testId,
}: {
  title: string;
  reasons: AssessmentReason[];
  testId: string;
}) {
  if (reasons.length === 0) return null;
  return (
    <div className="verdict-reasons" data-testid={testId}>
      <h4>{title}</h4>
      <ul>
        {reasons.map((reason) => (
          <li key={reason.main} style={{ color: TONE_COLOURS[reason.tone] }}>
            <span>{reason.main}</span>
            {reason.detail && <small className="faint"> — {reason.detail}</small>}
          </li>
        ))}
      </ul>
    </div>
  );
}

export interface VerdictPanelProps {
  grading: MoneyballGrading;
  lens: Lens;
  profile: PlayerProfile;
  valueScore: number | null;
  gameDatePacked: number | null;
}

/** The Moneyball verdict: the signing score and fees, the risk, the resale range and why to buy or not. */
export function VerdictPanel({ grading, lens, profile, valueScore, gameDatePacked }: VerdictPanelProps) {
  const { t } = useTranslation();
  const moneyball = lens === 'moneyball';
  const value = finiteNumber(profile.value_native);
  const assessment = signingAssessment({
    grading,
    age: profile.age,
    value,
    contractMonthsRemaining: monthsOfContractLeft(profile.contract_expiry_packed, gameDatePacked),
    injurySeverity: finiteNumber(profile.injury_severity),
    lens,
    valueScore,
    sellOnPct: finiteNumber(profile.sell_on_pct),
  });
  const { signing, fee, risk, reasons } = assessment;
  const fit = useSquadFit(profile, lens);
  const free = isFreeAgent(profile);
  const worth =
    free && lens !== 'moneyball' && lens !== 'scout'
      ? freeAgentWorth(profile.ca, profile.pa, profile.age)
      : null;
  const resale = moneyball ? null : resaleProjection(value ?? worth, profile.age, finiteNumber(profile.pa));
  const archetype = archetypeById(grading.archetypeId);
  const narrative = verdictNarrative(
    signing,
    grading,
    fee ? { recFee: formatMoney(fee.recFee), maxFee: formatMoney(fee.maxFee) } : null,
  );
  return (
    <section className="panel verdict-panel" data-testid="verdict-panel">
      <header className="panel-head">
        <h3>{t('columns.verdict')}</h3>
        {archetype && <span className="faint">{archetypeLabel(archetype.id, archetype.name)}</span>}
        <span className="tag" data-testid="verdict-tag" style={{ color: TONE_COLOURS[signing.tone] }}>
          {signing.label}
        </span>
      </header>
      <div className="eff-top verdict-top">
        {!moneyball && signing.score !== null && (
          <div
            className="eff-ring"
            data-testid="signing-ring"
            style={{
              background: `conic-gradient(${TONE_COLOURS[signing.tone]} ${signing.score * 3.6}deg, var(--bg-3) 0deg)`,
            }}
          >
            <div className="eff-ring-in">
              <b style={{ color: TONE_COLOURS[signing.tone] }}>{signing.score}</b>
              <span>{t('verdictPanel.signing')}</span>
            </div>
          </div>
        )}
        <dl className="eff-facts">
          <dt>{t('efficiency.asking')}</dt>
          <dd>{free ? t('verdictPanel.freeTransfer') : formatMoney(value)}</dd>
          {worth !== null && (
            <>
              <dt>{t('verdictPanel.estWorth')}</dt>
              <dd>
                {formatMoney(worth)} <small className="faint">{t('verdictPanel.est')}</small>
              </dd>
            </>
          )}
          {fee && (
            <>
              <dt>{t('verdictPanel.recommend')}</dt>
              <dd>{formatMoney(fee.recFee)}</dd>
              <dt>{t('verdictPanel.ceiling')}</dt>
              <dd>{formatMoney(fee.maxFee)}</dd>
            </>
          )}
          <dt>{t('verdictPanel.risk')}</dt>
          <dd style={{ color: TONE_COLOURS[RISK_TONE[risk.band]] }}>
            {t(`verdictPanel.riskBand.${risk.band}`)}
          </dd>
          {resale && (
            <>
              <dt>{t('verdictPanel.resale')}</dt>
              <dd>
                {formatMoney(resale.low)}–{formatMoney(resale.high)}
              </dd>
            </>
          )}
        </dl>
      </div>
      {fit && (
        <p
          className="verdict-fit"
          data-testid="squad-fit"
          style={{ color: FIT_COLOURS[squadFitTone(fit.pct)] }}
        >
          {t('verdictPanel.squadFit', { slot: fit.slot, pct: fit.pct, role: gameTerm(fit.roleName) })}{' '}
          <small className="faint">{t('verdictPanel.vsFormation')}</small>
        </p>
      )}
      {moneyball && <p className="faint">{t('tessary.unavailable.moneyball')}</p>}
      <p className="verdict-narrative" data-testid="verdict-narrative">
        {narrative}
      </p>
      <ReasonList title={t('verdictPanel.whyBuy')} reasons={reasons.pros} testId="verdict-pros" />
      <ReasonList title={t('verdictPanel.risks')} reasons={reasons.cons} testId="verdict-cons" />
      <ReasonList title={t('verdictPanel.notes')} reasons={reasons.notes} testId="verdict-notes" />
    </section>
  );
}
