import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { PlayerListRow } from '../data/playerTypes';
import { setPositionOverride } from '../profile/profileStorage';
import type { CoarsePosition } from '../shared/pitch';
import type { Lens } from '../store';
import { GapsPanel, SquadDepthPanel, type GapTargetSource } from '../team/PlanningPanels';
import type { PlanningModel } from '../team/planningModel';
import { usePlanningModel } from '../team/planningModel';
import { AdvicePlace, FormationPlace, type PlanningHostProps } from '../team/planningPlaces';
import { gapTargets, type EligibleNation } from './nationModel';
import type { PlayersSide } from './usePlayersSide';

// The managed nation's "Tactic" tab: the club page's planning tools over the working set, kept under the
// nation's planning scope.

export interface NationHostInput {
  saveId: string | null;
  /** The planning scope key of the nation and level. */
  scopeKey: string;
  lens: Lens;
  working: readonly PlayerListRow[];
  side: PlayersSide;
  /** The called-up squad. */
  squad: readonly PlayerListRow[];
  sex: 0 | 1 | null;
}

/** The planning host of the managed nation: the working set in place of the squad, under the scope key. */
export function useNationHost(input: NationHostInput): PlanningHostProps {
  const { saveId, scopeKey, lens, working, side, squad, sex } = input;
  const called = useMemo(() => new Set(squad.map((row) => row.uid)), [squad]);
  const allowedXi = useMemo(() => new Set(working.map((row) => row.uid)), [working]);
  return useMemo(
    () => ({
      saveId: saveId === null ? null : scopeKey,
      clubId: null,
      lens,
      editable: true,
      squad: working,
      sideAnswer: side.answer,
      side: side.side,
      allowedXi,
      reach: null,
      sex,
      ...(saveId === null ? {} : { nation: { saveId, called } }),
    }),
    [saveId, scopeKey, lens, working, side.answer, side.side, allowedXi, sex, called],
  );
}

type DepthScope = 'pool' | 'callups';

const NOBODY: ReadonlySet<number> = new Set();

export interface NationTacticProps {
  host: PlanningHostProps;
  /** The planning model over the whole working set. */
  model: PlanningModel;
  targets: ReadonlyMap<number, EligibleNation>;
  onOpenPlayer: (uid: number) => void;
}

/** The XI workbench and its advice, the pool or call-up depth chart, and the gaps with targets from the pool. */
export function NationTactic({ host, model, targets, onOpenPlayer }: NationTacticProps) {
  const { t } = useTranslation();
  const [scope, setScope] = useState<DepthScope>('pool');
  const called = host.nation?.called ?? NOBODY;
  const calledHost = useMemo(
    () => ({ ...host, squad: host.squad.filter((row) => called.has(row.uid)) }),
    [host, called],
  );
  const calledModel = usePlanningModel(calledHost);
  const rows = useMemo(() => new Map(host.squad.map((row) => [row.uid, row])), [host.squad]);
  const targetSource: GapTargetSource = useMemo(
    () => ({
      none: t('nation.tactic.noGaps'),
      of: (position: CoarsePosition) => {
        const depthRow = model.depth.rows.find((row) => row.position === position)?.players ?? [];
        return gapTargets(depthRow, called, rows, targets).map((pick) => ({
          row: pick.row,
          tag:
            pick.tag === 'recruitable'
              ? {
                  text: t('nation.tactic.recruitable'),
                  ...(pick.verify ? { title: t('nation.tactic.recruitableTip') } : {}),
                }
              : pick.tag === 'verify'
                ? { text: t('nation.plan.verify'), title: t('nation.plan.verifyTip') }
                : null,
        }));
      },
    }),
    [model, called, rows, targets, t],
  );
  const onConsidered = (uid: number, position: CoarsePosition | null) =>
    setPositionOverride(host.saveId, uid, position ?? '');
  const depthHost = scope === 'pool' ? host : calledHost;
  const depthModel = scope === 'pool' ? model : calledModel;
  const scopeSwitch = (
    <span className="seg" role="group">
      {(['pool', 'callups'] as const).map((which) => (
        <button
          key={which}
          type="button"
          className={scope === which ? 'on' : ''}
          aria-pressed={scope === which}
          onClick={() => setScope(which)}
        >
          {t(which === 'pool' ? 'nation.tactic.scopePool' : 'nation.tactic.scopeCallups')}
        </button>
      ))}
    </span>
  );
  return (
    <div className="nation-tactic">
      <div className="club-place">
        <FormationPlace {...host} />
      </div>
      <div className="club-place">
        <AdvicePlace {...host} />
      </div>
      <div className="planning-tools">
        <SquadDepthPanel
          host={depthHost}
          model={depthModel}
          rows={rows}
          onOpenPlayer={onOpenPlayer}
          extras={{
            title: t(scope === 'pool' ? 'nation.tactic.poolDepth' : 'nation.tactic.callupDepth'),
            headExtra: scopeSwitch,
            mark: { uids: called, tip: t('nation.tactic.inCallup') },
            onConsidered,
          }}
        />
        <GapsPanel
          host={host}
          model={model}
          rows={rows}
          onOpenPlayer={onOpenPlayer}
          targetSource={targetSource}
        />
      </div>
    </div>
  );
}
