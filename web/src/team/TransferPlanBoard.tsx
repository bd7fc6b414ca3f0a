import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { gameTerm } from '../i18n';
import { invoke } from '../ipc';
import { abilityColour } from '../money';
import type { PlayerListRow } from '../data/playerTypes';
import type { XiCandidate } from '../planning/bestXi';
import { foggedAttributesAnswer } from '../scout/fog';
import { basePlayerFilter } from '../shared/filters';
import { currentEdition } from '../store/saveContext';
import { countsAsGoalkeeper } from '../roles';
import { useAppStore } from '../store';
import {
  LANES,
  NO_TARGET_LIMITS,
  flaggedGaps,
  laneEntries,
  projectedXi,
  readTransferPlan,
  sideDataFrom,
  transferPlan,
  writeTransferPlan,
  type Lane,
  type PlanEntry,
  type ProjectedXi,
} from '../planning';
import type { PlanningHostProps } from './planningPlaces';
import { useMarketTargets, useOutsideSide, usePlanningModel, type PlanningModel } from './planningModel';
import { MONEYBALL_ROLES_NOTICE } from './PlanningPanels';
import { formatDecimal } from '../i18n/format';
import {
  askInterestVerdicts,
  askLoanVerdicts,
  interestSupportExperimental,
  loanAskable,
  type InterestVerdict,
} from '../verdicts';

const LANE_LABEL: Record<Lane, string> = {
  KEEP: 'club.plan.lane.keep',
  FRINGE: 'club.plan.lane.fringe',
  SELL: 'club.plan.lane.sell',
  INCOMING: 'club.plan.lane.targets',
};

const TARGETS_FOLDED = 5;

/** The shortlisted players outside the squad, as player rows. */
function useShortlistRows(squadUids: ReadonlySet<number>): { rows: PlayerListRow[]; loading: boolean } {
  const shortlist = useAppStore((s) => s.shortlist);
  const wanted = useMemo(() => [...shortlist].filter((uid) => !squadUids.has(uid)), [shortlist, squadUids]);
  const [state, setState] = useState<{ rows: PlayerListRow[]; loading: boolean }>({
    rows: [],
    loading: wanted.length > 0,
  });
  const key = wanted.join(',');
  useEffect(() => {
    if (wanted.length === 0) {
      setState({ rows: [], loading: false });
      return;
    }
    let live = true;
    setState((current) => ({ rows: current.rows, loading: true }));
    invoke<PlayerListRow[]>('db_query_players', {
      filter: { ...basePlayerFilter(), uids: wanted, limit: wanted.length, hide_retiring: false },
    }).then(
      (rows) => live && setState({ rows: Array.isArray(rows) ? rows : [], loading: false }),
      () => live && setState({ rows: [], loading: false }),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return state;
}

type Fm27Chip = { transfer: string; loan: string | null };

/** FM27's verdicts for the Targets lane in the Full lens; a failed call counts its players as unknown. */
function useFm27Chips(rows: readonly PlayerListRow[], active: boolean): Map<number, Fm27Chip> | 'checking' {
  const { t } = useTranslation();
  const [chips, setChips] = useState<Map<number, Fm27Chip> | 'checking'>('checking');
  const key = rows.map((row) => row.uid).join(',');
  useEffect(() => {
    if (!active || rows.length === 0) {
      setChips(new Map());
      return;
    }
    let live = true;
    setChips('checking');
    const classText = (verdict: InterestVerdict | undefined) =>
      verdict?.cls === 'interested'
        ? gameTerm('Interested')
        : verdict?.cls === 'notInterested'
          ? gameTerm('Not Interested')
          : t('club.plan.interestUnknown');
    void (async () => {
      const experimentalTag = await interestSupportExperimental();
      const transfer = await askInterestVerdicts(rows.map((row) => row.uid));
      const loanUids = rows.filter(loanAskable).map((row) => row.uid);
      const loan = await askLoanVerdicts(loanUids);
      if (!live) return;
      const map = new Map<number, Fm27Chip>();
      for (const row of rows) {
        const text = classText(transfer.verdicts.get(row.uid));
        map.set(row.uid, {
          transfer: experimentalTag ? `${t('club.plan.experimental')} · ${text}` : text,
          loan: loan.verdicts.has(row.uid)
            ? `${t('club.plan.loanLabel')}: ${classText(loan.verdicts.get(row.uid))}`
            : null,
        });
      }
      setChips(map);
    })();
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, active]);
  return chips;
}

/** The move chip outside FM27: realistic transfer, loan only, or out of reach. */
export function moveChip(row: PlayerListRow): 'transfer' | 'loan' | 'out' {
  if (row.transfer_realism === 'realistic' && row.not_for_sale !== true) return 'transfer';
  if (
    row.loan_realism === 'realistic' &&
    row.unavailable_for_loan !== true &&
    row.contract_type !== 'Loan' &&
    row.club_id != null
  )
    return 'loan';
  return 'out';
}

/** The plan's lanes, rows and projected eleven: the shortlist and the gap targets are searched for it. */
export function useTransferPlanData(
  host: PlanningHostProps,
  model: PlanningModel,
  enabled: boolean,
  stored: ReadonlyMap<number, Lane>,
): { plan: PlanEntry[]; rows: Map<number, PlayerListRow>; projected: ProjectedXi; loading: boolean } {
  const squadUids = useMemo(() => new Set(host.squad.map((row) => row.uid)), [host.squad]);
  const shortlist = useShortlistRows(squadUids);
  const targets = useMarketTargets(host, model.gapsIp, NO_TARGET_LIMITS, enabled);
  const targetRows = useMemo(() => {
    const out = new Map<number, { row: PlayerListRow; gaps: string[] }>();
    for (const gap of flaggedGaps(model.gapsIp))
      for (const row of targets.byGap[gap.position] ?? []) {
        const entry = out.get(row.uid) ?? { row, gaps: [] };
        entry.gaps.push(gap.label);
        out.set(row.uid, entry);
      }
    return out;
  }, [model.gapsIp, targets.byGap]);
  const plan = useMemo(
    () =>
      transferPlan({
        squadUids: host.squad.map((row) => row.uid),
        candidates: model.sales,
        depthRows: model.depthIp.rows,
        shortlisted: shortlist.rows.map((row) => row.uid),
        targets: [...targetRows.values()].map(({ row, gaps }) => ({ uid: row.uid, gaps })),
        stored,
        loading: shortlist.loading || targets.loading,
      }),
    [host.squad, model, shortlist, targetRows, stored, targets.loading],
  );
  const rows = useMemo(() => {
    const map = new Map<number, PlayerListRow>();
    for (const row of host.squad) map.set(row.uid, row);
    for (const row of shortlist.rows) map.set(row.uid, row);
    for (const { row } of targetRows.values()) map.set(row.uid, row);
    return map;
  }, [host.squad, shortlist.rows, targetRows]);
  const incomingUids = useMemo(
    () => plan.filter((entry) => !entry.inSquad).map((entry) => entry.uid),
    [plan],
  );
  const outsideSide = useOutsideSide(incomingUids);
  const projected = useMemo(() => {
    // Incoming players are rated as the lens shows them: in Scout by what the scouts know.
    const shownOutside = outsideSide.map((answer) => {
      const row = rows.get(answer.uid);
      return row ? foggedAttributesAnswer(row, answer, host.lens) : answer;
    });
    const side = new Map([...host.side, ...sideDataFrom(shownOutside)]);
    const candidates = new Map<number, XiCandidate>();
    for (const [uid, data] of side) {
      const row = rows.get(uid);
      const known = Object.keys(data.familiarity).length > 0;
      const goalkeeper = known ? countsAsGoalkeeper(data.familiarity) : row?.best_position_short === 'GK';
      candidates.set(uid, { uid, attributes: data.attributes, familiarity: data.familiarity, goalkeeper });
    }
    return projectedXi(
      plan,
      candidates,
      host.squad.map((row) => row.uid),
      model.ipCells,
    );
  }, [plan, host.side, host.squad, host.lens, outsideSide, rows, model.ipCells]);

  return { plan, rows, projected, loading: shortlist.loading || targets.loading };
}

/** The transfer plan tab's board: four lanes, the projected eleven, drag and drop and the card menu. */
export function TransferPlanBoard({
  host,
  onOpenPlayer,
}: {
  host: PlanningHostProps;
  onOpenPlayer: (uid: number) => void;
}) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const model = usePlanningModel(host);
  const saveId = host.saveId ?? '';
  const moneyball = host.lens === 'moneyball';
  const [stored, setStored] = useState(() => readTransferPlan(saveId));
  useEffect(() => setStored(readTransferPlan(saveId)), [saveId]);
  const [menu, setMenu] = useState<number | null>(null);
  const [unfolded, setUnfolded] = useState(false);

  const { plan, rows, projected } = useTransferPlanData(host, model, !moneyball, stored);
  const fm27 = currentEdition() === 'fm27';
  const incomingRows = useMemo(
    () => plan.filter((entry) => entry.lane === 'INCOMING').flatMap((entry) => rows.get(entry.uid) ?? []),
    [plan, rows],
  );
  const chips = useFm27Chips(incomingRows, fm27 && host.lens === 'full');

  if (moneyball)
    return (
      <p className="notice" data-notice="roles">
        {t(MONEYBALL_ROLES_NOTICE)}
      </p>
    );

  const place = (uid: number, lane: Lane | null) => {
    const next = new Map(stored);
    if (lane === null) next.delete(uid);
    else next.set(uid, lane);
    writeTransferPlan(saveId, next);
    setStored(next);
    setMenu(null);
  };
  const abilityShown = host.lens === 'full' && !hideAbility;
  const before = projected.before;
  const after = projected.after;
  const change = before !== null && after !== null ? Math.round((after - before) * 10) / 10 : null;

  const card = (entry: PlanEntry) => {
    const row = rows.get(entry.uid);
    const chip =
      entry.lane !== 'INCOMING' || !row
        ? null
        : fm27
          ? host.lens !== 'full'
            ? null
            : chips === 'checking'
              ? t('verdicts.line.checking')
              : [chips.get(entry.uid)?.transfer, chips.get(entry.uid)?.loan].filter(Boolean).join(' · ')
          : t(`club.plan.chip.${moveChip(row)}`);
    return (
      <li
        key={entry.uid}
        className={`plan-card${entry.manual ? ' manual' : ''}`}
        draggable
        data-uid={entry.uid}
        onDragStart={(event) => event.dataTransfer.setData('text/plain', String(entry.uid))}
      >
        <button type="button" className="linklike plan-name" onClick={() => onOpenPlayer(entry.uid)}>
          {row?.common_name || `#${entry.uid}`}
        </button>
        <small className="plan-meta">
          {row?.best_position_short ?? '—'} · {t('club.plan.age', { age: row?.age ?? '—' })}
          {abilityShown && typeof row?.ca === 'number' && (
            <>
              {' · '}
              <span style={{ color: abilityColour(row.ca) }}>{row.ca}</span>
            </>
          )}
        </small>
        {entry.reason && <small className="plan-reason">{entry.reason}</small>}
        {chip && <span className="chip plan-chip">{chip}</span>}
        <button
          type="button"
          className="plan-menu-button"
          aria-label={t('club.plan.menu')}
          title={t('club.plan.menu')}
          onClick={() => setMenu(menu === entry.uid ? null : entry.uid)}
        >
          ⋯
        </button>
        {menu === entry.uid && (
          <div className="plan-menu" role="menu">
            {LANES.filter((lane) => lane !== entry.lane).map((lane) => (
              <button key={lane} type="button" role="menuitem" onClick={() => place(entry.uid, lane)}>
                {t('club.plan.moveTo', { lane: t(LANE_LABEL[lane]) })}
              </button>
            ))}
            {entry.manual && (
              <button type="button" role="menuitem" onClick={() => place(entry.uid, null)}>
                {t('club.plan.resetAuto')}
              </button>
            )}
          </div>
        )}
      </li>
    );
  };

  return (
    <section className="panel transfer-plan">
      <header className="panel-head">
        <h3>{t('club.plan.title')}</h3>
        <span className="plan-xi">
          {t('club.plan.xi')} {before ?? '—'} → {after ?? '—'}
          {change !== null && ` (${change >= 0 ? '+' : ''}${formatDecimal(change, 1)})`}
          {projected.unfilled_after > 0 &&
            ` · ⚠ ${t('club.plan.uncovered', { n: projected.unfilled_after })}`}
        </span>
        <button
          type="button"
          className="btn-ghost"
          title={t('club.plan.resetTip')}
          onClick={() => {
            writeTransferPlan(saveId, new Map());
            setStored(new Map());
          }}
        >
          {t('club.plan.reset')}
        </button>
      </header>
      <p className="faint">{t('club.plan.note')}</p>
      <div className="plan-lanes">
        {LANES.map((lane) => {
          const entries = laneEntries(plan, lane);
          let shown = entries;
          let hidden = 0;
          if (lane === 'INCOMING' && !unfolded) {
            const always = entries.filter((entry) => entry.shortlisted || entry.manual);
            const others = entries.filter((entry) => !entry.shortlisted && !entry.manual);
            shown = [...always, ...others.slice(0, TARGETS_FOLDED)];
            hidden = Math.max(0, others.length - TARGETS_FOLDED);
          }
          return (
            <div
              key={lane}
              className="plan-lane"
              data-lane={lane}
              onDragOver={(event) => event.preventDefault()}
              onDrop={(event) => {
                event.preventDefault();
                const uid = Number(event.dataTransfer.getData('text/plain'));
                if (Number.isInteger(uid) && uid !== 0) place(uid, lane);
              }}
            >
              <h4>
                {t(LANE_LABEL[lane])} <small>{entries.length}</small>
              </h4>
              {lane === 'FRINGE' && entries.length > 0 && (
                <p className="faint">{t('club.plan.fringeHint')}</p>
              )}
              {lane === 'INCOMING' && <p className="faint">{t('club.plan.targetsHint')}</p>}
              {lane === 'INCOMING' && entries.length === 0 && (
                <p className="faint">{t('club.plan.targetsEmpty')}</p>
              )}
              <ul>{shown.map(card)}</ul>
              {lane === 'INCOMING' && hidden > 0 && (
                <button type="button" className="btn-ghost" onClick={() => setUnfolded(true)}>
                  {t('club.plan.showMore', { n: hidden })}
                </button>
              )}
              {lane === 'INCOMING' && unfolded && entries.length > TARGETS_FOLDED && (
                <button type="button" className="btn-ghost" onClick={() => setUnfolded(false)}>
                  {t('club.plan.showFewer')}
                </button>
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
