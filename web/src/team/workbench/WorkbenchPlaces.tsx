import { useCallback, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../../ipc';
import type { PlayerListRow } from '../../data/playerTypes';
import { catalogueRole } from '../../roles';
import { roleFitsAvailable } from '../../roles/planningServices';
import { gameTerm } from '../../i18n';
import { fogForRow, roleFitRange, type FogMap } from '../../scout/fog';
import { isFullyKnown } from '../../shared/players';
import { PITCH_CELLS, type PitchCell } from '../../shared/pitch';
import { setPositionOverride } from '../../profile/profileStorage';
import { appStore, useAppStore } from '../../store';
import { formationAdvice, type FormationAdvice, type ScoredShape } from '../../planning/advice';
import { manualRankFrom } from '../../planning/autoXi';
import { flaggedGaps } from '../../planning/gaps';
import { NO_TARGET_LIMITS, searchTargets, targetReach } from '../../planning/targets';
import { MONEYBALL_ROLES_NOTICE } from '../PlanningPanels';
import { usePlanningModel, type PlanningModel } from '../planningModel';
import type { PlanningHostProps } from '../planningHost';
import { FormationAdvicePanel, type SuggestedRole } from './FormationAdvicePanel';
import { XiWorkbench, shortlistTrialists, type Trialist, type TrialistSource } from './XiWorkbench';

// The club page's places of the XI workbench and the formation advice panel.

/**
 * The manual rank of an editable workbench, kept while the saved depth order reads the same: the planning model
 * reads the order again on every formation change, and a new map would rebuild the eleven.
 */
function useManualRank(editable: boolean, model: PlanningModel): ReadonlyMap<number, number> | undefined {
  const order = JSON.stringify(model.savedOrder);
  return useMemo(
    () => (editable ? manualRankFrom(JSON.parse(order) as PlanningModel['savedOrder']) : undefined),
    [editable, order],
  );
}

/** The last advice worked out, shared by both places so the shapes are ranked once per squad and shape. */
let lastAdvice: { key: string; side: unknown; advice: FormationAdvice | null } | null = null;

function useAdvice(host: PlanningHostProps, model: PlanningModel): FormationAdvice | null {
  const manualRank = useManualRank(host.editable, model);
  return useMemo(() => {
    // The advice belongs to the managed club's page; other clubs' workbenches do without its figure.
    if (!host.editable || host.lens === 'moneyball' || !model.fits) return null;
    const key = [
      host.squad.map((row) => row.uid).join(','),
      model.ipCells.join(','),
      host.lens,
      host.editable,
      model.formationKey,
    ].join('::');
    if (lastAdvice && lastAdvice.key === key && lastAdvice.side === host.side) return lastAdvice.advice;
    const context = { side: host.side, considered: model.considered, ...(manualRank ? { manualRank } : {}) };
    const advice = formationAdvice({
      players: host.squad,
      context,
      fits: model.fits,
      currentCells: model.ipCells,
      roleFitsAvailable: roleFitsAvailable(),
    });
    lastAdvice = { key, side: host.side, advice };
    return advice;
  }, [host.squad, host.side, host.lens, host.editable, model, manualRank]);
}

/** The XI workbench on the club page: editable on the managed club's page, with the shadow eleven there. */
export function WorkbenchPlace(host: PlanningHostProps) {
  const { t } = useTranslation();
  const model = usePlanningModel(host);
  const advice = useAdvice(host, model);
  const shortlist = useAppStore((s) => s.shortlistColl);
  const managedReach = useAppStore((s) => s.managedReach);
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const manualRank = useManualRank(host.editable, model);
  const flagged = flaggedGaps(model.gapsIp);
  const activeUids = shortlist.lists.find((list) => list.id === shortlist.activeId)?.uids ?? [];
  const squadKey = host.squad.map((row) => row.uid).join(',');
  const poolKey = `${activeUids.join(',')}::${flagged.map((gap) => gap.position).join(',')}::${squadKey}`;
  const load = useCallback(async (): Promise<Trialist[]> => {
    const inSquad = new Set(host.squad.map((row) => row.uid));
    const outside = activeUids.filter((uid) => !inSquad.has(uid));
    let shortlisted: PlayerListRow[] = [];
    try {
      shortlisted = await shortlistTrialists(outside);
    } catch {
      shortlisted = [];
    }
    const reach = targetReach(managedReach, managedClubId, host.squad);
    const query = (filter: object) =>
      invoke<PlayerListRow[]>('db_query_players', { filter }).then((rows) =>
        Array.isArray(rows) ? rows : [],
      );
    const targets: PlayerListRow[] = [];
    for (const gap of flagged) {
      try {
        targets.push(
          ...(await searchTargets(
            { position: gap.position, squad: host.squad, limits: NO_TARGET_LIMITS, sex: host.sex, reach },
            query,
          )),
        );
      } catch {
        // A failed search leaves that gap without targets.
      }
    }
    return [
      ...shortlisted.map((row) => ({ row, tag: 'shortlist' as const })),
      ...targets.map((row) => ({ row, tag: 'target' as const })),
    ];
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [poolKey, managedReach, managedClubId, host.sex]);
  const nation = host.nation;
  const trialistSource: TrialistSource | null = useMemo(
    () => (host.editable && !nation ? { key: poolKey, load } : null),
    [host.editable, nation, poolKey, load],
  );
  const fitRangeOf = useMemo(() => {
    if (host.lens !== 'scout') return undefined;
    const rows = new Map(host.squad.map((row) => [row.uid, row]));
    const answers = new Map(host.sideAnswer.map((answer) => [answer.uid, answer]));
    const fogs = new Map<number, FogMap | null>();
    return (uid: number, roleId: string) => {
      let fog = fogs.get(uid);
      if (fog === undefined) {
        const row = rows.get(uid);
        const answer = answers.get(uid);
        fog =
          row && answer && !isFullyKnown(row)
            ? fogForRow({ ...row, positions: answer.positions, attributes: answer.attributes })
            : null;
        fogs.set(uid, fog);
      }
      const side = host.side.get(uid);
      return fog && side ? roleFitRange(side.attributes, fog, roleId) : null;
    };
  }, [host.lens, host.squad, host.sideAnswer, host.side]);
  if (host.saveId === null) return null;
  if (host.lens === 'moneyball')
    return (
      <section className="panel xi-workbench">
        <p className="notice" data-notice="roles">
          {t(MONEYBALL_ROLES_NOTICE)}
        </p>
      </section>
    );
  return (
    <XiWorkbench
      squad={host.squad}
      lens={host.lens}
      side={host.side}
      editable={host.editable}
      scope={host.saveId}
      saveId={nation?.saveId ?? host.saveId}
      allowed={host.allowedXi}
      {...(nation
        ? {
            preferred: nation.called,
            mark: nation.called,
            consideredScope: host.saveId,
            onConsidered: (uid: number, position: string | null) =>
              setPositionOverride(host.saveId, uid, position ?? ''),
          }
        : {})}
      considered={model.considered}
      {...(manualRank ? { manualRank } : {})}
      fitOf={model.fitOf}
      {...(fitRangeOf ? { fitRangeOf } : {})}
      advice={advice}
      trialistSource={trialistSource}
      onOpenPlayer={(uid) => appStore.getState().navigate({ uid })}
    />
  );
}

/** "Best shape for this squad", shown when the advice exists. */
export function AdvicePanelPlace(host: PlanningHostProps) {
  const model = usePlanningModel(host);
  const advice = useAdvice(host, model);
  if (!advice) return null;
  const suggestedRoles = (shape: ScoredShape, phase: 'IP' | 'OOP'): SuggestedRole[] =>
    shape.slots
      .filter((slot) => slot.uid !== null)
      .map((slot) => {
        let best: { roleId: string; pct: number } | null = null;
        for (const position of PITCH_CELLS[slot.cell as PitchCell].natural) {
          const found = model.fits?.best(slot.uid as number, position, phase) ?? null;
          if (found && (!best || found.pct > best.pct)) best = found;
        }
        return { cell: slot.cell, roleId: best?.roleId ?? null };
      });
  const roleName = (roleId: string) => {
    try {
      return gameTerm(catalogueRole(roleId).name);
    } catch {
      return roleId;
    }
  };
  return <FormationAdvicePanel advice={advice} suggestedRoles={suggestedRoles} roleName={roleName} />;
}
