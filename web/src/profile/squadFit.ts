import { invoke } from '../ipc';
import type { PlayerAttrs } from '../data/playerTypes';
import { registerSaveCache } from '../store/saveContext';
import { catalogueCells } from '../planning/formations';
import {
  bestRoleAt,
  depthChart,
  exactRoleFitOf,
  flaggedGaps,
  formationNeeds,
  positionGaps,
  rolesOfCells,
  sideDataFrom,
  type PlanningPlayer,
  type RoleFitOf,
  type SideData,
} from '../planning';
import type { ClubSquads } from '../data/clubSquads';
import { catalogueRole } from '../roles/catalogue';
import { roleFitsAvailable } from '../roles/planningServices';

// How a player outside the managed club would fill that club's gaps in its 4-3-3 (in possession).

/** The shape the profile's squad fit is measured against. */
export const SQUAD_FIT_FORMATION = '4-3-3';

export interface ManagedSquad {
  clubId: number;
  players: PlanningPlayer[];
  side: SideData;
}

export interface SquadFit {
  /** The gap position's label, e.g. "D (C)". */
  slot: string;
  /** His fit there, a whole percent. */
  pct: number;
  roleId: string;
  roleName: string;
}

export type SquadFitTone = 'good' | 'average' | 'low';

/** Good from 65, average from 45, low below. */
export function squadFitTone(pct: number): SquadFitTone {
  if (pct >= 65) return 'good';
  if (pct >= 45) return 'average';
  return 'low';
}

/**
 * The managed squad's gap where this player fits best in possession: none when the squad has no gap or he
 * fits none of its positions.
 */
export function squadFit(
  squad: ManagedSquad,
  player: { uid: number; side: PlayerAttrs },
  fitOf: RoleFitOf = exactRoleFitOf(),
): SquadFit | null {
  const cells = catalogueCells(SQUAD_FIT_FORMATION);
  if (!cells) return null;
  const needs = formationNeeds(cells);
  const depth = depthChart({ players: squad.players, side: squad.side, needs, moneyball: false });
  const gaps = flaggedGaps(
    positionGaps({
      needs,
      rows: depth.rows,
      wants: {},
      useFits: true,
      players: squad.players,
      side: squad.side,
      fitOf,
    }),
  );
  const own = sideDataFrom([player.side]).get(player.uid);
  if (!own) return null;
  let best: SquadFit | null = null;
  let bestPct = -1;
  for (const gap of gaps) {
    const need = needs.find((entry) => entry.position === gap.position);
    if (!need) continue;
    const role = bestRoleAt(player.uid, own, gap.position, rolesOfCells(need.cells, 'IP'), fitOf);
    if (!role || role.pct <= bestPct) continue;
    bestPct = role.pct;
    best = {
      slot: gap.label,
      pct: Math.round(role.pct),
      roleId: role.roleId,
      roleName: catalogueRole(role.roleId).name,
    };
  }
  return best;
}

// The managed squad (senior group) with its side data, asked once per managed club and save.
const managedSquads = new Map<number, Promise<ManagedSquad | null>>();
registerSaveCache(() => managedSquads.clear());

async function fetchManagedSquad(clubId: number): Promise<ManagedSquad | null> {
  const squads = await invoke<ClubSquads>('db_query_club_squads', { seniorClubId: clubId });
  const players = squads?.groups?.[0]?.players ?? [];
  if (players.length === 0) return { clubId, players: [], side: new Map() };
  const answer = await invoke<PlayerAttrs[]>('db_query_player_attrs', {
    uids: players.map((row) => row.uid),
  });
  return { clubId, players, side: sideDataFrom(Array.isArray(answer) ? answer : []) };
}

/** The managed club's squad; a failed call is not kept, so the next profile asks again. */
export function managedSquad(clubId: number): Promise<ManagedSquad | null> {
  let pending = managedSquads.get(clubId);
  if (!pending) {
    pending = fetchManagedSquad(clubId).catch(() => {
      managedSquads.delete(clubId);
      return null;
    });
    managedSquads.set(clubId, pending);
  }
  return pending;
}

/** Whether the profile shows a squad fit at all: a known managed club, a player of another club, role fits. */
export function squadFitApplies(
  managedClubId: number | null | undefined,
  player: { club_id?: number | null; is_ours?: boolean | null },
): managedClubId is number {
  if (managedClubId === null || managedClubId === undefined || managedClubId <= 0) return false;
  if (player.is_ours || player.club_id === managedClubId) return false;
  return roleFitsAvailable();
}
