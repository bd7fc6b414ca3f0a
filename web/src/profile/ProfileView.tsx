import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import type { PlayerListRow, PlayerAttrs } from '../data/playerTypes';
import { useFlag } from '../prefs';
import {
  foldSlot,
  moneyballGrading,
  productionScores,
  valueScore,
  type GradingContext,
  type MoneyballGrading,
  type ValueCandidate,
} from '../roles';
import { appStore, useAppStore, type Lens } from '../store';
import { ProfileLayoutView, type PlayerProfileViewProps } from './ProfileLayout';
import {
  deriveProfileModel,
  findMoreLikeThisPatch,
  freeAgentWorth,
  isFreeAgent,
  neighbours,
  peerFilter,
  teammateFilter,
  teammateOrder,
  type PlayerProfile,
} from './profileModel';
import type { PlayerProgression } from './progression';
import type { ScoutNote } from './scoutNotes';
import { loadCohortScatter, SCATTER_COHORTS, type ScatterPoint } from './cohortScatter';
import { readLayout, useRevealed, writeLayout, type ProfileLayout } from './profileStorage';
import { finiteNumber } from '../shared/numbers';

export type { PlayerProfileViewProps };

export type LoadError = 'notFound' | 'error' | null;

/**
 * Loads one player's record and keeps it in step with the uid, the Scout data and "Try again": an answer that
 * arrives for another uid or an older request is dropped, and a reload keeps the shown record meanwhile.
 */
export function useProfileRecord(uid: number, knowledgeEpoch: number, retry: number) {
  const [profile, setProfile] = useState<PlayerProfile | null>(null);
  const [error, setError] = useState<LoadError>(null);
  const shownUid = useRef<number | null>(null);
  useEffect(() => {
    if (shownUid.current !== uid) {
      shownUid.current = uid;
      setProfile(null);
      setError(null);
    }
    let live = true;
    invoke<PlayerProfile | null>('db_query_player_tessary', { uid }).then(
      (record) => {
        if (!live) return;
        if (record === null) {
          setError('notFound');
          return;
        }
        setError(null);
        setProfile(record);
      },
      () => {
        if (live) setError('error');
      },
    );
    return () => {
      live = false;
    };
  }, [uid, knowledgeEpoch, retry]);
  return { profile, error };
}

type Progression = PlayerProgression;

/** The player profile page: loads, the lens's picture of the player, navigation and the value score. */
export function PlayerProfileView(props: PlayerProfileViewProps) {
  const { uid, mode } = props;
  const { t } = useTranslation();
  const next = useFlag('ui.next.tessary');
  const knowledgeEpoch = useAppStore((s) => s.knowledgeEpoch);
  const readStatus = useAppStore((s) => s.readStatus);
  const scope = useAppStore((s) => s.scope);
  const ctxSex = useAppStore((s) => s.ctxSex);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const browseOrder = useAppStore((s) => s.browseOrder);
  const managedReach = useAppStore((s) => s.managedReach);
  const setViewed = useAppStore((s) => s.setViewed);
  const saveId = readStatus?.save_id ?? null;
  const [retry, setRetry] = useState(0);
  const { profile, error } = useProfileRecord(uid, knowledgeEpoch, retry);
  const revealed = useRevealed(saveId);
  const [progression, setProgression] = useState<Progression | null>(null);
  const [notes, setNotes] = useState<ScoutNote[]>([]);
  const [notesEpoch, setNotesEpoch] = useState(0);
  const [grading, setGrading] = useState<MoneyballGrading | null>(null);
  const [scatter, setScatter] = useState<ScatterPoint[]>([]);
  const [value, setValue] = useState<number | null>(null);
  const [activeRole, setActiveRole] = useState<string | null>(null);
  const [layout, setLayoutState] = useState<ProfileLayout>(readLayout);
  const [clubOrder, setClubOrder] = useState<{ key: string; uids: number[] } | null>(null);

  const abilityShown = mode === 'full' && !hideAbility;
  const abilityHidden = mode === 'full' && hideAbility;

  // A new player starts over.
  useEffect(() => {
    setGrading(null);
    setScatter([]);
    setActiveRole(null);
    setValue(null);
    setNotes([]);
    setProgression(null);
    let live = true;
    invoke<Progression | null>('db_query_player_progression', { uid }).then(
      (answer) => live && setProgression(answer),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [uid]);

  // The notes, asked again after the notes panel changed them; only the answer for the shown player counts.
  useEffect(() => {
    let live = true;
    invoke<ScoutNote[]>('db_list_scout_notes', { uid }).then(
      (answer) => live && setNotes(Array.isArray(answer) ? answer : []),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [uid, notesEpoch]);

  useEffect(() => {
    if (profile && profile.uid === uid) setViewed(profile.club_id, profile.nation_id);
  }, [profile, uid, setViewed]);

  const current = profile && profile.uid === uid ? profile : null;
  const model = useMemo(
    () => (current ? deriveProfileModel(current, mode, revealed) : null),
    [current, mode, revealed],
  );

  // The team-mates by ability, fetched once per club and sex.
  const clubId = current?.club_id ?? null;
  useEffect(() => {
    if (clubId === null) return;
    const key = `${clubId}:${ctxSex}`;
    if (clubOrder?.key === key) return;
    let live = true;
    invoke<PlayerListRow[]>('db_query_players', { filter: teammateFilter(clubId, ctxSex) }).then(
      (rows) => live && setClubOrder({ key, uids: rows.map((row) => row.uid) }),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [clubId, ctxSex, clubOrder?.key]);

  // The Moneyball grading against the save's breakpoints; none while the save has no statistics to grade.
  useEffect(() => {
    if (!current || !model) return;
    let live = true;
    const best = mode === 'moneyball' ? undefined : model.summary.bestIpRoles[0];
    const context: GradingContext = {
      attrA: best?.attrPct ?? 0,
      bestRole: best?.roleId ?? '',
      bestPositionShort:
        current.best_position_short ?? (mode === 'moneyball' ? '' : best ? foldSlot(best.slot) : ''),
      leagueRep: finiteNumber(current.league_reputation),
    };
    moneyballGrading(uid, current.stats, context, scope?.reference_league_reputation ?? null, ctxSex).then(
      (answer) => live && setGrading(answer),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [current, model, mode, scope, ctxSex, uid]);

  // The cohort scatter after each grading of a wide attacker or striker.
  useEffect(() => {
    if (!grading || !SCATTER_COHORTS.includes(grading.cohort)) return;
    let live = true;
    loadCohortScatter(uid, grading.cohort, ctxSex).then(
      (points) => live && setScatter(points),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [grading, uid, ctxSex]);

  // The value score among his positional peers, outside Moneyball.
  useEffect(() => {
    setValue(null);
    if (!current || !model || mode === 'moneyball') return;
    let live = true;
    void computeValueScore(current, model.summary.bestIpRoles[0]?.pct ?? null, {
      sex: ctxSex,
      reach: managedReach,
      abilityHidden,
      asOf: readStatus?.game_date_packed ?? null,
    }).then((score) => live && setValue(score));
    return () => {
      live = false;
    };
  }, [current, model, ctxSex, mode, abilityHidden, managedReach, readStatus?.game_date_packed]);

  if (!current || !model) {
    if (error === 'notFound')
      return (
        <div className="stage load-fail" role="alert" data-testid="tessary-load-fail">
          <h2>{t('tessary.load.notFoundTitle')}</h2>
          <p>{t('tessary.load.notFound')}</p>
        </div>
      );
    if (error === 'error')
      return (
        <div className="stage load-fail" role="alert" data-testid="tessary-load-fail">
          <h2>{t('tessary.load.errorTitle')}</h2>
          <p>{t('tessary.load.error')}</p>
          <button type="button" onClick={() => setRetry((n) => n + 1)}>
            {t('tessary.load.retry')}
          </button>
        </div>
      );
    return (
      <div className="stage">
        <span className="dim">{t('tessary.load.loading')}</span>
      </div>
    );
  }

  const order = teammateOrder(uid, browseOrder, clubOrder?.uids ?? null);
  const mates = neighbours(order, uid);
  const setLayout = (chosen: ProfileLayout) => {
    setLayoutState(chosen);
    writeLayout(chosen);
  };
  const findMore = () => {
    const state = appStore.getState();
    state.applyFilterPatch(findMoreLikeThisPatch(current, mode, model.shownSummary, managedReach));
    state.select(null);
    state.setView('player');
    void state.refreshRows();
  };

  return (
    <ProfileLayoutView
      {...props}
      next={next}
      profile={current}
      model={model}
      grading={grading}
      valueScore={value}
      notes={notes}
      onNotesChanged={() => setNotesEpoch((n) => n + 1)}
      scatter={scatter}
      history={progression && Array.isArray(progression.attrs) ? progression : null}
      progression={
        progression && Array.isArray(progression.attrs)
          ? { attrs: progression.attrs, gameDatePacked: readStatus?.game_date_packed ?? null }
          : null
      }
      activeRole={activeRole}
      onActiveRole={setActiveRole}
      layout={layout}
      onLayout={setLayout}
      abilityShown={abilityShown}
      abilityHidden={abilityHidden}
      saveId={saveId}
      revealed={revealed.has(uid)}
      teammates={{ order, index: mates.index, prev: mates.prev, next: mates.next }}
      onFindMore={findMore}
    />
  );
}

/** The player's value score among his positional peers; none when anything it needs is missing. */
export async function computeValueScore(
  profile: PlayerProfile,
  bestIpPct: number | null,
  options: {
    sex: 0 | 1 | null;
    reach: import('../saves/managedReach').ManagedReach | null;
    abilityHidden: boolean;
    asOf: number | null;
  },
): Promise<number | null> {
  try {
    const rows = await invoke<PlayerListRow[]>('db_query_players', {
      filter: peerFilter(profile, options.sex, options.reach),
    });
    const others = rows.filter((row) => row.uid !== profile.uid);
    const uids = others.map((row) => row.uid);
    const [stats, attrs] = await Promise.all([
      invoke<Array<Record<string, unknown> & { uid: number }>>('db_query_player_stats_for', { uids }),
      invoke<PlayerAttrs[]>('db_query_player_attrs', { uids }),
    ]);
    const withAttrs = new Set(attrs.filter((a) => a.attributes.length > 0).map((a) => a.uid));
    const own = profile.stats ? [{ ...profile.stats, uid: profile.uid }] : [];
    const production = await productionScores(
      [...others, { uid: profile.uid, best_position_short: profile.best_position_short }],
      options.sex,
      [...(Array.isArray(stats) ? stats : []), ...own],
    );
    const peers: ValueCandidate[] = others
      .filter((row) => withAttrs.has(row.uid))
      .map((row) => ({
        uid: row.uid,
        ca: row.ca ?? null,
        age: row.age,
        value: row.value_native ?? null,
        wage: row.wage_native ?? null,
        contractExpiry: (row as { contract_expiry_packed?: number | null }).contract_expiry_packed ?? null,
      }));
    let value = profile.value_native;
    let wage = profile.wage_native;
    if (value === null && isFreeAgent(profile) && !options.abilityHidden) {
      value = freeAgentWorth(profile.ca, profile.pa, profile.age);
      if (value !== null) wage = wage ?? 0;
    }
    const candidate: ValueCandidate = {
      uid: profile.uid,
      ca: profile.ca,
      age: profile.age,
      value,
      wage,
      contractExpiry: profile.contract_expiry_packed,
      bestIpPct,
    };
    return valueScore(candidate, [...peers, candidate], production, options.asOf);
  } catch {
    return null;
  }
}

/** The profile of the store's selected player, with the shell's navigation through the result rows. */
export function SelectedProfile({
  onOpenClub,
  onOpenNation,
}: {
  onOpenClub: (clubId: number, clubName: string) => void;
  onOpenNation: (nationId: number) => void;
}) {
  const uid = useAppStore((s) => s.selectedUid);
  const mode = useAppStore((s) => s.mode);
  const rows = useAppStore((s) => s.rows);
  if (uid === null) return null;
  const index = rows.findIndex((row) => row.uid === uid);
  const onNav = (step: -1 | 1) => {
    const target = index >= 0 ? rows[index + step] : undefined;
    if (target) appStore.getState().select(target.uid);
  };
  return (
    <PlayerProfileView
      uid={uid}
      mode={mode}
      onNav={onNav}
      hasPrev={index > 0}
      hasNext={index >= 0 && index < rows.length - 1}
      onOpenClub={onOpenClub}
      onOpenNation={onOpenNation}
    />
  );
}
