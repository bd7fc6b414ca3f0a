import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { RichText } from '../i18n';
import { invoke } from '../ipc';
import { recGrade } from '../data';
import { abilityColour, bandColour, percentBand } from '../money';
import { MiniPlayerTable } from '../players/MiniPlayerTable';
import { gradeColour } from '../data/statBands';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import type { MiniColumn } from '../players/miniColumns';
import type { PlayerListRow } from '../data/playerTypes';
import { maskUnscoutedRows } from '../scout';
import { NationFlag } from '../shared';
import { appStore, useAppStore, type Lens } from '../store';
import {
  LANES,
  NATION_LEVELS,
  bySex,
  directorySections,
  headerStrength,
  isManagedNation,
  levelOf,
  nationDisplayName,
  nationScopeKey,
  notCalledUp,
  pinnedNationIds,
  readOverrides,
  verdictTag,
  vsNation,
  workingSet,
  playerReputation,
  writeOverrides,
  type EligibleNation,
  type Lane,
  type LevelId,
  type NationDirRow,
  type NationalPoolRow,
  type Overrides,
} from './nationModel';
import type { SideData } from '../planning';
import { usePlanningModel, type PlanningModel } from '../team/planningModel';
import { NationBestTab } from './NationBestTab';
import { NationFilterBar, setFilterCount, useNationChips } from './NationFilterBar';
import { listTestFilter, narrowRows, needsAttributes } from './nationFilter';
import { NationTactic, useNationHost } from './NationTactic';
import { usePlayersSide } from './usePlayersSide';
import { callupPlanEntries } from './callupPlanEntries';
import { NationExport } from './NationExport';
import { NationHeadFacts, StrengthValue } from './NationHead';

type ListTab = 'squad' | 'uncalled' | 'pool' | 'best';
type PlanTab = 'pool' | 'tactic' | 'plan';

interface KeptView {
  level: LevelId;
  tab: ListTab;
  planTab: PlanTab;
  filter: PlayerFilter;
}

const keptAtStart = (): KeptView => ({
  level: 'senior',
  tab: 'squad',
  planTab: 'pool',
  filter: basePlayerFilter(),
});

/** What the view keeps while the page runs, across leaving and re-entering it. */
const kept: KeptView = keptAtStart();

/** Forgets what the view kept, as a new page would (tests only). */
export function resetNationViewForTests(): void {
  Object.assign(kept, keptAtStart());
}

const openPlayer = (uid: number) => appStore.getState().navigate({ uid });

/** The save's nations, the user's own pinned on top while nothing is typed. */
function NationDirectory({ lens, onOpen }: { lens: Lens; onOpen: (nation: NationDirRow) => void }) {
  const { t } = useTranslation();
  const sex = useAppStore((s) => s.sexScope);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const scope = useAppStore((s) => s.scope);
  const roster = useAppStore((s) => s.roster);
  const [text, setText] = useState('');
  const [rows, setRows] = useState<NationDirRow[] | null>(null);
  const scoutFog = lens === 'scout' || (lens === 'full' && hideAbility);
  const searching = text.trim() !== '';
  useEffect(() => {
    let live = true;
    invoke<NationDirRow[]>('db_query_nation_directory', { q: searching ? text : null, sex, scoutFog }).then(
      (answer) => live && setRows(Array.isArray(answer) ? answer : []),
      () => live && setRows([]),
    );
    return () => {
      live = false;
    };
  }, [text, searching, sex, scoutFog]);
  const pinned = useMemo(() => pinnedNationIds(scope, roster), [scope, roster]);
  const { yours, others } = directorySections(rows ?? [], pinned, searching);
  const card = (nation: NationDirRow) => (
    <button key={nation.id} type="button" className="natdir-card" onClick={() => onOpen(nation)}>
      <NationFlag nationId={nation.id} size={28} />
      <span className="natdir-name">{nationDisplayName(nation.name)}</span>
      {pinned.has(nation.id) && <span className="tag good">{t('nation.yoursMark')}</span>}
      <span className="natdir-fig">
        <span className="faint">{t('nation.players')}</span> {nation.players ?? 0}
      </span>
      <span className="natdir-fig">
        <span className="faint">{t('nation.strength')}</span> <StrengthValue strength={nation.strength} />
      </span>
    </button>
  );
  return (
    <section className="nation-directory">
      <h2>{t('nation.findTitle')}</h2>
      <p className="sub">{t('nation.findSub')}</p>
      <input
        type="search"
        className="nation-search"
        placeholder={t('nation.searchPlaceholder')}
        aria-label={t('nation.searchPlaceholder')}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      {rows !== null && rows.length === 0 && (
        <div className="empty">
          <strong>{t('nation.noneFound')}</strong>
          <p>{t('nation.noneFoundHint')}</p>
        </div>
      )}
      {yours.length > 0 && (
        <>
          <h3>{t('nation.yourNation')}</h3>
          <div className="nation-cards" data-section="yours">
            {yours.map(card)}
          </div>
          <h3>{t('nation.allNations')}</h3>
        </>
      )}
      <div className="nation-cards" data-section="all">
        {others.map(card)}
      </div>
    </section>
  );
}

function useNationData(nationId: number, levelId: LevelId, sex: 0 | 1 | null, recPass: number, lens: Lens) {
  const level = levelOf(levelId);
  const [pool, setPool] = useState<NationalPoolRow[] | null>(null);
  const [squad, setSquad] = useState<PlayerListRow[] | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const squadArgs = useMemo(() => ({ nationId, level: level.squad, sex }), [nationId, level.squad, sex]);
  useEffect(() => {
    let live = true;
    setPool(null);
    setSquad(null);
    invoke<NationalPoolRow[]>('db_query_national_pool', {
      filter: { target_nation_id: nationId, max_age: level.maxAge, verdicts: [], caps_declared_only: false },
    }).then(
      (answer) => live && setPool(bySex(Array.isArray(answer) ? answer : [], sex, (entry) => entry.row.sex)),
      () => live && setPool([]),
    );
    invoke<PlayerListRow[]>('db_query_national_squad', squadArgs).then(
      (answer) => live && setSquad(bySex(Array.isArray(answer) ? answer : [], sex, (row) => row.sex)),
      () => live && setSquad([]),
    );
    return () => {
      live = false;
    };
  }, [nationId, level.maxAge, squadArgs, sex, recPass]);
  const refresh = async () => {
    setRefreshing(true);
    try {
      await invoke('db_refresh_national_squads', {});
      const answer = await invoke<PlayerListRow[]>('db_query_national_squad', squadArgs);
      setSquad(bySex(Array.isArray(answer) ? answer : [], sex, (row) => row.sex));
    } catch {
      // A refresh that fails leaves the squad as it was.
    } finally {
      setRefreshing(false);
    }
  };
  const poolRows = useMemo(
    () =>
      pool === null
        ? null
        : [
            ...maskUnscoutedRows(
              pool.map((entry) => entry.row),
              lens,
            ),
          ],
    [pool, lens],
  );
  const squadRows = useMemo(
    () => (squad === null ? null : [...maskUnscoutedRows(squad, lens, true)]),
    [squad, lens],
  );
  const targets = useMemo(() => {
    const map = new Map<number, EligibleNation>();
    for (const entry of pool ?? []) map.set(entry.row.uid, entry.target);
    return map;
  }, [pool]);
  return { pool: poolRows, squad: squadRows, targets, refresh, refreshing };
}

function eligibilityColumn(targets: ReadonlyMap<number, EligibleNation>, label: string): MiniColumn {
  return {
    id: 'eligibility',
    label,
    sortValue: (row) => targets.get(row.uid)?.verdict ?? '',
    cell: (row) => {
      const answer = targets.get(row.uid);
      if (!answer) return <span className="faint">—</span>;
      const tag = verdictTag(answer);
      return (
        <span className={`tag ${tag.tone}`} title={tag.title}>
          {tag.text}
        </span>
      );
    },
  };
}

function vsNationColumn(strength: number, t: TFunction): MiniColumn {
  return {
    id: 'vsnation',
    label: t('nation.vsNation'),
    sortValue: (row) => playerReputation(row) ?? -1,
    cell: (row) => {
      const verdict = vsNation(row, strength);
      if (verdict === null) return <span className="faint">—</span>;
      const tone = verdict === 'above' ? 'good' : verdict === 'below' ? 'bad' : 'neutral';
      return (
        <span
          className={`tag ${tone}`}
          title={t('nation.vsTip', {
            rep: Math.round(playerReputation(row) ?? 0),
            strength: Math.round(strength),
          })}
        >
          {t(`nation.vs.${verdict}`)}
        </span>
      );
    },
  };
}

const LANE_KEYS: Record<Lane, string> = {
  SQUAD: 'squad',
  STANDBY: 'standby',
  PHASE_OUT: 'phaseOut',
  BLOOD: 'blood',
};

/** The call-up plan's four lanes over the working set, with the user's overrides. */
function CallupPlan({
  lens,
  nationId,
  levelId,
  scopeKey,
  working,
  model,
  side,
  squad,
  targets,
}: {
  lens: Lens;
  nationId: number;
  levelId: LevelId;
  scopeKey: string;
  working: readonly PlayerListRow[];
  /** The planning model over the working set: its depth chart files the players. */
  model: PlanningModel;
  /** The working set's attributes and familiarities, as the lens shows them. */
  side: SideData;
  squad: readonly PlayerListRow[];
  targets: ReadonlyMap<number, EligibleNation>;
}) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const [overrides, setOverrides] = useState<Overrides>(() => readOverrides(scopeKey));
  const [dragged, setDragged] = useState<number | null>(null);
  useEffect(() => setOverrides(readOverrides(scopeKey)), [scopeKey]);
  const entries = useMemo(
    () =>
      callupPlanEntries({
        lens,
        hideAbility,
        nationId,
        levelId,
        working,
        model,
        side,
        squad,
        targets,
        overrides,
      }),
    [working, model, side, squad, targets, lens, hideAbility, overrides, levelId, nationId],
  );
  const byUid = useMemo(() => new Map(working.map((row) => [row.uid, row])), [working]);
  const move = (uid: number, lane: Lane | null) => {
    const next = { ...overrides };
    if (lane === null) delete next[String(uid)];
    else next[String(uid)] = lane;
    writeOverrides(scopeKey, next);
    setOverrides(next);
  };
  const showAbility = lens !== 'moneyball' && !hideAbility;
  return (
    <section className="panel callup-plan">
      <p className="sub">{t('nation.plan.note')}</p>
      <div className="callup-lanes">
        {LANES.map((lane) => {
          const inLane = entries.filter((entry) => entry.lane === lane);
          return (
            <div
              key={lane}
              className="callup-lane"
              data-lane={lane}
              onDragOver={(event) => event.preventDefault()}
              onDrop={() => {
                if (dragged !== null) move(dragged, lane);
                setDragged(null);
              }}
            >
              <h4>
                {t(`nation.plan.lane.${LANE_KEYS[lane]}`)} · {inLane.length}
              </h4>
              {inLane.length === 0 && <p className="faint">{t(`nation.plan.empty.${LANE_KEYS[lane]}`)}</p>}
              {inLane.map((entry) => {
                const row = byUid.get(entry.uid);
                if (!row) return null;
                return (
                  <div
                    key={entry.uid}
                    className="callup-card"
                    draggable
                    onDragStart={() => setDragged(entry.uid)}
                    data-uid={entry.uid}
                  >
                    <button
                      type="button"
                      className="link"
                      title={t('nation.openTip', { name: row.common_name ?? `#${row.uid}` })}
                      onClick={() => openPlayer(row.uid)}
                    >
                      {row.common_name ?? `#${row.uid}`}
                    </button>{' '}
                    <span className="faint">{entry.posLabel ?? row.best_position_short ?? ''}</span>
                    {entry.fit !== null && (lens !== 'scout' || row.is_ours === true) && (
                      <b className="callup-fit" style={{ color: bandColour(percentBand(entry.fit)) }}>
                        {' '}
                        {entry.fit}%
                      </b>
                    )}
                    <div className="faint">
                      {t('nation.plan.ageClub', { age: row.age ?? 0, club: row.club_name ?? '' })}
                      {typeof row.rec_score === 'number' && (
                        <>
                          {' · '}
                          <b
                            className="callup-rec"
                            style={{ color: gradeColour(recGrade(row.rec_score)) }}
                            title={t('mini.recTip', { lowConf: row.rec_low_conf ? 'true' : 'false' })}
                          >
                            {recGrade(row.rec_score)}
                          </b>
                        </>
                      )}
                      {showAbility && typeof row.ca === 'number' && (
                        <span className="callup-ca" style={{ color: abilityColour(row.ca) }}>
                          {' · '}
                          {row.ca}
                        </span>
                      )}
                    </div>
                    <div className="callup-reasons">{entry.reasons.join(' · ')}</div>
                    {entry.capTie && (
                      <span className="tag warn" title={t('nation.plan.capTieTip')}>
                        {t('nation.plan.capTie')}
                      </span>
                    )}
                    {entry.verify && (
                      <span className="tag neutral" title={t('nation.plan.verifyTip')}>
                        {t('nation.plan.verify')}
                      </span>
                    )}
                    <select
                      aria-label={t('nation.plan.moveTo')}
                      title={t('nation.plan.moveTo')}
                      value=""
                      onChange={(event) => {
                        const value = event.target.value;
                        if (value === 'reset') move(entry.uid, null);
                        else if (value !== '') move(entry.uid, value as Lane);
                      }}
                    >
                      <option value="">{t('nation.plan.moveTo')}</option>
                      {LANES.filter((other) => other !== lane).map((other) => (
                        <option key={other} value={other}>
                          {t(`nation.plan.lane.${LANE_KEYS[other]}`)}
                        </option>
                      ))}
                      {entry.manual && <option value="reset">{t('nation.plan.reset')}</option>}
                    </select>
                  </div>
                );
              })}
            </div>
          );
        })}
      </div>
    </section>
  );
}

/** One nation at one level: the call-up, the eligible players not called up and the eligibility pool. */
function NationPage({ lens, nation, onBack }: { lens: Lens; nation: NationDirRow; onBack: () => void }) {
  const { t } = useTranslation();
  const sex = useAppStore((s) => s.sexScope);
  const recPass = useAppStore((s) => s.recPassEpoch);
  const scope = useAppStore((s) => s.scope);
  const roster = useAppStore((s) => s.roster);
  const saveId = useAppStore((s) => s.readStatus?.save_id ?? null);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const [levelId, setLevelId] = useState<LevelId>(kept.level);
  const [tab, setTab] = useState<ListTab>(kept.tab);
  const [planTab, setPlanTab] = useState<PlanTab>(kept.planTab);
  kept.level = levelId;
  kept.tab = tab;
  kept.planTab = planTab;
  const [keptFilter, setFilter] = useState<PlayerFilter>(kept.filter);
  kept.filter = keptFilter;
  const trainedIn = keptFilter.homegrown_mode === 'nation';
  // "Trained in" kept from another nation's page means this nation's.
  const filter = useMemo(
    () => (trainedIn ? { ...keptFilter, homegrown_nation_id: nation.id } : keptFilter),
    [trainedIn, keptFilter, nation.id],
  );
  const chips = useNationChips(filter, lens);
  const filterSet = setFilterCount(chips) > 0;
  const { pool, squad, targets, refresh, refreshing } = useNationData(nation.id, levelId, sex, recPass, lens);
  const managed = isManagedNation(nation.id, scope, roster);
  const name = nationDisplayName(nation.name);
  const eligible = pool?.length ?? 0;
  const called = squad?.length ?? 0;
  const strength = headerStrength(nation.strength, squad ?? []);
  const uncalled = useMemo(() => notCalledUp(pool ?? [], squad ?? []), [pool, squad]);
  const lists: Record<ListTab, readonly PlayerListRow[]> = {
    squad: squad ?? [],
    uncalled,
    pool: pool ?? [],
    best: pool ?? [],
  };
  // The shown list's attributes, read while the filter tests them; until they arrive those criteria wait.
  const wantAttrs =
    filterSet && needsAttributes(lens === 'moneyball' ? { ...filter, role_attr_weights: [] } : filter);
  const attrs = usePlayersSide(lists[tab], lens, wantAttrs);
  const attrsArrived = wantAttrs && attrs.loaded;
  const attrMap = useMemo(
    () => new Map([...attrs.side].map(([uid, side]) => [uid, side.attributes])),
    [attrs.side],
  );
  const testFilter = listTestFilter(filter, lens, hideAbility, attrsArrived);
  const directoryStrength = nation.strength;
  const extra =
    typeof directoryStrength === 'number' && Number.isFinite(directoryStrength)
      ? vsNationColumn(directoryStrength, t)
      : eligibilityColumn(targets, t('nation.eligibility'));
  const shownOf = (list: readonly PlayerListRow[]) =>
    filterSet ? narrowRows(list, testFilter, attrsArrived ? attrMap : null) : [...list];
  const count = (id: ListTab) => {
    const total = lists[id].length;
    const shown = shownOf(lists[id]).length;
    return tab === id && filterSet && shown < total ? t('nation.shownOf', { shown, total }) : String(total);
  };
  const rows = shownOf(lists[tab]);
  const loading = pool === null || squad === null;
  const scopeKey = nationScopeKey(saveId ?? '', nation.id, levelId);
  // The managed nation's working set and its attributes, read once per set for the planning tabs. While the
  // lists of the same level are read again (a new recommendation pass), the planning keeps the last set.
  const held = useRef<{ scopeKey: string; lens: Lens; working: PlayerListRow[]; squad: PlayerListRow[] }>(
    null,
  );
  const planned = useMemo(() => {
    const last = held.current;
    if (loading && last && last.scopeKey === scopeKey && last.lens === lens) return last;
    const squadRows = squad ?? [];
    const rows = managed ? workingSet(pool ?? [], squadRows, lens === 'moneyball') : [];
    return { scopeKey, lens, working: rows, squad: squadRows };
  }, [managed, pool, squad, lens, loading, scopeKey]);
  held.current = planned;
  const working = planned.working;
  const workingSide = usePlayersSide(working, lens, managed && !loading);
  const host = useNationHost({
    saveId,
    scopeKey,
    lens,
    working,
    side: workingSide,
    squad: planned.squad,
    sex,
  });
  const model = usePlanningModel(host);

  const emptyState = () => {
    if (tab === 'squad')
      return (
        <div className="empty nation-empty">
          <strong>{t(managed ? 'nation.empty.ownSquadTitle' : 'nation.empty.squadTitle', { name })}</strong>
          <p>
            <RichText
              k={managed ? 'nation.empty.ownSquadHint' : 'nation.empty.squadHint'}
              values={{ name }}
              components={{ b: <b /> }}
            />
          </p>
          <button type="button" className="btn" disabled={refreshing} onClick={() => void refresh()}>
            {refreshing ? t('nation.empty.loading') : t('nation.empty.load')}
          </button>
        </div>
      );
    if (tab === 'uncalled') return <div className="empty nation-empty">{t('nation.empty.allCalled')}</div>;
    return (
      <div className="empty nation-empty">
        <strong>{t('nation.empty.noneTitle')}</strong>
        <p>{t('nation.empty.noneHint')}</p>
      </div>
    );
  };

  const poolPanel = (
    <section className="panel nation-pool">
      <div className="tabs" role="tablist">
        {(
          [
            ['squad', t('nation.tab.squad', { n: count('squad') })],
            ['uncalled', t('nation.tab.uncalled', { n: count('uncalled') })],
            ['pool', t('nation.tab.pool', { n: count('pool') })],
            ['best', t('nation.tab.best')],
          ] as const
        ).map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            title={
              id === 'uncalled'
                ? t('nation.tab.uncalledTip')
                : id === 'best'
                  ? t('nation.tab.bestTip')
                  : undefined
            }
            className={tab === id ? 'tab active' : 'tab'}
            onClick={() => setTab(id)}
          >
            {label}
          </button>
        ))}
      </div>
      <NationFilterBar
        filter={filter}
        chips={chips}
        nationId={nation.id}
        nationName={name}
        onChange={setFilter}
      />
      {pool === null ? (
        <p className="faint">{t('nation.loadingPool')}</p>
      ) : loading ? null : tab === 'best' ? (
        <NationBestTab
          lens={lens}
          pool={rows}
          squad={squad ?? []}
          nationId={nation.id}
          scopeKey={scopeKey}
          sideAnswer={attrsArrived ? attrs.answer : managed && workingSide.loaded ? workingSide.answer : null}
          onOpenPlayer={openPlayer}
        />
      ) : rows.length === 0 ? (
        emptyState()
      ) : (
        <MiniPlayerTable
          players={rows.slice(0, 200)}
          mode={lens}
          onOpenPlayer={openPlayer}
          extra={extra}
          showRec
          virtualize={rows.length > 60}
          keepOrder={tab === 'squad'}
          sortPersistKey={tab === 'uncalled' ? 'nationuncalled' : 'nationpool'}
        />
      )}
    </section>
  );

  return (
    <section className="nation-page">
      <button type="button" className="btn-ghost" onClick={onBack}>
        {t('nation.findAnother')}
      </button>
      <header className="nation-head">
        <NationFlag nationId={nation.id} size={36} />
        <h2>{name}</h2>
        {managed && <span className="tag good">{t('nation.yourNationMark')}</span>}
        <NationHeadFacts eligible={eligible} called={called} strength={strength} />
        {managed && (
          <NationExport
            lens={lens}
            nationName={name}
            tab={tab}
            rows={rows}
            plan={{
              host,
              model,
              scopeKey,
              nationId: nation.id,
              levelId,
              working,
              side: workingSide.side,
              sideSettled: workingSide.settled,
              squad: squad ?? [],
              targets,
            }}
          />
        )}
      </header>
      <div className="nation-levels" role="group" aria-label={t('nation.levels')}>
        {NATION_LEVELS.map((level) => (
          <button
            key={level.id}
            type="button"
            aria-pressed={levelId === level.id}
            className={levelId === level.id ? 'btn active' : 'btn'}
            onClick={() => setLevelId(level.id)}
          >
            {level.id === 'senior' ? t('nation.levelSenior') : level.id.toUpperCase()}
          </button>
        ))}
      </div>
      {managed && (
        <div className="tabs nation-plan-tabs" role="tablist">
          {(
            [
              ['pool', t('nation.planTab.pool')],
              ['tactic', t('nation.planTab.tactic')],
              ['plan', t('nation.planTab.plan')],
            ] as const
          ).map(([id, label]) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={planTab === id}
              className={planTab === id ? 'tab active' : 'tab'}
              onClick={() => setPlanTab(id)}
            >
              {label}
            </button>
          ))}
        </div>
      )}
      {(!managed || planTab === 'pool') && poolPanel}
      {managed && planTab === 'tactic' && (
        <NationTactic host={host} model={model} targets={targets} onOpenPlayer={openPlayer} />
      )}
      {managed &&
        planTab === 'plan' &&
        (lens === 'moneyball' ? (
          <p className="faint">{t('nation.plan.moneyball')}</p>
        ) : (
          <CallupPlan
            lens={lens}
            nationId={nation.id}
            levelId={levelId}
            scopeKey={scopeKey}
            working={working}
            model={model}
            side={workingSide.side}
            squad={planned.squad}
            targets={targets}
          />
        ))}
    </section>
  );
}

/** The Nation view: the nation directory, or the chosen nation. */
export function NationView({ lens }: { lens: Lens }) {
  const navNat = useAppStore((s) => s.navNat);
  const navigate = useAppStore((s) => s.navigate);
  const [nation, setNation] = useState<NationDirRow | null>(null);
  const sex = useAppStore((s) => s.sexScope);
  // A nation handed over by the navigation is looked up in the directory for its name and strength.
  useEffect(() => {
    if (navNat === null) {
      setNation(null);
      return;
    }
    if (nation?.id === navNat) return;
    let live = true;
    setNation({ id: navNat, name: `Nation #${navNat}`, strength: null });
    invoke<NationDirRow[]>('db_query_nation_directory', { q: null, sex, scoutFog: false }).then(
      (rows) => {
        const found = (Array.isArray(rows) ? rows : []).find((row) => row.id === navNat);
        if (live && found) setNation(found);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [navNat, sex]);
  return (
    <>
      <div hidden={navNat !== null}>
        <NationDirectory
          lens={lens}
          onOpen={(chosen) => {
            setNation(chosen);
            navigate({ view: 'nation', nat: chosen.id, uid: null });
          }}
        />
      </div>
      {navNat !== null && nation !== null && nation.id === navNat && (
        <NationPage key={nation.id} lens={lens} nation={nation} onBack={() => navigate({ nat: null })} />
      )}
    </>
  );
}
