import { currentEdition } from '../store/saveContext';
import type { Edition } from '../shared/edition';
import { EDITION_RECORD, ROLE_RECORDS, SLOT_MAPS, type EditionRecord, type Phase } from './catalogueData';
import { foldSlot } from './familiarity';

/** One role of the page's role catalogue. */
export interface CatalogueRole {
  id: string;
  name: string;
  phase: 'IP' | 'OOP';
  key: readonly string[];
  preferable: readonly string[];
  slots: readonly string[];
  /** The role's home slot; the first of its slots when not given. */
  slot?: string;
}

// The roles the page rates with: the compiled-in catalogue unless another is installed.
function compiledCatalogue(): CatalogueRole[] {
  return ROLE_RECORDS.map((record) => ({
    id: record.id,
    name: record.name,
    phase: record.phase,
    key: record.key,
    preferable: record.preferable,
    slot: record.slot,
    slots: (['IP', 'OOP'] as const).flatMap((phase) =>
      Object.entries(SLOT_MAPS[phase])
        .filter(([, ids]) => ids.includes(record.id))
        .map(([slot]) => slot),
    ),
  }));
}

/**
 * The compiled catalogue as it applies on an edition: on FM27 with a role model of its own, only the roles
 * checked against FM27 and those with FM27 tiers, the latter rated with those tiers.
 */
export function editionCatalogue(edition: Edition, record: EditionRecord = EDITION_RECORD): CatalogueRole[] {
  const roles = compiledCatalogue();
  if (edition !== 'fm27' || record.role_model_equivalent_to_fm26) return roles;
  return roles.flatMap((role) => {
    const native = record.native_tiers[role.id];
    if (native) return [{ ...role, key: native.key, preferable: native.preferable }];
    return record.verified_roles.includes(role.id) ? [role] : [];
  });
}

let catalogue: readonly CatalogueRole[] = compiledCatalogue();
let slotMaps: Readonly<Record<Phase, Readonly<Record<string, readonly string[]>>>> | null = SLOT_MAPS;
let rolesById = new Map(catalogue.map((role) => [role.id, role]));
// The edition the compiled catalogue was last laid out for; null while a test's own catalogue is installed.
let catalogueEdition: Edition | null = 'fm26';

/** Lays the compiled catalogue out for the open save's edition when that changed. */
function followEdition(): void {
  if (catalogueEdition === null) return;
  const edition = currentEdition() ?? 'fm26';
  if (edition === catalogueEdition) return;
  catalogueEdition = edition;
  catalogue = editionCatalogue(edition);
  rolesById = new Map(catalogue.map((role) => [role.id, role]));
}
// The FM27 certification: every role it lists, checked against FM27 or not.
const FM27_CERTIFIED_ROLES: readonly string[] = [
  ...EDITION_RECORD.verified_roles,
  ...EDITION_RECORD.unverified_roles,
];

/** Installs the page's role catalogue (tests install their own); without roles, the compiled-in one again. */
export function installRoleCatalogue(roles: readonly CatalogueRole[] | null): void {
  catalogue = roles === null ? compiledCatalogue() : [...roles];
  slotMaps = roles === null ? SLOT_MAPS : null;
  rolesById = new Map(catalogue.map((role) => [role.id, role]));
  catalogueEdition = roles === null ? 'fm26' : null;
}

/** A catalogue role by id; an id outside the catalogue is a caller's bug. */
export function catalogueRole(id: string): CatalogueRole {
  followEdition();
  const role = rolesById.get(id);
  if (!role) throw new Error(`Unknown roleId: ${id}`);
  return role;
}

/** The role's home slot. */
export function homeSlot(role: CatalogueRole): string {
  return role.slot ?? role.slots[0] ?? '';
}

/** The roles a slot offers in one phase, in the slot map's order. */
export function slotRoles(slot: string, phase: Phase): CatalogueRole[] {
  followEdition();
  if (slotMaps)
    return (slotMaps[phase][slot] ?? []).flatMap((id) => {
      const role = rolesById.get(id);
      return role ? [role] : [];
    });
  return catalogue.filter((role) => role.phase === phase && role.slots.includes(slot));
}

/** The roles of one phase in catalogue order; both phases, in-possession first, without one. */
export function roleCatalogue(phase?: 'IP' | 'OOP'): CatalogueRole[] {
  followEdition();
  if (phase) return catalogue.filter((role) => role.phase === phase);
  return [
    ...catalogue.filter((role) => role.phase === 'IP'),
    ...catalogue.filter((role) => role.phase === 'OOP'),
  ];
}

/** A role's id from its display name in one phase (names match exactly); null for a name the catalogue lacks. */
export function roleIdByName(name: string | null | undefined, phase: 'IP' | 'OOP'): string | null {
  if (!name) return null;
  return roleCatalogue(phase).find((role) => role.name === name)?.id ?? null;
}

/** A role's attribute weights: its key attributes at 3, then its preferable ones at 1. */
export function roleWeights(role: CatalogueRole): Array<[string, number]> {
  return [
    ...role.key.map((a): [string, number] => [a, 3]),
    ...role.preferable.map((a): [string, number] => [a, 1]),
  ];
}

/** The open save's edition, and whether the role catalogue may be used with it. */
export interface EditionState {
  edition: 'fm26' | 'fm27';
  fm27: boolean;
  /** On FM27, true only once the compiled-in certification lists a role. */
  catalogueUsable: boolean;
}

export function editionState(certified: readonly string[] = FM27_CERTIFIED_ROLES): EditionState {
  const fm27 = currentEdition() === 'fm27';
  return { edition: fm27 ? 'fm27' : 'fm26', fm27, catalogueUsable: !fm27 || certified.length > 0 };
}

function pairKey([attribute, weight]: readonly [string, number]): string {
  return `${attribute}\u0000${weight}`;
}

/** The first catalogue role whose weights equal the list as a set of pairs of the same length; "" for none. */
export function catalogRoleForWeights(
  weights: ReadonlyArray<readonly [string, number]>,
  roles: readonly CatalogueRole[] = roleCatalogue(),
): string {
  if (weights.length === 0) return '';
  const wanted = new Set(weights.map(pairKey));
  const ordered = [...roles.filter((r) => r.phase === 'IP'), ...roles.filter((r) => r.phase === 'OOP')];
  for (const role of ordered) {
    const own = roleWeights(role);
    if (own.length !== weights.length) continue;
    const ownKeys = new Set(own.map(pairKey));
    if (ownKeys.size === wanted.size && [...wanted].every((key) => ownKeys.has(key))) return role.id;
  }
  return '';
}

/** Whether a role filter may be sent: any list on FM26; on FM27 only a catalogue role's, with the catalogue usable. */
export function roleWeightsUsable(
  weights: ReadonlyArray<readonly [string, number]>,
  state: EditionState = editionState(),
  roles: readonly CatalogueRole[] = roleCatalogue(),
): boolean {
  if (weights.length === 0) return false;
  if (!state.fm27) return true;
  return state.catalogueUsable && catalogRoleForWeights(weights, roles) !== '';
}

/** The in-possession roles playable at a position (a position of the weights table, such as "STC"). */
export function ipRolesOfPosition(
  position: string,
  roles: readonly CatalogueRole[] = roleCatalogue('IP'),
): CatalogueRole[] {
  const folded = foldSlot(position);
  return roles.filter((role) => role.phase === 'IP' && role.slots.some((slot) => foldSlot(slot) === folded));
}
