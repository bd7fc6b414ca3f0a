import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { LruCache } from '../planning/lru';
import { NOT_FOR_SALE, formatMoney, formatWage } from '../money/money';
import type { CountedPlayers, PlayerListRow } from '../data/playerTypes';
import { reachFilterFields, type ManagedReach } from '../saves/managedReach';
import { withLensFog } from '../scout/lensFog';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import { isFullyKnown } from '../shared/players';
import { appStore, useAppStore, type Lens } from '../store';
import { positionLabel, searchSlotOf } from './positionRows';
import {
  hasAgreedTransfer,
  isFreeAgent,
  isValidValue,
  monthsToExpiry,
  pickRecruits,
  priceOf,
  recruitLists,
  weeklyWage,
  type AnalysisPlayer,
  type RankedNeed,
  type RecruitCandidate,
  type RecruitPick,
} from './squadAnalysis';
import { formatDecimal } from '../i18n/format';

const MAX_POSITIONS = 4;
const CACHE_SIZE = 4;

/** The last answers of the per-position searches, the least recently used dropped first. */
const answers = new LruCache<PlayerListRow[]>(CACHE_SIZE);

/** Empties the search cache (tests). */
export function clearRecruitCache() {
  answers.clear();
}

async function search(filter: PlayerFilter, context: string): Promise<PlayerListRow[]> {
  const key = `${context}::${JSON.stringify(filter)}`;
  const hit = answers.get(key);
  if (hit) return hit;
  const answer = await invoke<CountedPlayers>('db_query_players_counted', { filter });
  const rows = Array.isArray(answer?.rows) ? answer.rows : [];
  answers.set(key, rows);
  return rows;
}

/** The positions searched: the ranked needs with a reason, the successor positions, then the other rows. */
export function recruitPositions(
  ranked: readonly RankedNeed[],
  successorPositions: readonly string[],
): string[] {
  const out: string[] = [];
  const add = (pos: string) => {
    if (!out.includes(pos) && out.length < MAX_POSITIONS) out.push(pos);
  };
  ranked.filter((row) => row.reason !== null).forEach((row) => add(row.pos));
  successorPositions.forEach(add);
  ranked.forEach((row) => add(row.pos));
  return out;
}

interface SearchInput {
  positions: string[];
  reach: ManagedReach;
  sex: 0 | 1 | null;
  lens: Lens;
  hideAbility: boolean;
  topWage: number | null;
  dearest: number | null;
  context: string;
}

async function searchCandidates(input: SearchInput): Promise<RecruitCandidate[]> {
  const out: RecruitCandidate[] = [];
  for (const pos of input.positions) {
    const base: PlayerFilter = {
      ...basePlayerFilter(),
      slots: [searchSlotOf(pos)],
      position_exact: true,
      ...reachFilterFields(input.reach, 'transfer'),
      sex: input.sex,
      sort_by: 'ca',
      sort_dir: 'desc',
      limit: 40,
    };
    const priced = { ...base, wage_max: input.topWage, value_max: input.dearest };
    const keep = (rows: PlayerListRow[]) => rows.filter((row) => !row.is_ours && !hasAgreedTransfer(row));
    let rows = keep(await search(withLensFog(priced, input.lens, input.hideAbility), input.context));
    let stretch = false;
    if (rows.length === 0 && (input.topWage !== null || input.dearest !== null)) {
      rows = keep(await search(withLensFog(base, input.lens, input.hideAbility), input.context));
      stretch = true;
    }
    for (const row of rows) out.push({ ...row, pos, stretch });
  }
  return out;
}

function outlook(player: RecruitCandidate, months: number | null): string | null {
  if (isFreeAgent(player)) return 'analysis.recruit.outlook.free';
  if (player.transfer_listed) return 'analysis.recruit.outlook.listed';
  if (player.listed_by_request) return 'analysis.recruit.outlook.asked';
  if (months !== null && months >= 0 && months <= 6) return 'analysis.recruit.outlook.running';
  const happiness = player.happiness;
  if (typeof happiness === 'number' && happiness < 0) return 'analysis.recruit.outlook.unsettled';
  if (typeof happiness === 'number' && months !== null) return 'analysis.recruit.outlook.settled';
  return null;
}

function RecruitCard({
  pick,
  bestAt,
  gameDate,
  dearest,
  topWage,
  abilityShown,
}: {
  pick: RecruitPick;
  bestAt: Record<string, { ca: number | null; name: string } | undefined>;
  gameDate: number | null;
  dearest: number | null;
  topWage: number | null;
  abilityShown: boolean;
}) {
  const { t } = useTranslation();
  const p = pick.player;
  const months = monthsToExpiry(p.contract_expiry_packed, gameDate);
  const chip = outlook(p, months);
  const price = priceOf(p);
  let fee: string;
  if (p.club_id === null || p.club_id === undefined) fee = t('analysis.recruit.free');
  else if (p.value_native === NOT_FOR_SALE) fee = t('analysis.recruit.notForSale');
  else fee = formatMoney(p.value_native ?? null);
  const wage = weeklyWage(p);
  const best = bestAt[p.pos];
  let reason: string;
  if (pick.category === 'upgrade' && best)
    reason = t('analysis.recruit.reason.upgrade', { name: best.name, pos: positionLabel(p.pos) });
  else
    reason = t(`analysis.recruit.reason.${pick.category}`, {
      age: p.age ?? '',
      pos: positionLabel(p.pos),
      n: months ?? 0,
    });
  return (
    <li className="an-recruit">
      <span className="an-cat">
        {pick.other ? t('analysis.recruit.other') : t(`analysis.recruit.cat.${pick.category}`)}
        {p.stretch && <em> · {t('analysis.recruit.stretch')}</em>}
      </span>
      <button type="button" className="linkish" onClick={() => appStore.getState().select(p.uid)}>
        {p.common_name || `#${p.uid}`}
      </button>
      <span className="an-meta">
        {t('analysis.recruit.meta', { age: p.age ?? '—', pos: positionLabel(p.pos) })}
        {abilityShown && typeof p.ca === 'number' ? ` · CA ${p.ca}` : ''} · {p.club_name ?? '—'}
      </span>
      <span className="an-reason">{reason}</span>
      <span className="an-chips">
        {chip && <span className="chip">{t(chip)}</span>}
        <span className="chip">{t('analysis.recruit.fee', { fee })}</span>
        {wage !== null && (
          <span className="chip">{t('analysis.recruit.earns', { wage: formatWage(wage) })}</span>
        )}
        {months !== null && months >= 1 && months <= 12 && (
          <span className="chip">{t('analysis.recruit.contract', { n: months })}</span>
        )}
        {p.transfer_listed === true && chip !== 'analysis.recruit.outlook.listed' && (
          <span className="chip">{t('analysis.recruit.outlook.listed')}</span>
        )}
        {price !== null && dearest !== null && price > dearest && (
          <span className="chip warn">
            {t('analysis.recruit.costs', { n: formatDecimal(price / dearest, 1) })}
          </span>
        )}
        {wage !== null && topWage !== null && wage > topWage && (
          <span className="chip warn">
            {t('analysis.recruit.wants', { n: formatDecimal(wage / topWage, 1) })}
          </span>
        )}
      </span>
    </li>
  );
}

export function RecruitmentPanel({
  ranked,
  successors,
  firstTeam,
  allPlayers,
  lens,
  abilityShown,
}: {
  ranked: readonly RankedNeed[];
  successors: readonly { player: AnalysisPlayer; pos: string }[];
  firstTeam: readonly PlayerListRow[];
  allPlayers: readonly PlayerListRow[];
  lens: Lens;
  abilityShown: boolean;
}) {
  const { t } = useTranslation();
  const reach = useAppStore((s) => s.managedReach);
  const sex = useAppStore((s) => s.ctxSex);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const readStatus = useAppStore((s) => s.readStatus);
  const gameDate = readStatus?.game_date_packed ?? null;
  const successorPositions = useMemo(() => [...new Set(successors.map((s) => s.pos))], [successors]);
  const positions = useMemo(() => recruitPositions(ranked, successorPositions), [ranked, successorPositions]);
  const squadUids = useMemo(() => new Set(allPlayers.map((p) => p.uid)), [allPlayers]);
  let topWage: number | null = null;
  let dearest: number | null = null;
  for (const p of firstTeam) {
    const wage = weeklyWage(p);
    if (wage !== null && wage > 0 && (topWage === null || wage > topWage)) topWage = wage;
    if (isValidValue(p.value_native) && (dearest === null || p.value_native > dearest))
      dearest = p.value_native;
  }
  const [state, setState] = useState<{ candidates: RecruitCandidate[] | null; failed: boolean }>({
    candidates: null,
    failed: false,
  });
  const context = `${readStatus?.save_id ?? ''}::${readStatus?.last_read_at ?? 0}`;
  const positionsKey = positions.join(',');
  useEffect(() => {
    if (!reach || positions.length === 0) return;
    let live = true;
    setState({ candidates: null, failed: false });
    searchCandidates({ positions, reach, sex, lens, hideAbility, topWage, dearest, context }).then(
      (candidates) => live && setState({ candidates, failed: false }),
      () => live && setState({ candidates: [], failed: true }),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [reach, positionsKey, sex, lens, hideAbility, topWage, dearest, context]);

  const bestAt = useMemo(() => {
    const map: Record<string, { ca: number | null; name: string } | undefined> = {};
    for (const row of ranked)
      map[row.pos] = row.best
        ? { ca: row.bestCa, name: row.best.common_name || `#${row.best.uid}` }
        : { ca: null, name: '' };
    return map;
  }, [ranked]);
  const picks = useMemo(() => {
    if (!state.candidates) return [];
    const pool = state.candidates.filter(
      (p) => !squadUids.has(p.uid) && (lens !== 'scout' || isFullyKnown(p)),
    );
    const known = allPlayers.map((p) => p.ca).filter((ca): ca is number => typeof ca === 'number');
    const squadAverage = known.length ? known.reduce((a, b) => a + b, 0) / known.length : null;
    return pickRecruits(
      recruitLists(pool, { bestAt, squadAverage, successorPositions, gameDatePacked: gameDate }),
    );
  }, [state.candidates, squadUids, lens, allPlayers, bestAt, successorPositions, gameDate]);

  let body;
  if (!reach) body = <p className="empty">{t('analysis.recruit.noReach')}</p>;
  else if (state.failed) body = <p className="empty">{t('analysis.recruit.failed')}</p>;
  else if (!state.candidates) body = <p className="empty">{t('analysis.recruit.searching')}</p>;
  else if (picks.length === 0) body = <p className="empty">{t('analysis.recruit.none')}</p>;
  else
    body = (
      <ul className="an-recruits">
        {picks.map((pick) => (
          <RecruitCard
            key={pick.player.uid}
            pick={pick}
            bestAt={bestAt}
            gameDate={gameDate}
            dearest={dearest}
            topWage={topWage}
            abilityShown={abilityShown}
          />
        ))}
      </ul>
    );
  return (
    <section className="panel an-panel an-recruitment">
      <header className="panel-head">
        <h3>{t('analysis.recruit.title')}</h3>
        <span className="sub">{positions.map(positionLabel).join(' · ')}</span>
      </header>
      {body}
    </section>
  );
}
