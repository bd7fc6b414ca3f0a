import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { ExportDialog } from '../profile/ExportDialog';
import {
  jsonText,
  markdownText,
  playerListDocument,
  squadListDocument,
  squadPlayerObject,
  type ExportObject,
} from '../profile/aiExport';
import type { PlayerProfile } from '../profile/profileModel';
import { useRevealed } from '../profile/profileStorage';
import { DialogFrame } from '../shared/DialogFrame';
import { COARSE_LABELS } from '../shared/pitch';
import { useAppStore, type Lens } from '../store';
import { isOnLoanGroup, type ClubSquads } from './clubPage';
import {
  LANES,
  autoXi,
  laneEntries,
  manualRankFrom,
  readRoleOverrides,
  readStoredXi,
  readTransferPlan,
  type PlanEntry,
} from '../planning';
import type { PlanningHostProps } from './planningPlaces';
import { usePlanningModel, type PlanningModel } from './planningModel';
import { useTransferPlanData } from './TransferPlanBoard';

export interface ExportRequest {
  kind: 'one' | 'all';
  groupIndex: number;
}

/** Every player's full profile for the export; a failed call leaves the document without players. */
export async function profilesOf(uids: readonly number[]): Promise<PlayerProfile[]> {
  try {
    const answers = await Promise.all(
      uids.map((uid) => invoke<PlayerProfile | null>('db_query_player_tessary', { uid })),
    );
    return answers.filter(
      (profile): profile is PlayerProfile => profile !== null && typeof profile === 'object',
    );
  } catch {
    return [];
  }
}

function playerName(row: { common_name?: string | null; uid: number } | undefined, uid: number): string {
  return row?.common_name || `#${uid}`;
}

/** The document's `tactic`: both shapes, the eleven with its role overrides, the gaps, positions and depth. */
export function tacticSection(host: PlanningHostProps, model: PlanningModel) {
  const rows = new Map(host.squad.map((row) => [row.uid, row]));
  const name = (uid: number) => playerName(rows.get(uid), uid);
  const saveId = host.saveId ?? '';
  const { ip, oop } = model.names;
  const stored = readStoredXi(saveId, model.formationKey, host.allowedXi);
  const xi =
    stored ??
    autoXi(model.ipCells, host.squad, {
      side: host.side,
      considered: model.considered,
      manualRank: manualRankFrom(model.savedOrder),
    }).xi;
  const overrides = readRoleOverrides(saveId, model.formationKey);
  return {
    formation: ip === oop ? ip : `IP ${ip} / OOP ${oop}`,
    formation_in_possession: ip,
    formation_out_of_possession: oop,
    in_possession: [...model.ipCells],
    out_of_possession: [...model.oopCells],
    xi: model.ipCells.map((cell, slot) => {
      const uid = xi[slot] ?? null;
      return {
        cell,
        player: uid === null ? '—' : name(uid),
        ip_role: overrides[slot]?.ipRoleId ?? null,
        oop_role: overrides[slot]?.oopRoleId ?? null,
      };
    }),
    gaps: model.gaps.map((gap) => ({
      position: gap.label,
      ip_best_pct: gap.ipBest === null ? null : Math.round(gap.ipBest),
      oop_best_pct: gap.oopBest === null ? null : Math.round(gap.oopBest),
      bodies: gap.bodies,
      want: gap.want,
      flags: [...gap.flags],
    })),
    considered_positions: host.squad.flatMap((row) => {
      const position = model.considered.get(row.uid);
      return position === undefined ? [] : [{ player: name(row.uid), position: COARSE_LABELS[position] }];
    }),
    depth: model.depth.rows.map((row) => ({ position: row.label, players: row.players.map(name) })),
  };
}

export function transferPlanSection(
  plan: readonly PlanEntry[],
  rows: ReadonlyMap<number, { common_name?: string | null; uid: number }>,
  projected: { before: number | null; after: number | null; unfilled_after: number },
) {
  const lanes = Object.fromEntries(
    LANES.map((lane) => [
      lane,
      laneEntries(plan, lane).map((entry) => ({
        name: playerName(rows.get(entry.uid), entry.uid),
        reason: entry.reason,
      })),
    ]),
  );
  return { lanes, projected_xi: { ...projected } };
}

/** The export for an AI of the shown group or of every squad, shown in the profile's export dialog. */
export function ClubExportDialog({
  request,
  squads,
  clubName,
  lens,
  host,
  onClose,
}: {
  request: ExportRequest;
  squads: ClubSquads;
  clubName: string | null;
  lens: Lens;
  host: PlanningHostProps;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const revealed = useRevealed(host.saveId);
  const model = usePlanningModel(host);
  const group = squads.groups[request.groupIndex];
  const planning = request.kind === 'one' && request.groupIndex === 0 && lens !== 'moneyball';
  const stored = useMemo(() => readTransferPlan(host.saveId ?? ''), [host.saveId]);
  const planData = useTransferPlanData({ ...host, squad: group?.players ?? [] }, model, planning, stored);
  const club = clubName ?? t('club.export.myClub');
  const abilityHidden = lens === 'full' && hideAbility;
  const groups =
    request.kind === 'all' ? squads.groups.filter((g) => !isOnLoanGroup(g)) : group ? [group] : [];
  const count = groups.reduce((sum, g) => sum + g.players.length, 0);
  const name =
    request.kind === 'all'
      ? `${club} ${t('club.export.allSquads')} (${lens})`
      : `${club} ${t('club.export.squad')} (${lens})`;
  const [profiles, setProfiles] = useState<PlayerProfile[][] | null>(null);
  useEffect(() => {
    let live = true;
    void Promise.all(groups.map((g) => profilesOf(g.players.map((p) => p.uid)))).then((lists) => {
      // A failed call anywhere leaves the document without players.
      if (live) setProfiles(lists);
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request.kind, request.groupIndex]);
  const ready = profiles !== null && (!planning || !planData.loading);
  const document = useMemo((): ExportObject | null => {
    if (!ready || profiles === null) return null;
    const objects = (list: PlayerProfile[]) =>
      list.map((profile) => squadPlayerObject(profile, lens, revealed));
    if (request.kind === 'all')
      return squadListDocument({
        lens,
        kind: 'club',
        label: club,
        squads: groups.map((g, i) => ({
          squad: g.club_name || 'squad',
          players: objects(profiles[i] ?? []),
        })),
        abilityHidden,
      });
    const players = objects(profiles[0] ?? []);
    const extra: Parameters<typeof playerListDocument>[0] = {
      lens,
      kind: 'club',
      label: `${club} — ${group?.club_name || 'squad'}`,
      players,
      abilityHidden,
    };
    if (planning) {
      if (model.sales.length > 0)
        extra.sellCandidates = model.sales.map((candidate) => ({
          name: candidate.name,
          reasons: candidate.reasons.map((reason) => reason.label),
          ask: candidate.ask ? { low: candidate.ask.low, high: candidate.ask.high } : null,
        }));
      extra.tactic = tacticSection(host, model);
      extra.transferPlan = transferPlanSection(planData.plan, planData.rows, planData.projected);
    }
    return playerListDocument(extra);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, profiles, lens, revealed, model, planData]);
  return <SquadExportFrame name={name} lens={lens} count={count} document={document} onClose={onClose} />;
}

/** A squad export's dialog: "Building…" while the players' profiles load, then the document. */
export function SquadExportFrame({
  name,
  lens,
  count,
  document,
  onClose,
}: {
  name: string;
  lens: Lens;
  count: number;
  document: ExportObject | null;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const title = t('club.export.title', { name, mode: lens });
  if (document === null)
    return (
      <DialogFrame className="export-dialog" title={title} onClose={onClose}>
        <p>{t('club.export.building', { n: count })}</p>
      </DialogFrame>
    );
  const json = jsonText(document);
  return <ExportDialog title={title} json={json} markdown={markdownText(name, json)} onClose={onClose} />;
}
