import { useEffect, useMemo, useState } from 'react';
import { invoke } from '../ipc';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { roleFitsAvailable } from '../roles/planningServices';
import { isFullyKnown } from '../shared/players';
import { useAppStore } from '../store';
import {
  buildFitTable,
  depthChart,
  formationNeeds,
  lensRoleFitOf,
  positionGaps,
  readDepthOrder,
  readDepthWants,
  saleCandidates,
  searchTargets,
  flaggedGaps,
  targetReach,
  targetsCache,
  type DepthChart,
  type DepthOrder,
  type DepthWants,
  type FitTable,
  type FormationNeed,
  type PositionGap,
  type RoleFitOf,
  type SaleCandidate,
  type TargetLimits,
} from '../planning';
import type { PlanningHostProps } from './planningHost';
import { useConsideredPositions, useSaveFormation } from './usePlanning';

export const DEPTH_EVENT = 'fmt:depth';

export function announceDepth(): void {
  window.dispatchEvent(new Event(DEPTH_EVENT));
}

/** Re-renders on a change of the stored depth wants or order. */
function useDepthTick(): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const bump = () => setTick((n) => n + 1);
    window.addEventListener(DEPTH_EVENT, bump);
    return () => window.removeEventListener(DEPTH_EVENT, bump);
  }, []);
  return tick;
}

/** Everything the planning panels, the transfer plan and the export work out from the shown squad. */
export interface PlanningModel {
  saveId: string;
  formationKey: string;
  ipCells: ReturnType<typeof useSaveFormation>['formation']['ipCells'];
  oopCells: ReturnType<typeof useSaveFormation>['formation']['oopCells'];
  names: { ip: string; oop: string };
  /** The phase the workbench shows; the depth chart and the gaps measure its shape. */
  phase: ReturnType<typeof useSaveFormation>['phase'];
  considered: ReturnType<typeof useConsideredPositions>;
  /** The needs of the shape the workbench shows, and of the in-possession shape. */
  needs: FormationNeed[];
  ipNeeds: FormationNeed[];
  wants: DepthWants;
  savedOrder: DepthOrder;
  depth: DepthChart;
  depthIp: DepthChart;
  /** Role fits are available for the save's edition. */
  fitsAvailable: boolean;
  fitOf: RoleFitOf;
  fits: FitTable | null;
  gaps: PositionGap[];
  gapsIp: PositionGap[];
  sales: SaleCandidate[];
}

export function usePlanningModel(host: PlanningHostProps): PlanningModel {
  const saveId = host.saveId ?? '';
  const { formation, phase } = useSaveFormation(host.saveId);
  const considered = useConsideredPositions(host.saveId);
  const gameDate = useAppStore((s) => s.readStatus?.game_date_packed ?? null);
  const tick = useDepthTick();
  const moneyball = host.lens === 'moneyball';
  return useMemo(() => {
    const shownCells = phase === 'oop' ? formation.oopCells : formation.ipCells;
    const needs = formationNeeds(shownCells);
    const ipNeeds = formationNeeds(formation.ipCells);
    const wants = readDepthWants(saveId);
    const savedOrder = readDepthOrder(saveId, formation.key);
    const base = { players: host.squad, side: host.side, considered, moneyball, savedOrder, wants };
    const depth = depthChart({ ...base, needs });
    const depthIp = depthChart({ ...base, needs: ipNeeds, moneyball: false });
    const fitsAvailable = roleFitsAvailable();
    const rows = new Map(host.squad.map((row) => [row.uid, row]));
    const fitOf = lensRoleFitOf(host.lens, rows, host.sideAnswer);
    const fits = fitsAvailable
      ? buildFitTable(
          host.squad.map((row) => row.uid),
          host.side,
          fitOf,
        )
      : null;
    const useFits = fitsAvailable && !moneyball;
    const gapInput = { wants, useFits, players: host.squad, side: host.side, fitOf };
    const gaps = positionGaps({ ...gapInput, needs, rows: depth.rows });
    const gapsIp = positionGaps({ ...gapInput, useFits: fitsAvailable, needs: ipNeeds, rows: depthIp.rows });
    const sales = saleCandidates({ players: host.squad, side: host.side, considered, savedOrder, gameDate });
    return {
      saveId,
      formationKey: formation.key,
      ipCells: formation.ipCells,
      oopCells: formation.oopCells,
      names: { ip: formation.ip, oop: formation.oop },
      phase,
      considered,
      needs,
      ipNeeds,
      wants,
      savedOrder,
      depth,
      depthIp,
      fitsAvailable,
      fitOf,
      fits,
      gaps,
      gapsIp,
      sales,
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    host.squad,
    host.side,
    host.sideAnswer,
    host.lens,
    saveId,
    formation,
    phase,
    considered,
    gameDate,
    tick,
    moneyball,
  ]);
}

/** Whether the lens lets a row's ability be known exactly. */
export function knownExactly(lens: string) {
  return (row: Parameters<typeof isFullyKnown>[0]) => lens !== 'scout' || isFullyKnown(row);
}

export interface TargetsState {
  /** Per gap position, its targets. */
  byGap: Record<string, PlayerListRow[]>;
  loading: boolean;
}

/** The market targets of the flagged gaps, cached per save, read, pass, gaps, squad, limits and lens. */
export function useMarketTargets(
  host: PlanningHostProps,
  gaps: readonly PositionGap[],
  limits: TargetLimits,
  enabled: boolean,
): TargetsState {
  const lastReadAt = useAppStore((s) => s.readStatus?.last_read_at ?? null);
  const recPassEpoch = useAppStore((s) => s.recPassEpoch);
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const managedReach = useAppStore((s) => s.managedReach);
  const flagged = flaggedGaps(gaps);
  const key = [
    host.saveId ?? '',
    lastReadAt ?? 0,
    recPassEpoch,
    flagged.map((gap) => gap.position).join(','),
    host.squad.map((row) => row.uid).join(','),
    JSON.stringify(limits),
    host.lens,
    host.sex ?? '',
  ].join('::');
  const [state, setState] = useState<TargetsState>({ byGap: {}, loading: enabled && flagged.length > 0 });
  useEffect(() => {
    if (!enabled || flagged.length === 0) {
      setState({ byGap: {}, loading: false });
      return;
    }
    let live = true;
    let pending = targetsCache.get(key);
    if (!pending) {
      const reach = targetReach(managedReach, managedClubId, host.squad);
      const query = (filter: object) =>
        invoke<PlayerListRow[]>('db_query_players', { filter }).then((rows) =>
          Array.isArray(rows) ? rows : [],
        );
      pending = Promise.all(
        flagged.map(async (gap) => {
          try {
            const rows = await searchTargets(
              { position: gap.position, squad: host.squad, limits, sex: host.sex, reach },
              query,
            );
            return [gap.position, rows] as const;
          } catch {
            return [gap.position, [] as PlayerListRow[]] as const;
          }
        }),
      ).then((entries) => Object.fromEntries(entries));
      targetsCache.set(key, pending);
    }
    setState((current) => ({ byGap: current.byGap, loading: true }));
    void pending.then((byGap) => live && setState({ byGap, loading: false }));
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, enabled]);
  return state;
}

/** The side data of players outside the squad (shortlist, targets), asked once per list. */
export function useOutsideSide(uids: readonly number[]): PlayerAttrs[] {
  const [answer, setAnswer] = useState<PlayerAttrs[]>([]);
  const wanted = [...uids].sort((a, b) => a - b).join(',');
  useEffect(() => {
    if (uids.length === 0) {
      setAnswer([]);
      return;
    }
    let live = true;
    invoke<PlayerAttrs[]>('db_query_player_attrs', { uids: [...uids] }).then(
      (result) => live && setAnswer(Array.isArray(result) ? result : []),
      () => live && setAnswer([]),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wanted]);
  return answer;
}
