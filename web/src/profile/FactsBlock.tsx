import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import {
  PITCH_POSITION_ORDER,
  bodyTypeLabel,
  clubDisplayTerm,
  formatPercent,
  gameTerm,
  positionTerm,
} from '../i18n';
import { formatHeight, formatMoney } from '../money';
import { NationFlag } from '../shared';
import type { Lens } from '../store';
import {
  bandOfPct,
  eligibilityLabel,
  footText,
  homegrownPlace,
  homegrownWindowText,
  moodOf,
  moraleBand,
  OFFER_POLICY,
  positionRating,
  shownEligibility,
  SQUAD_STATUS,
} from './factsTables';
import { bestRoleRating, scoutingPct, text, type PlayerProfile, type ProfileModel } from './profileModel';
import { finiteNumber } from '../shared/numbers';

export interface FactsBlockProps {
  profile: PlayerProfile;
  model: ProfileModel;
  lens: Lens;
  onOpenClub: (clubId: number, clubName: string) => void;
  onOpenNation: (nationId: number) => void;
}

function Fact({
  label,
  children,
  title,
}: {
  label: string;
  children: ReactNode;
  title?: string | undefined;
}) {
  return (
    <span className="fact" {...(title ? { title } : {})}>
      <span className="lab">{label}</span> <b>{children}</b>
    </span>
  );
}

function withoutThe(name: string): string {
  return name.replace(/^the\s+/i, '');
}

function dateText(packed: unknown): string | null {
  return formatGameDate(finiteNumber(packed));
}

const BODY_TERMS = ['Ectomorph', 'Ecto-Mesomorph', 'Mesomorph', 'Meso-Endomorph', 'Endomorph'];
const MONEY_FACTS: ReadonlyArray<[string, string]> = [
  ['release_clause_native', 'releaseClause'],
  ['appearance_fee', 'appearanceFee'],
  ['goal_bonus', 'goalBonus'],
  ['assist_bonus', 'assistBonus'],
  ['clean_sheet_bonus', 'cleanSheetBonus'],
  ['unused_sub_fee', 'unusedSubFee'],
  ['loan_buy_fee', 'agreedBuy'],
];

function statusText(code: unknown): string | null {
  const value = finiteNumber(code);
  const term = value === null ? undefined : SQUAD_STATUS[value];
  return term ? gameTerm(term) : null;
}

/** The player's identity, contract, condition, home-grown status and the nations he can play for. */
export function FactsBlock({ profile, model, lens, onOpenClub, onOpenNation }: FactsBlockProps) {
  const { t } = useTranslation();
  const tr = (key: string, values?: Record<string, unknown>) => t(key, values ?? {});
  const p = profile;
  const height = finiteNumber(p.height_cm);
  const body = finiteNumber(p.body_type);
  const bodyLabel = body === null ? null : bodyTypeLabel(body);
  const roleRating = lens === 'full' ? bestRoleRating(model) : null;
  const posRating =
    lens === 'full' ? positionRating(p.best_position_short, model.canonical.attributes) : null;
  const nationName = withoutThe(text(p.nation_short) ?? p.nation_display ?? '');
  const caps = finiteNumber(p.caps) ?? 0;
  const goals = finiteNumber(p.intl_goals) ?? 0;
  const youthCaps = finiteNumber(p.u21_apps) ?? 0;
  const youthGoals = finiteNumber(p.u21_goals) ?? 0;
  const personality = text(p.personality);

  const agreed = finiteNumber(p.agreed_playing_time);
  const status = statusText(agreed);
  const previous = finiteNumber(p.squad_status_prev) !== agreed ? statusText(p.squad_status_prev) : null;
  const promised = statusText(p.future_pt_promise);
  const promiseYear = finiteNumber(p.future_pt_promise_year);
  const contract = dateText(p.contract_expiry_packed);
  const signed = dateText(p.sign_date_packed);
  const joiningId = finiteNumber(p.future_transfer_club_id);
  const joiningDate = dateText(p.future_transfer_date);
  const moneyKnown =
    MONEY_FACTS.some(([key]) => finiteNumber(p[key]) !== null) || finiteNumber(p.sell_on_pct) !== null;

  const fitness = text(p.fitness_status);
  const heart =
    fitness === 'Green' ? 'var(--band-exc)' : fitness === 'Yellow' ? '#f0b23a' : 'var(--band-low)';
  const condition = finiteNumber(p.condition);
  const mood = moodOf(finiteNumber(p.happiness));
  const ptUnhappy = mood === 'content' && (finiteNumber(p.pt_happiness) ?? 0) < 0;
  const morale = moraleBand(finiteNumber(p.morale));
  const offersCode = finiteNumber(p.transfer_offer_options);
  const offers = offersCode === null ? undefined : OFFER_POLICY[offersCode];
  const eligible = shownEligibility(p.eligible_nations);

  return (
    <div className="facts">
      <div className="factgrp">
        <div className="factgrp-k">{t('tessary.facts.player')}</div>
        <div className="factgrp-v">
          <Fact label={t('tessary.facts.age')}>{p.age}</Fact>
          <Fact label={t('tessary.facts.foot')}>
            {footText(finiteNumber(p.foot_left), finiteNumber(p.foot_right))}
          </Fact>
          {height !== null && <Fact label={t('tessary.facts.height')}>{formatHeight(height)}</Fact>}
          {bodyLabel && body !== null && (
            <Fact label={t('tessary.facts.build')} title={BODY_TERMS[body]}>
              {bodyLabel}
            </Fact>
          )}
          {roleRating && (
            <Fact
              label={t('tessary.facts.roleRating')}
              title={t('tessary.facts.roleRatingTitle', { role: gameTerm(roleRating.role) })}
            >
              <span style={{ color: `var(--band-${bandOfPct(roleRating.pct)})` }}>
                {formatPercent(roleRating.pct, 0)}
              </span>
            </Fact>
          )}
          {posRating && (
            <Fact
              label={t('tessary.facts.positionRating')}
              title={t('tessary.facts.positionRatingTitle', { pos: posRating.position })}
            >
              <span style={{ color: `var(--band-${bandOfPct(posRating.pct)})` }}>
                {formatPercent(posRating.pct, 0)}
              </span>{' '}
              ({posRating.position})
            </Fact>
          )}
          <span className="fact">
            <span className="lab">{t('tessary.facts.nat')}</span>{' '}
            <NationFlag nationId={p.nation_id} nation={nationName} size={16} />{' '}
            {p.nation_id !== null ? (
              <button type="button" className="link" onClick={() => onOpenNation(p.nation_id!)}>
                {nationName}
              </button>
            ) : (
              <b>{nationName}</b>
            )}
            {text(p.nation_code3) && (
              <span className="faint" title={t('tessary.facts.nationCode')}>
                {' '}
                {text(p.nation_code3)}
              </span>
            )}
            {caps > 0 && (
              <> {t('tessary.facts.caps', { caps, goals, hasGoals: goals > 0 ? 'true' : 'false' })}</>
            )}
            {caps <= 0 && youthCaps > 0 && (
              <>
                {' '}
                {t('tessary.facts.youthCaps', {
                  caps: youthCaps,
                  goals: youthGoals,
                  hasGoals: youthGoals > 0 ? 'true' : 'false',
                })}
              </>
            )}
          </span>
          {personality && <Fact label={t('tessary.facts.personality')}>{gameTerm(personality)}</Fact>}
        </div>
      </div>

      <div className="factgrp">
        <div className="factgrp-k">{t('tessary.facts.club')}</div>
        <div className="factgrp-v">
          <span className="fact">
            <span className="lab">{t('tessary.facts.club')}</span>{' '}
            {p.club_id !== null ? (
              <button
                type="button"
                className="link"
                onClick={() => onOpenClub(p.club_id!, p.club_name ?? '')}
              >
                {clubDisplayTerm(p.club_display)}
              </button>
            ) : (
              <b>{clubDisplayTerm(p.club_display)}</b>
            )}
          </span>
          {p.contract_type === 'Loan' && text(p.parent_club_name) && (
            <span className="fact">
              <span className="lab">{t('tessary.facts.onLoanFrom')}</span>{' '}
              {finiteNumber(p.parent_club_id) !== null ? (
                <button
                  type="button"
                  className="link"
                  onClick={() => onOpenClub(finiteNumber(p.parent_club_id)!, text(p.parent_club_name)!)}
                >
                  {text(p.parent_club_name)}
                </button>
              ) : (
                <b>{text(p.parent_club_name)}</b>
              )}
            </span>
          )}
          {contract && <Fact label={t('tessary.facts.contract')}>{contract}</Fact>}
          {joiningId !== null && (
            <Fact label={t('tessary.facts.joining')}>
              {text(p.future_transfer_club_name) ?? t('tessary.facts.aClub')}
              {joiningDate && ` ${t('tessary.facts.on')} ${joiningDate}`}
            </Fact>
          )}
          {(status || previous || promised) && (
            <Fact label={t('tessary.facts.squadStatus')}>
              {status}
              {previous && ` · ${t('tessary.facts.was')} ${previous}`}
              {promised &&
                ` · ${t('tessary.facts.promised')} ${promised}${
                  promiseYear !== null ? ` ${t('tessary.facts.fromYear', { year: promiseYear })}` : ''
                }`}
            </Fact>
          )}
          {signed && <Fact label={t('tessary.facts.signed')}>{signed}</Fact>}
        </div>
      </div>

      {moneyKnown && (
        <div className="factgrp">
          <div className="factgrp-k">{t('tessary.facts.money')}</div>
          <div className="factgrp-v">
            {MONEY_FACTS.map(([key, label]) =>
              finiteNumber(p[key]) === null ? null : (
                <Fact key={key} label={t(`tessary.facts.${label}`)}>
                  <span className="tabular">{formatMoney(finiteNumber(p[key]))}</span>
                </Fact>
              ),
            )}
            {finiteNumber(p.sell_on_pct) !== null && (
              <Fact label={t('tessary.facts.sellOn')}>{finiteNumber(p.sell_on_pct)}%</Fact>
            )}
          </div>
        </div>
      )}

      <div className="factgrp">
        <div className="factgrp-k">{t('tessary.facts.rightNow')}</div>
        <div className="factgrp-v">
          {p.set_for_release === true && <span className="tag">{t('tessary.facts.setForRelease')}</span>}
          {p.unavailable_for_loan === true && (
            <span className="tag">{t('tessary.facts.unavailableForLoan')}</span>
          )}
          <span className="fact">
            <span className="lab">{t('tessary.facts.fitness')}</span> <b style={{ color: heart }}>♥</b>
            {condition !== null && <span className="faint"> {condition}%</span>}
          </span>
          {mood && (
            <span className="fact">
              <span className="lab">{t('tessary.facts.mood')}</span>{' '}
              <b className={`happy-${mood}`}>{t(`tessary.facts.moods.${mood}`)}</b>
              {ptUnhappy && <span className="faint"> · {t('tessary.facts.ptUnhappy')}</span>}
            </span>
          )}
          {morale && (
            <span className="fact">
              <span className="lab">{t('tessary.facts.morale')}</span>{' '}
              <b className={morale.cls}>{gameTerm(morale.text)}</b>
            </span>
          )}
          {offers && <Fact label={t('tessary.facts.offers')}>{gameTerm(offers)}</Fact>}
          {lens === 'scout' && (
            <span className="mono" style={{ color: '#7aa2ff' }}>
              {t('tessary.facts.scouted', { pct: scoutingPct(p) })}
            </span>
          )}
        </div>
      </div>

      <div className="factrow" data-testid="facts-homegrown">
        <span className="lab">{t('tessary.facts.homegrown')}</span>{' '}
        {p.homegrown.length === 0 ? (
          <span className="faint" style={{ fontSize: 11 }}>
            {p.homegrown_any_data ? t('tessary.facts.noHomegrown') : t('tessary.facts.rereadHomegrown')}
          </span>
        ) : (
          p.homegrown.map((entry, i) => {
            const window = homegrownWindowText(entry.hgty, tr);
            return (
              <span key={i} className="tag fair" {...(window ? { title: window } : {})}>
                {homegrownPlace(entry, tr)}
                {window && ` · ${window}`}
              </span>
            );
          })
        )}
      </div>

      {eligible.length > 0 && (
        <div className="factrow" data-testid="facts-eligible">
          <span className="lab">{t('tessary.facts.eligible')}</span>{' '}
          {eligible.map((entry) => {
            const name = withoutThe(entry.nation_name ?? '') || `#${entry.nation_id}`;
            const label = eligibilityLabel(entry, tr);
            const shown =
              entry.verify_in_game && entry.verdict !== 'EligibleNow'
                ? t('tessary.facts.elig.verify', { label })
                : label;
            return (
              <span
                key={entry.nation_id}
                className={`tag ${entry.verdict === 'EligibleNow' ? 'bargain' : 'fair'}`}
              >
                <NationFlag nationId={entry.nation_id} nation={name} size={13} /> {name} · {shown}
              </span>
            );
          })}
        </div>
      )}
    </div>
  );
}

/** The considered-position choice of an own player: where the squad tools file him. */
export function ConsideredPosition({
  profile,
  value,
  onChange,
}: {
  profile: PlayerProfile;
  value: string;
  onChange: (position: string) => void;
}) {
  const { t } = useTranslation();
  const best = profile.best_position_short ? positionTerm(profile.best_position_short) : '—';
  return (
    <span className="considered" title={t('tessary.considered.title')}>
      <label>
        <span className="lab">{t('tessary.considered.label')}</span>{' '}
        <select value={value} onChange={(event) => onChange(event.target.value)}>
          <option value="">{t('tessary.considered.fmPick', { pos: best })}</option>
          {PITCH_POSITION_ORDER.map((pos) => (
            <option key={pos} value={pos}>
              {positionTerm(pos)}
            </option>
          ))}
        </select>
      </label>
      {value !== '' && (
        <span className="faint"> {t('tessary.considered.yours', { pos: positionTerm(value) })}</span>
      )}
    </span>
  );
}
