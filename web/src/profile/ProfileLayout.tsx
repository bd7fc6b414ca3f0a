import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { FacePicture, useFacesEnabled } from '../gfx';
import { clubDisplayTerm, formatPercent, gameTerm, gameTermOrDash } from '../i18n';
import { formatMoney, formatWage } from '../money';
import { BadgeGroup } from '../shared/PlayerMarks';
import { gradeColour } from '../data/statBands';
import type { MoneyballGrading } from '../roles';
import { AddToListPopover as ShortlistPicker } from '../shortlists/AddToListPopover';
import { confirmDialog } from '../shared/ConfirmDialog';
import { appStore, useAppStore, type Lens } from '../store';
import { AttributesPanel } from './AttributesPanel';
import { bandOfAttr, bandOfPct } from './factsTables';
import { ConsideredPosition, FactsBlock } from './FactsBlock';
import {
  compareItem,
  initials,
  text,
  profileName,
  scoutingPct,
  shownPositions,
  type AttributeChange,
  type PlayerProfile,
  type ProfileModel,
  type ProjectedRoleFit,
} from './profileModel';
import {
  readPositionOverrides,
  setPositionOverride,
  setRevealed,
  type ProfileLayout,
} from './profileStorage';
import { FingerprintRadar } from './FingerprintRadar';
import { PersonaPanel, TraitChips } from './PersonaPanel';
import { documentTitle, exportPlayerObject, finishDocument, jsonText, markdownText } from './aiExport';
import { toggleCompared } from './CompareAddBox';
import { ExportDialog } from './ExportDialog';
import { RolePanel } from './RolePanel';
import { SimilarPlayersPanel } from './SimilarPlayersPanel';
import { fitLabel } from './roleFit';
import { ProgressionPanel } from './ProgressionPanel';
import type { PlayerProgression } from './progression';
import { ScoutNotesPanel } from './ScoutNotesPanel';
import { SeasonStatsPanel } from './SeasonStatsPanel';
import { EfficiencyPanel, GradesPanel } from './GradesPanels';
import { VerdictPanel } from './VerdictPanel';
import type { ScatterPoint } from './cohortScatter';
import type { ScoutNote } from './scoutNotes';
import { StaffDrawer } from '../staff/StaffDrawer';
import { editionOfSaveId } from '../shared/edition';
import { WillTheyJoinPanel } from '../verdicts';

/** Buttons that wait for their parts elsewhere: each is one switch, turned on when its part exists. */
export const STAFF_PROFILE_READY = true;

const LENS_COLOUR: Readonly<Record<Lens, string>> = {
  full: 'var(--fmt-color-mode-full, #22C55E)',
  scout: 'var(--fmt-color-mode-scout, #86A8FF)',
  moneyball: 'var(--fmt-color-mode-moneyball, #F5B544)',
};

/** What the profile page is given: the player, the lens, and the ways out to the neighbours, club and nation. */
export interface PlayerProfileViewProps {
  uid: number;
  mode: Lens;
  onNav: (step: -1 | 1) => void;
  hasPrev: boolean;
  hasNext: boolean;
  onOpenClub: (clubId: number, clubName: string) => void;
  onOpenNation: (nationId: number) => void;
}

export interface ProfileLayoutViewProps extends PlayerProfileViewProps {
  next: boolean;
  profile: PlayerProfile;
  model: ProfileModel;
  grading: MoneyballGrading | null;
  valueScore: number | null;
  notes: ScoutNote[];
  onNotesChanged?: () => void;
  /** The cohort scatter of a wide attacker or striker, once graded. */
  scatter?: readonly ScatterPoint[];
  progression: { attrs: AttributeChange[]; gameDatePacked: number | null } | null;
  /** The recorded development as answered; none while it loads or when it failed. */
  history?: PlayerProgression | null;
  activeRole: string | null;
  onActiveRole: (key: string | null) => void;
  layout: ProfileLayout;
  onLayout: (layout: ProfileLayout) => void;
  abilityShown: boolean;
  abilityHidden: boolean;
  saveId: string | null;
  revealed: boolean;
  teammates: { order: readonly number[]; index: number; prev: number | null; next: number | null };
  onFindMore: () => void;
}

function scrollToSection(id: string): void {
  const reduced = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  document.getElementById(id)?.scrollIntoView({ behavior: reduced ? 'auto' : 'smooth', block: 'start' });
}

/** The projection cue of a role percentage: the projected fit with the ability shown, a symbol otherwise. */
function ProjectionCue({
  fit,
  abilityShown,
  abilityHidden,
}: {
  fit: ProjectedRoleFit | undefined;
  abilityShown: boolean;
  abilityHidden: boolean;
}) {
  const { t } = useTranslation();
  if (!fit || abilityHidden) return null;
  const delta = fit.projectedDelta;
  if (abilityShown) {
    return (
      <span className="proj" title={t('tessary.tiles.projTitle')}>
        → {Math.round(fit.projectedPct)}%
        {Math.abs(delta) >= 1 && (
          <span style={{ color: delta >= 0 ? 'var(--band-good)' : 'var(--band-low)' }}>
            {' '}
            {delta >= 0 ? '+' : '−'}
            {Math.abs(Math.round(delta))}
          </span>
        )}
      </span>
    );
  }
  const tier = delta >= 8 ? 'high' : delta >= 3 ? 'rising' : delta <= -2 ? 'declining' : null;
  if (!tier) return null;
  return <span title={t(`mb.cue.${tier}`)}>{tier === 'high' ? '▲▲' : tier === 'rising' ? '▲' : '▼'}</span>;
}

function RevealControl({
  profile,
  saveId,
  revealed,
}: {
  profile: PlayerProfile;
  saveId: string | null;
  revealed: boolean;
}) {
  const { t } = useTranslation();
  if (profile.is_ours || (profile.scout_percentile ?? 0) >= 100) return null;
  const onClick = () => {
    if (revealed) {
      setRevealed(saveId, profile.uid, false);
      return;
    }
    confirmDialog({
      title: t('tessary.reveal.title'),
      message: t('tessary.reveal.message'),
      confirmLabel: t('tessary.reveal.confirm'),
      onConfirm: () => setRevealed(saveId, profile.uid, true),
    });
  };
  return (
    <button type="button" className="link reveal-control" onClick={onClick}>
      {revealed ? t('tessary.reveal.hide') : t('tessary.reveal.show')}
    </button>
  );
}

function Tile({
  label,
  value,
  colour,
  sub,
  title,
  children,
  tone,
}: {
  label: ReactNode;
  value: ReactNode;
  colour?: string | undefined;
  sub?: ReactNode;
  title?: string | undefined;
  children?: ReactNode;
  tone?: string;
}) {
  return (
    <div className="tile" {...(title ? { title } : {})} {...(tone ? { 'data-tone': tone } : {})}>
      <div className="tile-k">{label}</div>
      <div className="tile-v" style={colour ? { color: colour } : undefined}>
        {value}
      </div>
      {sub !== undefined && <div className="tile-sub">{sub}</div>}
      {children}
    </div>
  );
}

function FirstTile(props: ProfileLayoutViewProps) {
  const { t } = useTranslation();
  const { profile, mode, abilityShown, grading } = props;
  if (abilityShown) {
    return (
      <Tile
        label={t('tessary.summary.ability')}
        value={profile.ca ?? '—'}
        colour={profile.ca != null ? `var(--band-${bandOfAttr(profile.ca / 10)})` : undefined}
        sub={profile.pa != null ? t('tessary.tiles.potential', { pa: profile.pa }) : undefined}
      />
    );
  }
  if (mode === 'scout') {
    const pct = scoutingPct(profile);
    const complete = profile.is_ours || (profile.knowledge_level ?? 0) >= 5;
    return (
      <Tile
        label={t('tessary.summary.scouting')}
        value={formatPercent(pct, 0)}
        colour="#7aa2ff"
        sub={t(
          complete
            ? 'tessary.tiles.complete'
            : pct > 0
              ? 'tessary.tiles.progress'
              : 'tessary.tiles.unscouted',
        )}
      >
        <RevealControl profile={profile} saveId={props.saveId} revealed={props.revealed} />
      </Tile>
    );
  }
  const grade = grading?.performance.grade ?? null;
  return (
    <Tile
      label={t('tessary.grades.performance')}
      value={grade ?? '—'}
      colour={gradeColour(grade)}
      sub={grading ? t('tessary.tiles.vsSave') : '…'}
    />
  );
}

function TopRoleTile(props: ProfileLayoutViewProps) {
  const { t } = useTranslation();
  const { model, mode } = props;
  if (mode === 'moneyball')
    return (
      <Tile
        label={t('tessary.summary.topRole')}
        value="—"
        sub={t('tessary.tiles.notInMoneyball')}
        title={t('tessary.tiles.topRoleMoneyball')}
      />
    );
  const line = (phase: 'IP' | 'OOP') => {
    const best = (phase === 'IP' ? model.shownSummary.bestIpRoles : model.shownSummary.bestOopRoles)[0];
    const interval = best ? (model.fitIntervals.get(`${best.roleId}:${best.slot}`) ?? null) : null;
    const pct = best ? (interval ? (interval.lo + interval.hi) / 2 : best.pct) : null;
    const projected = best ? model.phases[phase].find((f) => f.roleId === best.roleId) : undefined;
    return { best, interval, pct, projected };
  };
  const ip = line('IP');
  const oop = line('OOP');
  return (
    <Tile
      label={
        <span title={t('tessary.tiles.inPossession')}>
          {t('tessary.summary.topRole')} · IP {ip.best ? gameTerm(ip.best.name) : '—'}
        </span>
      }
      value={ip.best ? fitLabel(ip.best.pct, ip.interval) : '—'}
      colour={ip.pct !== null ? `var(--band-${bandOfPct(ip.pct)})` : undefined}
      tone={model.fogApplies ? 'fog' : 'band'}
      sub={
        <ProjectionCue
          fit={ip.projected}
          abilityShown={props.abilityShown}
          abilityHidden={props.abilityHidden}
        />
      }
    >
      <div className="tile-oop" title={t('tessary.tiles.outOfPossession')}>
        OOP {oop.best ? gameTerm(oop.best.name) : '—'}{' '}
        <span style={oop.pct !== null ? { color: `var(--band-${bandOfPct(oop.pct)})` } : undefined}>
          {oop.best ? fitLabel(oop.best.pct, oop.interval) : '—'}
        </span>{' '}
        <ProjectionCue
          fit={oop.projected}
          abilityShown={props.abilityShown}
          abilityHidden={props.abilityHidden}
        />
      </div>
    </Tile>
  );
}

function RecommendationTile(props: ProfileLayoutViewProps) {
  const { t } = useTranslation();
  const { grading, mode, model } = props;
  if (mode === 'moneyball')
    return (
      <Tile label={t('tessary.grades.recommendation')} value="—" sub={t('tessary.tiles.attributesOnly')} />
    );
  const rec = grading?.recommendation;
  let sub: string;
  if (!grading || !rec) sub = '…';
  else if (!rec.grade)
    sub = rec.reason === 'no-reference-league' ? t('tessary.tiles.noRefLeague') : reasonText(t, rec.reason);
  else if (rec.score !== null && !model.fogApplies)
    sub = t('tessary.tiles.score', { n: Math.round(rec.score) });
  else if (rec.basis === 'attributes-only') sub = t('tessary.tiles.attrsOnlyBasis');
  else if (!rec.leagueKnown) sub = t('tessary.tiles.leagueNotAdjusted');
  else sub = t('tessary.tiles.forOurLeague');
  return (
    <Tile
      label={t('tessary.grades.recommendation')}
      value={rec?.grade ?? '—'}
      colour={gradeColour(rec?.grade)}
      sub={sub}
    />
  );
}

function reasonText(t: (key: string) => string, reason: string | null): string {
  if (reason === 'no-stats') return t('tessary.reason.noStats');
  if (reason === 'no-derivable-metrics') return t('tessary.reason.noMetrics');
  if (reason === 'insufficient-sample') return t('tessary.reason.smallSample');
  return t('tessary.reason.ungraded');
}

function ValueTile({ profile }: { profile: PlayerProfile }) {
  const { t } = useTranslation();
  return (
    <Tile
      label={t('tessary.tiles.value')}
      value={formatMoney(profile.value_native)}
      sub={profile.wage_native !== null ? formatWage(profile.wage_native) : undefined}
    />
  );
}

/** "Export for AI": opens the export of everything the current lens shows. */
function ExportButton({ onClick }: { onClick: () => void }) {
  const { t } = useTranslation();
  return (
    <button type="button" title={t('tessary.actions.exportTitle')} onClick={onClick}>
      {t('tessary.actions.export')}
    </button>
  );
}

/** The export dialog of the shown player, his document built as the lens shows him. */
function ProfileExport({ props, onClose }: { props: ProfileLayoutViewProps; onClose: () => void }) {
  const { t } = useTranslation();
  const gameDatePacked = useAppStore((s) => s.readStatus?.game_date_packed ?? null);
  const { profile, model, mode } = props;
  const document = finishDocument(
    exportPlayerObject({
      profile,
      lens: mode,
      revealed: props.revealed,
      summary: model.summary,
      shownSummary: model.shownSummary,
      fitIntervals: model.fitIntervals,
      fog: model.fog,
      grading: props.grading,
      valueScore: props.valueScore,
      notes: props.notes,
      gameDatePacked,
    }),
    mode,
    props.abilityHidden,
  );
  const json = jsonText(document);
  return (
    <ExportDialog
      title={t('tessary.export.dialogTitle', { name: profileName(profile), mode })}
      json={json}
      markdown={markdownText(documentTitle(profile, mode), json)}
      onClose={onClose}
    />
  );
}

function LayoutSwitch({ layout, onLayout }: { layout: ProfileLayout; onLayout: (l: ProfileLayout) => void }) {
  const { t } = useTranslation();
  return (
    <span className="seg" role="group" aria-label={t('tessary.layout.group')}>
      {(['A', 'B'] as const).map((choice) => (
        <button
          key={choice}
          type="button"
          aria-pressed={layout === choice}
          className={layout === choice ? 'on' : ''}
          onClick={() => onLayout(choice)}
        >
          {t(choice === 'A' ? 'tessary.layout.columns' : 'tessary.layout.focus')}
        </button>
      ))}
    </span>
  );
}

function ShortlistButton({ uid }: { uid: number }) {
  const { t } = useTranslation();
  const on = useAppStore((s) => s.shortlist.has(uid));
  const lists = useAppStore((s) => s.shortlistColl.lists.length);
  const [picking, setPicking] = useState(false);
  if (lists > 1)
    return (
      <>
        <button
          type="button"
          className={on ? 'accent' : ''}
          title={t('tessary.actions.pickList')}
          onClick={() => setPicking(true)}
        >
          {t(on ? 'tessary.actions.shortlisted' : 'tessary.actions.shortlist')}
        </button>
        {picking && <ShortlistPicker uid={uid} onClose={() => setPicking(false)} />}
      </>
    );
  return (
    <button
      type="button"
      className={on ? 'accent' : ''}
      title={t(on ? 'tessary.actions.onShortlist' : 'tessary.actions.addShortlist')}
      onClick={() => appStore.getState().toggleStar(uid)}
    >
      {t(on ? 'tessary.actions.shortlisted' : 'tessary.actions.shortlist')}
    </button>
  );
}

function TeammateBar({ profile, teammates }: Pick<ProfileLayoutViewProps, 'profile' | 'teammates'>) {
  const { t } = useTranslation();
  const { prev, next, index, order } = teammates;
  if (prev === null && next === null) return null;
  const select = (uid: number | null) => uid !== null && appStore.getState().select(uid);
  return (
    <span className="teammates">
      <button
        type="button"
        title={t('tessary.mates.prevTitle')}
        aria-label={t('tessary.mates.prev')}
        disabled={prev === null}
        onClick={() => select(prev)}
      >
        ‹
      </button>
      <span>
        {clubDisplayTerm(profile.club_display)}
        {index >= 0 && ` · ${index + 1}/${order.length}`}
      </span>
      <button
        type="button"
        title={t('tessary.mates.nextTitle')}
        aria-label={t('tessary.mates.next')}
        disabled={next === null}
        onClick={() => select(next)}
      >
        ›
      </button>
    </span>
  );
}

function PrevNext({ props, count }: { props: ProfileLayoutViewProps; count: ReactNode }) {
  const { t } = useTranslation();
  if (!props.hasPrev && !props.hasNext) return null;
  return (
    <span className="prevnext">
      <button
        type="button"
        aria-label={t('tessary.nav.prev')}
        disabled={!props.hasPrev}
        style={props.hasPrev ? undefined : { opacity: 0.4 }}
        onClick={() => props.onNav(-1)}
      >
        ‹
      </button>
      {count}
      <button
        type="button"
        aria-label={t('tessary.nav.next')}
        disabled={!props.hasNext}
        style={props.hasNext ? undefined : { opacity: 0.4 }}
        onClick={() => props.onNav(1)}
      >
        ›
      </button>
    </span>
  );
}

function useConsidered(saveId: string | null, uid: number): [string, (pos: string) => void] {
  const [value, setValue] = useState(() => readPositionOverrides(saveId)[String(uid)] ?? '');
  useEffect(() => setValue(readPositionOverrides(saveId)[String(uid)] ?? ''), [saveId, uid]);
  return [
    value,
    (pos: string) => {
      setPositionOverride(saveId, uid, pos);
      setValue(pos);
    },
  ];
}

function NameRow(props: ProfileLayoutViewProps & { classic: boolean }) {
  const [staffOpen, setStaffOpen] = useState(false);
  const { t } = useTranslation();
  const { profile } = props;
  const [considered, setConsidered] = useConsidered(props.saveId, profile.uid);
  const squad = typeof profile.squad_number === 'number' ? profile.squad_number : null;
  return (
    <div className="namerow">
      <h1>{profileName(profile)}</h1> <BadgeGroup row={profile} size="lg" />
      {props.classic && (
        <span className={`postag${profile.best_position_short === 'GK' ? ' gk' : ''}`}>
          {shownPositions(profile)}
        </span>
      )}
      {squad !== null && <span className="squadno">#{squad}</span>}
      {props.classic && (
        <span
          className="mono uidtag"
          style={{ opacity: 0.55, userSelect: 'text' }}
          title={t('tessary.hero.fmIdTitle')}
        >
          {profile.uid}
        </span>
      )}
      {profile.has_staff_record === true && (
        <button
          type="button"
          disabled={!STAFF_PROFILE_READY}
          title={STAFF_PROFILE_READY ? t('tessary.hero.staffTitle') : t('nav.comingSoon')}
          onClick={() => setStaffOpen(true)}
        >
          {t('tessary.hero.staff')}
        </button>
      )}
      {staffOpen && <StaffDrawer uid={profile.uid} onClose={() => setStaffOpen(false)} />}
      {profile.is_ours && (
        <ConsideredPosition profile={profile} value={considered} onChange={setConsidered} />
      )}
    </div>
  );
}

function Cell({ id, wide, children }: { id?: string; wide?: boolean; children?: ReactNode }) {
  return (
    <div className={`nx-cell${wide ? ' wide' : ''}`} {...(id ? { id } : {})}>
      {children}
    </div>
  );
}

function UnavailablePanel({ title, text }: { title: string; text: string }) {
  return (
    <section className="panel">
      <header className="panel-head">
        <h3>{title}</h3>
      </header>
      <p className="faint">{text}</p>
    </section>
  );
}

/** The profile laid out: bar, hero or identity block, tiles, and the panels of the lens's arrangement. */
export function ProfileLayoutView(props: ProfileLayoutViewProps) {
  const { t } = useTranslation();
  const facesOn = useFacesEnabled();
  const { profile, model, mode, next, layout } = props;
  const rows = useAppStore((s) => s.rows);
  const gameDate = useAppStore((s) => s.readStatus?.game_date_packed ?? null);
  const matchTotal = useAppStore((s) => s.matchTotal);
  const inCompare = useAppStore((s) => s.compare.some((e) => (e as { uid?: number }).uid === profile.uid));
  const rowIndex = rows.findIndex((row) => row.uid === profile.uid);
  const [exporting, setExporting] = useState(false);
  const exportButton = <ExportButton onClick={() => setExporting(true)} />;
  const exportDialog = exporting ? <ProfileExport props={props} onClose={() => setExporting(false)} /> : null;
  const name = profileName(profile);
  const active = props.activeRole
    ? ([...model.phases.IP, ...model.phases.OOP].find((f) => `${f.roleId}:${f.slot}` === props.activeRole) ??
      null)
    : null;

  const roles = (
    <RolePanel
      phases={model.phases}
      activeRole={props.activeRole}
      onActiveRole={props.onActiveRole}
      hints={model.retrainHints}
      lens={mode}
      abilityShown={props.abilityShown}
      abilityHidden={props.abilityHidden}
      fitIntervals={model.fitIntervals}
      fog={model.fog}
      fogApplies={model.fogApplies}
      canonical={model.canonical}
      provenance={
        next ? t(model.fogApplies ? 'nextTessary.prov.rolesMidpoint' : 'nextTessary.prov.exact') : null
      }
    />
  );
  const attributes = (
    <AttributesPanel
      profile={profile}
      lens={mode}
      fog={model.fog}
      highlight={active ? { name: active.name, contributions: active.contributions } : null}
      progression={props.progression}
      provenance={
        next ? t(model.fogApplies ? 'nextTessary.prov.scoutedRanges' : 'nextTessary.prov.exactScale') : null
      }
    />
  );
  const highlightKeys = active ? active.contributions.filter((c) => c.weight > 0).map((c) => c.attr) : null;
  const fingerprint = (size: number, extra?: { sub?: string; children?: ReactNode }) => (
    <FingerprintRadar
      data={model.radarData}
      band={model.radarBand}
      goalkeeper={model.goalkeeper}
      size={size}
      highlightKeys={highlightKeys}
      sub={extra?.sub}
      provenance={next ? t(model.fogApplies ? 'tessary.radar.provBand' : 'tessary.radar.provExact') : null}
    >
      {extra?.children}
    </FingerprintRadar>
  );
  const persona = (
    <PersonaPanel
      personality={text(profile.personality)}
      traits={model.canonical.traits}
      hidden={model.canonical.hidden}
      lens={mode}
    />
  );
  const similar = (
    <SimilarPlayersPanel
      profile={profile}
      radar={model.radarData}
      lens={mode}
      abilityShown={props.abilityShown}
      onOpenPlayer={(uid) => appStore.getState().select(uid)}
      onFindMore={props.onFindMore}
    />
  );
  const facts = (
    <FactsBlock
      profile={profile}
      model={model}
      lens={mode}
      onOpenClub={props.onOpenClub}
      onOpenNation={props.onOpenNation}
    />
  );
  const details = (
    <section className="panel details-panel">
      <header className="panel-head">
        <h3>{t('tessary.details')}</h3>
      </header>
      {facts}
    </section>
  );
  const unavailable = t('tessary.unavailable.moneyball');
  const rolesUnavailable = (
    <UnavailablePanel title={t('tessary.roles.title')} text={t('tessary.tiles.topRoleMoneyball')} />
  );
  const similarUnavailable = <UnavailablePanel title={t('tessary.similar.title')} text={unavailable} />;
  // FM27 says in the Full lens whether a player from elsewhere would join the managed club.
  const join =
    !profile.is_ours &&
    mode === 'full' &&
    props.saveId !== null &&
    editionOfSaveId(props.saveId) === 'fm27' ? (
      <WillTheyJoinPanel player={profile} />
    ) : null;
  const grades = props.grading ? (
    <GradesPanel grading={props.grading} mode={mode} fogApplies={model.fogApplies} />
  ) : null;
  const efficiency = (
    <EfficiencyPanel profile={profile} grading={props.grading} scatter={props.scatter ?? []} />
  );
  const verdict = props.grading ? (
    <VerdictPanel
      grading={props.grading}
      lens={mode}
      profile={profile}
      valueScore={props.valueScore}
      gameDatePacked={gameDate}
    />
  ) : null;
  const season = (
    <SeasonStatsPanel
      stats={profile.stats}
      bestPositionShort={profile.best_position_short}
      grading={props.grading}
    />
  );
  const progressNotes = (
    <>
      {props.history && (
        <ProgressionPanel
          progression={props.history}
          exactSet={model.exactSet}
          abilityShown={props.abilityShown}
        />
      )}
      <ScoutNotesPanel
        key={profile.uid}
        uid={profile.uid}
        playerName={name}
        mode={mode}
        isOurs={profile.is_ours}
        fogExact={model.exactSet}
        bestIp={model.shownSummary.bestIpRoles[0] ?? null}
        mb={props.grading}
        notes={props.notes}
        onChanged={props.onNotesChanged ?? (() => {})}
      />
    </>
  );

  const compareButton = (
    <button
      type="button"
      title={t('tessary.actions.compareTitle')}
      className={inCompare ? 'on accent' : ''}
      aria-pressed={inCompare}
      onClick={() => toggleCompared(compareItem(profile))}
    >
      {t('tessary.actions.compare')}
    </button>
  );
  const actions = (
    <>
      {exportButton}
      {compareButton}
      <ShortlistButton uid={profile.uid} />
    </>
  );

  if (!next) {
    return (
      <div
        className="tessary classic"
        data-testid="tessary"
        data-layout={mode === 'moneyball' ? 'moneyball' : layout}
      >
        <div className="dbar">
          <span className="spacer" />
          {mode !== 'moneyball' && <LayoutSwitch layout={layout} onLayout={props.onLayout} />}
          <ShortlistButton uid={profile.uid} />
          {compareButton}
          {exportButton}
          <PrevNext props={props} count={null} />
        </div>
        {exportDialog}
        <TeammateBar profile={profile} teammates={props.teammates} />
        <div className="idhead">
          <FacePicture uid={profile.uid} name={name} big size={64} />
          <div>
            <NameRow {...props} classic />
            {facts}
          </div>
        </div>
        <div className="summary">
          <FirstTile {...props} />
          <TopRoleTile {...props} />
          <ValueTile profile={profile} />
        </div>
        {mode === 'moneyball' ? (
          <div className="cols" style={{ gridTemplateColumns: '1.1fr minmax(360px, 1fr)' }}>
            <div>
              <Cell id="nx-tessary-season">{season}</Cell>
              {grades}
              {efficiency}
              {verdict}
              <Cell id="nx-tessary-progress">{progressNotes}</Cell>
            </div>
            <div>
              {rolesUnavailable}
              {similarUnavailable}
            </div>
          </div>
        ) : layout === 'A' ? (
          <div className="cols">
            <div>
              {fingerprint(360)}
              {roles}
              {grades}
            </div>
            <div>
              {attributes}
              {persona}
              <Cell id="nx-tessary-progress">{progressNotes}</Cell>
              {join}
              <Cell id="nx-tessary-season">{season}</Cell>
              {similar}
            </div>
          </div>
        ) : (
          <div className="onecol">
            {fingerprint(340, {
              sub: gameTermOrDash(text(profile.personality)),
              children: (
                <>
                  <TraitChips traits={model.canonical.traits} />
                  {grades}
                </>
              ),
            })}
            {roles}
            {attributes}
            <Cell id="nx-tessary-season">{season}</Cell>
            <Cell id="nx-tessary-progress">{progressNotes}</Cell>
            {similar}
          </div>
        )}
      </div>
    );
  }

  return (
    <div
      className="tessary nx"
      data-testid="tessary"
      data-layout={mode === 'moneyball' ? 'moneyball' : layout}
    >
      {exportDialog}
      <div className="dbar nx-actions">
        {rowIndex >= 0 && (
          <button
            type="button"
            title={t('tessary.nav.resultsTitle')}
            onClick={() => appStore.getState().select(null)}
          >
            {t('tessary.nav.results')}
          </button>
        )}
        <PrevNext
          props={props}
          count={
            rowIndex >= 0 && matchTotal > 0 ? (
              <span>{t('tessary.nav.count', { n: rowIndex + 1, total: matchTotal })}</span>
            ) : null
          }
        />
        <TeammateBar profile={profile} teammates={props.teammates} />
        <span className="spacer" />
        {mode !== 'moneyball' && <LayoutSwitch layout={layout} onLayout={props.onLayout} />}
        <button
          type="button"
          title={t('tessary.actions.seasonTitle')}
          onClick={() => scrollToSection('nx-tessary-season')}
        >
          {t('tessary.actions.season')}
        </button>
        <button
          type="button"
          title={t('tessary.actions.progressTitle')}
          onClick={() => scrollToSection('nx-tessary-progress')}
        >
          {t('tessary.actions.progress')}
        </button>
        {actions}
      </div>
      <div className="idhead nx-hero">
        <div className="hex-avatar" style={{ borderColor: LENS_COLOUR[mode] }} aria-hidden>
          {facesOn ? <FacePicture uid={profile.uid} name={name} big /> : initials(name, profile.uid)}
        </div>
        <div>
          <NameRow {...props} classic={false} />
          <div className="meta">
            {[
              shownPositions(profile),
              String(profile.age),
              profile.nation_display,
              profile.club_display && clubDisplayTerm(profile.club_display),
              formatGameDate(profile.contract_expiry_packed)
                ? t('tessary.hero.contract', { date: formatGameDate(profile.contract_expiry_packed) })
                : null,
            ]
              .filter((item) => item)
              .join(' · ')}
          </div>
          <div className="idline">
            <span title={t('tessary.hero.fmIdTitle')}>{t('tessary.hero.fmId', { id: profile.uid })}</span>
            {mode === 'scout' && ` · ${t('tessary.facts.scouted', { pct: scoutingPct(profile) })}`}
          </div>
        </div>
      </div>
      <div className="tiles">
        <FirstTile {...props} />
        <TopRoleTile {...props} />
        <RecommendationTile {...props} />
        <ValueTile profile={profile} />
      </div>
      <div className="nx-grid">
        {mode === 'moneyball' ? (
          <>
            <Cell id="nx-tessary-season">{season}</Cell>
            {grades && <Cell>{grades}</Cell>}
            <Cell>{efficiency}</Cell>
            <Cell>{verdict}</Cell>
            {rolesUnavailable}
            {similarUnavailable}
            <Cell id="nx-tessary-progress">{progressNotes}</Cell>
            <Cell wide>{details}</Cell>
          </>
        ) : layout === 'B' ? (
          <>
            <Cell wide>
              <div className="fp-beside">
                {fingerprint(340)}
                {grades}
              </div>
            </Cell>
            <Cell wide>
              {roles}
              {attributes}
            </Cell>
            <Cell wide>{details}</Cell>
            <Cell>{persona}</Cell>
            {join && <Cell>{join}</Cell>}
            <Cell id="nx-tessary-season">{season}</Cell>
            <Cell id="nx-tessary-progress">{progressNotes}</Cell>
            <Cell wide>{similar}</Cell>
          </>
        ) : (
          <>
            <Cell>{fingerprint(360)}</Cell>
            <Cell>{roles}</Cell>
            <Cell wide>{attributes}</Cell>
            <Cell wide>{details}</Cell>
            {grades && <Cell>{grades}</Cell>}
            <Cell>{persona}</Cell>
            {join && <Cell>{join}</Cell>}
            <Cell id="nx-tessary-season">{season}</Cell>
            <Cell id="nx-tessary-progress">{progressNotes}</Cell>
            <Cell wide>{similar}</Cell>
          </>
        )}
      </div>
    </div>
  );
}
