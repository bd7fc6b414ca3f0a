import { useEffect, useMemo, useState, type ReactNode } from 'react';
import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { abilityBand, bandColour, type Band } from '../money/bands';
import { formatMoneyFull, formatWage } from '../money/money';
import { WhoIsMoving } from '../profile';
import type { PlayerListRow } from '../data/playerTypes';
import { editionState } from '../roles';
import { reachFilterFields } from '../saves/managedReach';
import { maskUnscoutedRows } from '../scout/maskRows';
import { COARSE_POSITIONS, PITCH_CELLS, isPitchCell } from '../shared/pitch';
import { appStore, useAppStore, type Lens } from '../store';
import { ClubCrestMark } from '../team/ClubCard';
import { trainingRungOf } from '../team/clubFinder';
import { readDepthWants } from '../planning/depth';
import { readSaveFormation } from '../planning/storage';
import { positionLabel, searchSlotOf } from './positionRows';
import {
  useAnalysisInputs,
  type ClubProfile,
  type DivisionComparison,
  type DivisionMetricKey,
} from './analysisData';
import {
  importedCells,
  measuredFromCells,
  readAnalysisShape,
  writeAnalysisShape,
  type AnalysisShape,
  type CellLookup,
} from './analysisShape';
import { RecruitmentPanel } from './RecruitmentPanel';
import {
  ageProfile,
  biggestGaps,
  candidateActions,
  coachingAreas,
  divisionPlace,
  divisionThird,
  genericPositions,
  headcount,
  isValidValue,
  positionDepth,
  rankNeeds,
  selectActions,
  splitSquad,
  standouts,
  successorCandidates,
  weeklyWage,
  weeklyWageBill,
  type Action,
  type AreaRating,
  type CoachingArea,
  type CoachingSummary,
  type RankedNeed,
} from './squadAnalysis';
import { formatCount } from '../i18n/format';
import { formatDecimal } from '../i18n/format';

type Tab = 'dashboard' | 'squad' | 'staff' | 'recruitment';
const TABS: readonly Tab[] = ['dashboard', 'squad', 'staff', 'recruitment'];

const cellLookup: CellLookup = (cell) => (isPitchCell(cell) ? PITCH_CELLS[cell] : null);

const BAND_WORD: Record<Band, string> = {
  exc: 'analysis.band.exc',
  good: 'analysis.band.good',
  avg: 'analysis.band.avg',
  low: 'analysis.band.low',
};

const AREA_LABEL: Record<CoachingArea, string> = {
  coach_attacking: 'analysis.area.attacking',
  coach_defending: 'analysis.area.defending',
  coach_fitness: 'analysis.area.fitness',
  coach_goalkeeping: 'analysis.area.goalkeeping',
  coach_possession: 'analysis.area.possession',
  coach_set_pieces: 'analysis.area.setPieces',
  coach_tactical: 'analysis.area.tactical',
  coach_technical: 'analysis.area.technical',
  coach_working_with_youngsters: 'analysis.area.youngsters',
};

const playerName = (p: { uid: number; common_name?: string | null }) => p.common_name || `#${p.uid}`;

/** Opens the player search at a position, exact, within the managed club's transfer reach. */
export function openSearchAt(pos: string) {
  const state = appStore.getState();
  state.navigate({ view: 'player', uid: null });
  state.applyFilterPatch({
    slots: [searchSlotOf(pos)],
    position_exact: true,
    ...reachFilterFields(state.managedReach, 'transfer'),
  });
}

const openPlayer = (uid: number) => appStore.getState().select(uid);

function useRung() {
  const { t } = useTranslation();
  return (value: number) => t(`team.profile.fac.${trainingRungOf(value)}`);
}

function Place({
  metric,
  higher,
}: {
  metric: DivisionComparison[DivisionMetricKey] | undefined;
  higher: boolean;
}) {
  const { t } = useTranslation();
  const place = divisionPlace(metric, higher);
  if (!place || !metric) return null;
  return (
    <span className="an-rank" title={t('analysis.club.median', { median: Math.round(metric.median) })}>
      {t(higher ? 'analysis.club.placeBest' : 'analysis.club.placeYoungest', {
        n: place.place,
        of: place.of,
      })}
    </span>
  );
}

function Panel({
  title,
  sub,
  children,
  className,
}: {
  title: string;
  sub?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section className={`panel an-panel ${className ?? ''}`}>
      <header className="panel-head">
        <h3>{title}</h3>
        {sub && <span className="sub">{sub}</span>}
      </header>
      {children}
    </section>
  );
}

// ---- Dashboard ----

function actionHeadline(action: Action, t: TFunction): string {
  const pos = action.need ? positionLabel(action.need.pos) : '';
  const name = action.player ? playerName(action.player) : '';
  switch (action.kind) {
    case 'sign':
      if (action.reason === 'cover') return t('analysis.action.signNatural', { pos });
      if (action.reason === 'quality') return t('analysis.action.signUpgrade', { pos });
      return t('analysis.action.sign', { pos });
    case 'renew':
      return t('analysis.action.renew', { name });
    case 'cover':
      return t('analysis.action.cover', { pos });
    case 'successor':
      return t('analysis.action.successor', { name });
    case 'morale':
      return t('analysis.action.morale', { name });
    case 'coaching':
      return t('analysis.action.coaching', { area: action.area ? t(AREA_LABEL[action.area.area]) : '' });
  }
}

function actionEvidence(action: Action, t: TFunction): string {
  const need = action.need;
  switch (action.kind) {
    case 'sign':
    case 'cover':
      return t('analysis.action.evidenceDepth', {
        count: need?.count ?? 0,
        target: need?.target ?? 0,
        natural: need?.natural ?? 0,
      });
    case 'renew':
      return t('analysis.action.evidenceRenew', { n: action.expiring ?? 0, months: action.months ?? 0 });
    case 'successor':
      return t('analysis.action.evidenceSuccessor', { age: action.player?.age ?? 0 });
    case 'morale':
      return t('analysis.action.evidenceMorale', { n: action.player?.morale ?? 0 });
    case 'coaching':
      return t('analysis.action.evidenceCoaching', { n: action.area?.best ?? 0, gap: action.gap ?? 0 });
  }
}

function ActionsPanel({
  actions,
  qualityChecked,
  onStaff,
}: {
  actions: Action[];
  qualityChecked: boolean;
  onStaff: () => void;
}) {
  const { t } = useTranslation();
  const go = (action: Action) => {
    if ((action.kind === 'sign' || action.kind === 'cover') && action.need) openSearchAt(action.need.pos);
    else if (action.kind === 'coaching') onStaff();
    else if (action.player) openPlayer(action.player.uid);
  };
  return (
    <Panel title={t('analysis.action.title')} sub={t('analysis.action.sub')} className="an-actions">
      {actions.length === 0 ? (
        <div className="an-quiet">
          <b>{t('analysis.action.none')}</b>
          <p>{t(qualityChecked ? 'analysis.action.noneBody' : 'analysis.action.noneBodyFm27')}</p>
          {!qualityChecked && <p className="an-unknown">{t('analysis.action.notKnownChecks')}</p>}
        </div>
      ) : (
        <ol className="an-action-list">
          {actions.map((action, index) => (
            <li key={action.subject}>
              <button type="button" className="an-action" onClick={() => go(action)}>
                <span className="an-num">{String(index + 1).padStart(2, '0')}</span>
                <span className="an-action-body">
                  <b>{actionHeadline(action, t)}</b>
                  <span className="an-evidence">{actionEvidence(action, t)}</span>
                  <span className="an-based">{t(`analysis.action.based.${action.kind}`)}</span>
                  <span className="an-unknown">{t(`analysis.action.unknown.${action.kind}`)}</span>
                </span>
                <span className="an-score">{formatDecimal(action.score, 2)}</span>
              </button>
            </li>
          ))}
        </ol>
      )}
    </Panel>
  );
}

function AbilityFigure({ ca, abilityShown }: { ca: number | null; abilityShown: boolean }) {
  const { t } = useTranslation();
  if (ca === null) return <span>—</span>;
  const band = abilityBand(ca);
  return <b style={{ color: bandColour(band) }}>{abilityShown ? Math.round(ca) : t(BAND_WORD[band])}</b>;
}

function GapsPanel({
  ranked,
  measured,
  qualityChecked,
  abilityShown,
}: {
  ranked: RankedNeed[];
  measured: boolean;
  qualityChecked: boolean;
  abilityShown: boolean;
}) {
  const { t } = useTranslation();
  const gaps = biggestGaps(ranked);
  const list = ranked.map((row) => positionLabel(row.pos)).join(', ');
  return (
    <Panel title={t('analysis.gaps.title')} className="an-gaps">
      {gaps.length === 0 ? (
        <p className="empty">
          {!measured
            ? t('analysis.gaps.nothingMeasured')
            : t(qualityChecked ? 'analysis.gaps.allClear' : 'analysis.gaps.allClearFm27', { list })}
        </p>
      ) : (
        <ul className="an-gap-list">
          {gaps.map((row) => (
            <li key={row.pos}>
              <button type="button" className="an-gap" onClick={() => openSearchAt(row.pos)}>
                <span className="an-pos">
                  {positionLabel(row.pos)}
                  {row.slots > 1 && <small> {t('analysis.gaps.slots', { n: row.slots })}</small>}
                </span>
                <span className="an-reason">{t(`analysis.reason.${row.reason}`)}</span>
                <span className="an-meta">
                  {t('analysis.gaps.naturalOf', { natural: row.natural, n: row.target })} ·{' '}
                  {t('analysis.gaps.cover', { n: row.count })}
                </span>
                <span className="an-best">
                  {row.count === 0 ? (
                    t('analysis.gaps.noCover')
                  ) : (
                    <AbilityFigure ca={row.bestCa} abilityShown={abilityShown} />
                  )}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}

function StandoutsPanel({
  picks,
  abilityShown,
}: {
  picks: ReturnType<typeof standouts>;
  abilityShown: boolean;
}) {
  const { t } = useTranslation();
  const rows: { label: string; uid: number; name: string; value: ReactNode }[] = [];
  if (picks.bestCurrent)
    rows.push({
      label: t('analysis.standouts.current'),
      uid: picks.bestCurrent.uid,
      name: playerName(picks.bestCurrent),
      value: <AbilityFigure ca={picks.bestCurrent.ca ?? null} abilityShown={abilityShown} />,
    });
  if (picks.bestProspect)
    rows.push({
      label: t('analysis.standouts.prospect'),
      uid: picks.bestProspect.uid,
      name: playerName(picks.bestProspect),
      value: abilityShown ? t('analysis.standouts.pa', { n: picks.bestProspect.pa }) : '',
    });
  if (picks.priorityContract)
    rows.push({
      label: t('analysis.standouts.contract'),
      uid: picks.priorityContract.player.uid,
      name: playerName(picks.priorityContract.player),
      value: t('analysis.months', { n: picks.priorityContract.months }),
    });
  return (
    <Panel title={t('analysis.standouts.title')} sub={t('analysis.standouts.picks', { n: rows.length })}>
      {rows.length === 0 ? (
        <p className="empty">{t('analysis.standouts.none')}</p>
      ) : (
        <ul className="an-standouts">
          {rows.map((row) => (
            <li key={row.label}>
              <span className="lab">{row.label}</span>
              <button type="button" className="linkish" onClick={() => openPlayer(row.uid)}>
                {row.name}
              </button>
              <span className="an-val">{row.value}</span>
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}

function Fact({ label, value, extra }: { label: string; value: ReactNode; extra?: ReactNode }) {
  return (
    <div className="an-fact">
      <span className="lab">{label}</span>
      <b>{value}</b>
      {extra && <span className="an-extra">{extra}</span>}
    </div>
  );
}

function ClubSection({
  division,
  profile,
  split,
  allPlayers,
  clubId,
  clubName,
}: {
  division: DivisionComparison | null;
  profile: ClubProfile | null;
  split: ReturnType<typeof splitSquad<PlayerListRow>>;
  allPlayers: readonly PlayerListRow[];
  clubId: number;
  clubName: string;
}) {
  const { t, i18n } = useTranslation();
  const rung = useRung();
  const num = (n: number) => formatCount(n, i18n.language);
  const valued = split.firstTeam.filter((p) => isValidValue(p.value_native));
  const squadValue = valued.reduce((sum, p) => sum + (p.value_native as number), 0);
  const wageBill = weeklyWageBill(split.firstTeam);
  let topEarner: PlayerListRow | null = null;
  let dearest: PlayerListRow | null = null;
  for (const p of split.firstTeam) {
    const wage = weeklyWage(p);
    if (wage !== null && wage > 0 && (!topEarner || wage > (weeklyWage(topEarner) ?? 0))) topEarner = p;
    if (isValidValue(p.value_native) && (!dearest || p.value_native > (dearest.value_native as number)))
      dearest = p;
  }
  const ages = ageProfile(split.firstTeam);
  const allAges = ageProfile(allPlayers);
  const capacity = profile?.stadium_capacity ?? 0;
  const holders = profile?.season_ticket_holders ?? null;
  const morale = profile?.club_morale ?? null;
  const ageThird = divisionThird(division?.age);
  const facilities: { key: DivisionMetricKey | null; label: string; value: number | null }[] = [
    { key: 'training', label: t('analysis.club.training'), value: profile?.training_facilities ?? null },
    {
      key: 'youth_facilities',
      label: t('analysis.club.youthFacilities'),
      value: profile?.youth_facilities ?? null,
    },
    {
      key: 'youth_coaching',
      label: t('analysis.club.youthCoaching'),
      value: profile?.youth_coaching ?? null,
    },
    {
      key: 'youth_recruitment',
      label: t('analysis.club.youthRecruitment'),
      value: profile?.youth_recruitment ?? null,
    },
    { key: null, label: t('analysis.club.youthImportance'), value: profile?.youth_importance ?? null },
  ];
  const counts = [
    { key: 'first', n: split.firstTeam.length },
    { key: 'other', n: split.otherSides.length },
    { key: 'loan', n: split.onLoan.length },
  ].filter((c) => c.n > 0);
  const total = allPlayers.length;
  return (
    <Panel title={t('analysis.club.title')} sub={t('analysis.club.sub')} className="an-club">
      <div className="an-club-grid">
        <div className="an-block">
          <h4>{t('analysis.club.standing')}</h4>
          <Fact
            label={t('analysis.club.division')}
            value={division?.league_name ?? '—'}
            extra={division && division.clubs > 0 ? t('analysis.club.clubs', { n: division.clubs }) : null}
          />
          {profile?.stadium_name && (
            <Fact
              label={t('analysis.club.stadium')}
              value={profile.stadium_name}
              extra={capacity > 0 ? num(capacity) : null}
            />
          )}
          {holders !== null && holders > 0 && (
            <Fact
              label={t('analysis.club.seasonTickets')}
              value={num(holders)}
              extra={
                capacity > 0
                  ? t('analysis.club.ofSeats', { n: Math.round((holders / capacity) * 100) })
                  : null
              }
            />
          )}
          {profile?.year_founded ? (
            <Fact label={t('analysis.club.founded')} value={profile.year_founded} />
          ) : null}
          {profile?.reputation !== null && profile?.reputation !== undefined && (
            <Fact
              label={t('analysis.club.reputation')}
              value={num(profile.reputation)}
              extra={t('analysis.club.ofMax', { max: num(10000) })}
            />
          )}
          <Fact
            label={t('analysis.club.morale')}
            value={morale !== null && morale >= 1 && morale <= 20 ? rung(morale) : t('analysis.club.notSet')}
          />
          <p className="cbnote">{t('analysis.club.ownershipNote')}</p>
        </div>
        <div className="an-block">
          <h4>
            {t('analysis.club.money')} <small>{t('analysis.club.moneySub')}</small>
          </h4>
          <Fact
            label={t('analysis.club.squadValue')}
            value={formatMoneyFull(squadValue)}
            extra={
              <>
                {t('analysis.club.acrossValued', { n: valued.length })}{' '}
                <Place metric={division?.squad_value} higher />
              </>
            }
          />
          {wageBill > 0 && (
            <Fact
              label={t('analysis.club.wageBill')}
              value={formatMoneyFull(wageBill)}
              extra={
                <>
                  {t('analysis.club.perWeek')} <Place metric={division?.wage_total} higher />
                </>
              }
            />
          )}
          {(profile?.wage_budget ?? 0) > 0 && (
            <Fact
              label={t('analysis.club.wageBudget')}
              value={formatMoneyFull(profile!.wage_budget)}
              extra={
                wageBill > 0
                  ? t(
                      wageBill > profile!.wage_budget!
                        ? 'analysis.club.overBudget'
                        : 'analysis.club.withinBudget',
                    )
                  : t('analysis.club.perWeek')
              }
            />
          )}
          {topEarner && (
            <Fact
              label={t('analysis.club.topEarner')}
              value={formatMoneyFull(weeklyWage(topEarner))}
              extra={playerName(topEarner)}
            />
          )}
          {dearest && (
            <Fact
              label={t('analysis.club.dearest')}
              value={formatMoneyFull(dearest.value_native)}
              extra={playerName(dearest)}
            />
          )}
          {profile?.transfer_budget !== null &&
            profile?.transfer_budget !== undefined &&
            profile.transfer_budget !== 0 && (
              <Fact
                label={t('analysis.club.transferBudget')}
                value={formatMoneyFull(profile.transfer_budget)}
              />
            )}
        </div>
        <div className="an-block">
          <h4>
            {t('analysis.club.facilities')} <small>{t('analysis.club.facilitiesSub')}</small>
          </h4>
          {!profile ? (
            <p className="empty">{t('analysis.club.notRead')}</p>
          ) : (
            <>
              {facilities
                .filter((f) => f.value !== null)
                .map((f) => (
                  <Fact
                    key={f.label}
                    label={f.label}
                    value={`${rung(f.value as number)} · ${f.value}`}
                    extra={f.key ? <Place metric={division?.[f.key]} higher /> : null}
                  />
                ))}
              {profile.corporate_facilities !== null && (
                <Fact
                  label={t('analysis.club.corporate')}
                  value={`${profile.corporate_facilities}`}
                  extra={<Place metric={division?.corporate} higher />}
                />
              )}
            </>
          )}
        </div>
        <div className="an-block">
          <h4>
            {t('analysis.club.books')} <small>{t('analysis.club.total', { n: total })}</small>
          </h4>
          <div className="an-bar" role="img">
            {counts.map((c) => (
              <span key={c.key} className={`an-bar-${c.key}`} style={{ flexGrow: c.n }} />
            ))}
          </div>
          <ul className="an-key">
            {counts.map((c) => (
              <li key={c.key}>
                <span className={`an-dot an-bar-${c.key}`} /> {t(`analysis.club.count.${c.key}`)} <b>{c.n}</b>
              </li>
            ))}
          </ul>
          <Fact
            label={t('analysis.club.avgAge')}
            value={ages.average === null ? '—' : formatDecimal(ages.average, 1)}
            extra={<Place metric={division?.age} higher={false} />}
          />
          <p className="an-extra">
            {t('analysis.club.ageLine', { n: ages.players, u21: ages.u21, o30: ages.o30 })}
          </p>
          {split.otherSides.length + split.onLoan.length > 0 && allAges.average !== null && (
            <Fact
              label={t('analysis.club.allSides')}
              value={formatDecimal(allAges.average, 1)}
              extra={t('analysis.club.academyNote')}
            />
          )}
          {ageThird && <p className="cbnote">{t(`analysis.club.ageThird.${ageThird}`)}</p>}
          <button
            type="button"
            className="btn"
            onClick={() =>
              appStore.getState().navigate({ view: 'team', team: { id: clubId, name: clubName }, uid: null })
            }
          >
            {t('analysis.club.file')}
          </button>
        </div>
      </div>
    </Panel>
  );
}

// ---- Squad tab ----

function SquadSnapshot({
  rows,
  lens,
  abilityShown,
}: {
  rows: RankedNeed[];
  lens: Lens;
  abilityShown: boolean;
}) {
  const { t } = useTranslation();
  const ordered = [...rows].sort((a, b) => b.count - a.count);
  return (
    <Panel title={t('analysis.squad.snapshot')}>
      <table className="an-table">
        <tbody>
          {ordered.map((row) => (
            <tr key={row.pos}>
              <th>{positionLabel(row.pos)}</th>
              <td>
                {t('analysis.gaps.naturalOf', { natural: row.natural, n: row.target })}
                <span className="an-meter">
                  <span
                    style={{ width: `${Math.min(100, (row.natural / Math.max(1, row.target)) * 100)}%` }}
                  />
                </span>
              </td>
              <td>{t('analysis.gaps.cover', { n: row.count })}</td>
              {lens !== 'moneyball' && (
                <td>
                  <AbilityFigure ca={row.bestCa} abilityShown={abilityShown} />
                  <span className="an-meter">
                    <span style={{ width: `${Math.min(100, ((row.bestCa ?? 0) / 200) * 100)}%` }} />
                  </span>
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
    </Panel>
  );
}

function TopOfSquad({ players, abilityShown }: { players: readonly PlayerListRow[]; abilityShown: boolean }) {
  const { t } = useTranslation();
  const top = [...players]
    .filter((p) => typeof p.ca === 'number')
    .sort((a, b) => (b.ca as number) - (a.ca as number))
    .slice(0, 6);
  return (
    <Panel
      title={t('analysis.squad.top')}
      sub={t('analysis.squad.showing', { n: top.length, total: players.length })}
    >
      <ul className="an-standouts">
        {top.map((p) => (
          <li key={p.uid}>
            <button type="button" className="linkish" onClick={() => openPlayer(p.uid)}>
              {playerName(p)}
            </button>
            <span className="an-meta">{p.best_position_short ?? ''}</span>
            <span className="an-val">
              <AbilityFigure ca={p.ca ?? null} abilityShown={abilityShown} />
            </span>
          </li>
        ))}
      </ul>
    </Panel>
  );
}

// ---- Staff tab ----

function AreaRow({ area, coaching }: { area: AreaRating; coaching: CoachingSummary }) {
  const { t } = useTranslation();
  const rung = useRung();
  const strongest = coaching.strongest;
  return (
    <li className="an-area">
      <span className="lab">{t(AREA_LABEL[area.area])}</span>
      {area.best === null ? (
        <span className="empty">{t('analysis.staff.unrated')}</span>
      ) : (
        <>
          <b>{t('analysis.staff.rating', { word: rung(area.best), n: area.best })}</b>
          <span className="an-meter">
            <span style={{ width: `${(area.best / 20) * 100}%` }} />
          </span>
          {area.holder && (
            <span className="an-extra">{t('analysis.staff.yourBest', { name: area.holder.name ?? '' })}</span>
          )}
          {strongest && strongest.area !== area.area && strongest.best !== null && (
            <span className="an-extra">
              {t('analysis.staff.strongest', { area: t(AREA_LABEL[strongest.area]), n: strongest.best })}
            </span>
          )}
        </>
      )}
    </li>
  );
}

function HeadcountPanel({
  staff,
  division,
}: {
  staff: readonly { uid: number; job?: number | null }[];
  division: DivisionComparison | null;
}) {
  const { t } = useTranslation();
  const count = headcount(staff);
  const metric = division?.staff_count ?? null;
  const place = divisionPlace(metric, true);
  const third = divisionThird(metric);
  return (
    <Panel title={t('analysis.headcount.title')}>
      <div className="an-fact">
        <span className="lab">{t('analysis.headcount.total')}</span>
        <b>{count.total}</b>
        <span className="an-extra">
          {place && metric
            ? `${t('analysis.headcount.median', { n: Math.round(metric.median) })} · ${t('analysis.club.placeBest', { n: place.place, of: place.of })}`
            : t('analysis.headcount.noDivision')}
        </span>
      </div>
      <ul className="an-key">
        {(['coaches', 'otherRoles', 'noAppointment', 'unidentified'] as const).map((key) => (
          <li key={key}>
            {t(`analysis.headcount.${key}`)} <b>{count[key]}</b>
          </li>
        ))}
      </ul>
      <p className="cbnote">
        {third ? t(`analysis.headcount.third.${third}`) : t('analysis.headcount.noTarget')}
      </p>
    </Panel>
  );
}

// ---- The view ----

export function AnalysisView({ lens }: { lens: Lens }) {
  const { t } = useTranslation();
  const scope = useAppStore((s) => s.scope);
  const readStatus = useAppStore((s) => s.readStatus);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const clubId = scope?.managed_club_id ?? null;
  const clubName = scope?.managed_club_name ?? '';
  const saveId = readStatus?.save_id ?? null;
  const gameDate = readStatus?.game_date_packed ?? null;
  const inputs = useAnalysisInputs(clubId, readStatus?.last_read_at ?? null, saveId);
  const [tab, setTab] = useState<Tab>('dashboard');
  const [shape, setShape] = useState<AnalysisShape>(() => readAnalysisShape(saveId));
  useEffect(() => setShape(readAnalysisShape(saveId)), [saveId]);
  const abilityShown = lens === 'full' && !hideAbility;
  const qualityChecked = editionState().catalogueUsable;

  const players = useMemo(() => {
    const all = (inputs.squads?.groups ?? []).flatMap((g) => g.players);
    const seen = new Set<number>();
    const unique = all.filter((p) => (seen.has(p.uid) ? false : (seen.add(p.uid), true)));
    const masked = maskUnscoutedRows(unique, lens, true) as PlayerListRow[];
    return lens === 'moneyball' ? masked.map((p) => ({ ...p, ca: null, pa: null })) : masked;
  }, [inputs.squads, lens]);
  const split = useMemo(() => splitSquad(players, clubId ?? -1), [players, clubId]);

  const measured = useMemo(() => {
    let cells: string[] = [];
    if (shape.kind === 'club' && saveId !== null) cells = readSaveFormation(saveId).ipCells;
    else if (shape.kind === 'imported')
      cells = importedCells(
        inputs.tactics.find((tc) => tc.name === shape.name),
        cellLookup,
      );
    const positions =
      shape.kind !== 'generic' && cells.length > 0
        ? measuredFromCells(cells, cellLookup, COARSE_POSITIONS)
        : genericPositions(split.firstTeam, COARSE_POSITIONS);
    return positions;
  }, [shape, saveId, inputs.tactics, split.firstTeam]);
  const wants = useMemo<Record<string, number>>(
    () => (saveId === null ? {} : readDepthWants(saveId)),
    [saveId],
  );
  const rows = useMemo(
    () => positionDepth(split.firstTeam, measured, wants),
    [split.firstTeam, measured, wants],
  );
  const ranked = useMemo(() => rankNeeds(rows, qualityChecked), [rows, qualityChecked]);
  const coaching = useMemo(() => coachingAreas(inputs.staff ?? []), [inputs.staff]);
  const actions = useMemo(
    () =>
      selectActions(
        candidateActions({
          ranked,
          firstTeam: split.firstTeam,
          gameDatePacked: gameDate,
          coaching,
          staffCount: inputs.staff?.length ?? 0,
          qualityChecked,
        }),
      ),
    [ranked, split.firstTeam, gameDate, coaching, inputs.staff, qualityChecked],
  );
  const picks = useMemo(() => standouts(split.firstTeam, gameDate), [split.firstTeam, gameDate]);
  const successors = useMemo(() => successorCandidates(ranked, split.firstTeam), [ranked, split.firstTeam]);

  if (clubId === null) return <div className="an-view empty-state">{t('analysis.noClub')}</div>;
  if (players.length === 0)
    return (
      <div className="an-view empty-state">
        {inputs.loading && !inputs.squads ? t('analysis.loading') : t('analysis.noPlayers')}
      </div>
    );

  const chooseShape = (value: string) => {
    const next: AnalysisShape =
      value === 'club' || value === 'generic'
        ? { kind: value, name: null }
        : { kind: 'imported', name: value.slice(9) };
    setShape(next);
    writeAnalysisShape(saveId, next);
  };
  const shapeValue = shape.kind === 'imported' ? `imported:${shape.name}` : shape.kind;
  const year = gameDate ? Math.floor(gameDate / 131072) : null;
  const valued = split.firstTeam.filter((p) => isValidValue(p.value_native));
  const known = split.firstTeam.map((p) => p.ca).filter((ca): ca is number => typeof ca === 'number');
  const avgCa = known.length ? known.reduce((a, b) => a + b, 0) / known.length : null;
  const ages = ageProfile(split.firstTeam);
  const staff = inputs.staff ?? [];
  const profile = inputs.squads?.profile ?? null;
  const rung = (v: number) => t(`team.profile.fac.${trainingRungOf(v)}`);

  return (
    <div className="an-view">
      <header className="an-head">
        <ClubCrestMark id={clubId} name={clubName} size={40} />
        <div className="an-title">
          <h2>{clubName}</h2>
          <span className="sub">
            {year !== null && t('analysis.season', { year })} ·{' '}
            {t('analysis.players', { n: split.firstTeam.length })}
          </span>
        </div>
        <label className="an-shape">
          <span>{t('analysis.shape.label')}</span>
          <select value={shapeValue} onChange={(e) => chooseShape(e.target.value)}>
            <option value="club">{t('analysis.shape.club')}</option>
            {inputs.tactics.map((tc) => (
              <option key={tc.name} value={`imported:${tc.name}`}>
                {tc.name}
              </option>
            ))}
            <option value="generic">{t('analysis.shape.generic')}</option>
          </select>
        </label>
      </header>
      <div className="an-tiles">
        <Fact label={t('analysis.tile.wageBill')} value={formatWage(weeklyWageBill(split.firstTeam), 'pw')} />
        <Fact
          label={t('analysis.tile.squadValue')}
          value={formatMoneyFull(valued.reduce((s, p) => s + (p.value_native as number), 0))}
        />
        <Fact
          label={t('analysis.tile.avgCa')}
          value={
            lens === 'moneyball' || avgCa === null ? (
              t('analysis.tile.withheld')
            ) : (
              <AbilityFigure ca={avgCa} abilityShown={abilityShown} />
            )
          }
        />
        <Fact
          label={t('analysis.tile.avgAge')}
          value={ages.average === null ? '—' : formatDecimal(ages.average, 1)}
        />
        <Fact
          label={t('analysis.tile.beyond')}
          value={t('analysis.tile.otherSides', { n: split.otherSides.length })}
          extra={t('analysis.tile.onLoan', { n: split.onLoan.length })}
        />
      </div>
      <nav className="an-tabs" role="tablist">
        {TABS.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            className={tab === id ? 'on' : ''}
            onClick={() => setTab(id)}
          >
            {t(`analysis.tab.${id}`)}
          </button>
        ))}
      </nav>
      {tab === 'dashboard' && (
        <div className="an-grid">
          <ActionsPanel actions={actions} qualityChecked={qualityChecked} onStaff={() => setTab('staff')} />
          <GapsPanel
            ranked={ranked}
            measured={rows.length > 0}
            qualityChecked={qualityChecked}
            abilityShown={abilityShown}
          />
          <StandoutsPanel picks={picks} abilityShown={abilityShown} />
          <ClubSection
            division={inputs.division}
            profile={profile}
            split={split}
            allPlayers={players}
            clubId={clubId}
            clubName={clubName}
          />
        </div>
      )}
      {tab === 'squad' && (
        <div className="an-grid">
          <SquadSnapshot rows={ranked} lens={lens} abilityShown={abilityShown} />
          <TopOfSquad players={players} abilityShown={abilityShown} />
          <WhoIsMoving
            squad={split.firstTeam.map((p) => ({
              ...p,
              common_name: p.common_name ?? null,
              best_position_short: p.best_position_short ?? null,
            }))}
          />
        </div>
      )}
      {tab === 'staff' && (
        <div className="an-grid">
          <Panel title={t('analysis.staff.academy')}>
            {!profile ? (
              <p className="empty">{t('analysis.club.notRead')}</p>
            ) : (
              <ul className="an-areas">
                {(
                  [
                    ['youthFacilities', profile.youth_facilities],
                    ['youthRecruitment', profile.youth_recruitment],
                    ['training', profile.training_facilities],
                    ['youthCoaching', profile.youth_coaching],
                  ] as const
                )
                  .filter(([, v]) => v !== null)
                  .map(([key, v]) => (
                    <li key={key} className="an-area">
                      <span className="lab">{t(`analysis.club.${key}`)}</span>
                      <b>{t('analysis.staff.rating', { word: rung(v as number), n: v })}</b>
                      <span className="an-meter">
                        <span style={{ width: `${Math.min(100, ((v as number) / 20) * 100)}%` }} />
                      </span>
                    </li>
                  ))}
              </ul>
            )}
          </Panel>
          <HeadcountPanel staff={staff} division={inputs.division} />
          <Panel title={t('analysis.staff.backroom')}>
            <ul className="an-areas">
              {coaching.areas.map((area) => (
                <AreaRow key={area.area} area={area} coaching={coaching} />
              ))}
              <AreaRow area={coaching.youth} coaching={coaching} />
            </ul>
          </Panel>
        </div>
      )}
      {tab === 'recruitment' && (
        <RecruitmentPanel
          ranked={ranked}
          successors={successors}
          firstTeam={split.firstTeam}
          allPlayers={players}
          lens={lens}
          abilityShown={abilityShown}
        />
      )}
    </div>
  );
}
