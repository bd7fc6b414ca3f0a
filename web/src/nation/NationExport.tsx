import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { PlayerListRow } from '../data/playerTypes';
import { playerListDocument, squadPlayerObject, type ExportObject } from '../profile/aiExport';
import type { PlayerProfile } from '../profile/profileModel';
import { useRevealed } from '../profile/profileStorage';
import { profilesOf, SquadExportFrame, tacticSection } from '../team/ClubExport';
import type { PlanningHostProps } from '../team/planningPlaces';
import { useAppStore, type Lens } from '../store';
import { callupPlanEntries, type CallupPlanSource } from './callupPlanEntries';
import { callupPlanSection, exportListKind, nationExportName } from './nationExport';
import { readOverrides } from './nationModel';

/** What the plan's sections are worked out from: the page's working set and its planning model. */
export interface NationPlanSource extends Omit<CallupPlanSource, 'overrides' | 'lens' | 'hideAbility'> {
  host: PlanningHostProps;
  scopeKey: string;
  /** The read of the working set's attributes has ended. */
  sideSettled: boolean;
}

/**
 * The export of the shown list: every player's full profile; outside Moneyball mode the tactic summary and
 * the call-up plan as the page has them.
 */
function NationExportDialog({
  lens,
  name,
  uids,
  plan,
  onClose,
}: {
  lens: Lens;
  name: string;
  uids: readonly number[];
  plan: NationPlanSource;
  onClose: () => void;
}) {
  const hideAbility = useAppStore((s) => s.hideAbility);
  const saveId = useAppStore((s) => s.readStatus?.save_id ?? null);
  const revealed = useRevealed(saveId);
  const [overrides] = useState(() => readOverrides(plan.scopeKey));
  const [profiles, setProfiles] = useState<PlayerProfile[] | null>(null);
  useEffect(() => {
    let live = true;
    void profilesOf(uids).then((list) => {
      if (live) setProfiles(list);
    });
    return () => {
      live = false;
    };
  }, [uids]);
  const roles = lens !== 'moneyball';
  const ready = profiles !== null && (!roles || plan.sideSettled);
  // Once built, the document stays as it is while the page reads its lists again behind the dialog.
  const [built, setBuilt] = useState<ExportObject | null>(null);
  const document = useMemo((): ExportObject | null => {
    if (built !== null || !ready || profiles === null) return null;
    const options: Parameters<typeof playerListDocument>[0] = {
      lens,
      kind: 'nation',
      label: name,
      players: profiles.map((profile) => squadPlayerObject(profile, lens, revealed)),
      abilityHidden: lens === 'full' && hideAbility,
    };
    if (roles) {
      options.tactic = tacticSection(plan.host, plan.model);
      const entries = callupPlanEntries({ ...plan, lens, hideAbility, overrides });
      options.callupPlan = callupPlanSection(
        plan.levelId,
        entries,
        new Map(plan.working.map((row) => [row.uid, row])),
      );
    }
    return playerListDocument(options);
    // The page hands a new plan object on each render; its parts name what the document depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    built,
    ready,
    profiles,
    lens,
    name,
    revealed,
    hideAbility,
    roles,
    overrides,
    plan.host,
    plan.model,
    plan.side,
    plan.working,
    plan.squad,
    plan.targets,
    plan.levelId,
    plan.nationId,
  ]);
  useEffect(() => {
    if (document !== null) setBuilt(document);
  }, [document]);
  return (
    <SquadExportFrame
      name={name}
      lens={lens}
      count={uids.length}
      document={built ?? document}
      onClose={onClose}
    />
  );
}

export interface NationExportProps {
  lens: Lens;
  /** The nation's name as the page shows it. */
  nationName: string;
  /** The list tab on show and the rows it shows. */
  tab: string;
  rows: readonly PlayerListRow[];
  plan: NationPlanSource;
}

/** "Export for AI" of the managed nation's shown list; an open dialog outlives a reload of the list. */
export function NationExport({ lens, nationName, tab, rows, plan }: NationExportProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState<{ name: string; uids: number[] } | null>(null);
  const start = () => {
    const kind = exportListKind(tab);
    const name = nationExportName(nationName, t(`nation.export.describe.${kind}`), plan.levelId);
    setOpen({ name, uids: rows.map((row) => row.uid) });
  };
  return (
    <>
      {rows.length > 0 && (
        <button type="button" className="btn nation-export" title={t('nation.export.tip')} onClick={start}>
          {t('nation.export.button')}
        </button>
      )}
      {open && (
        <NationExportDialog
          lens={lens}
          name={open.name}
          uids={open.uids}
          plan={plan}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
