// The page's compiled-in role catalogue: every role of both phases with its home slot, the attribute tiers
// known so far, and the slot maps of each phase. Roles whose tiers are not written here keep empty lists and
// rate 0 until their tiers are added.

export type Phase = 'IP' | 'OOP';

export interface RoleRecord {
  id: string;
  name: string;
  /** The role's home slot. */
  slot: string;
  phase: Phase;
  key: readonly string[];
  preferable: readonly string[];
  unnecessary: readonly string[];
}

type Row = readonly [id: string, name: string, slot: string];

const IP_ROLES: readonly Row[] = [
  ['Goalkeeper', 'Goalkeeper', 'GK'],
  ['BallPlayingGoalkeeper', 'Ball-Playing Goalkeeper', 'GK'],
  ['NoNonsenseGoalkeeper', 'No-Nonsense Goalkeeper', 'GK'],
  ['CentralDefender', 'Centre-Back', 'DC'],
  ['BallPlayingDefender', 'Ball-Playing Centre-Back', 'DC'],
  ['NoNonsenseCentreBack', 'No-Nonsense Centre-Back', 'DC'],
  ['Libero', 'Advanced Centre-Back', 'DCL'],
  ['WideCentreBack', 'Wide Centre-Back', 'DCL'],
  ['OverlappingCentreBack', 'Overlapping Centre-Back', 'DCL'],
  ['FullBack', 'Full-Back', 'DL'],
  ['InvertedFullBack', 'Inside Full-Back', 'DL'],
  ['WingBack', 'Wing-Back', 'WBL'],
  ['AdvancedWingBack', 'Advanced Wing-Back', 'WBL'],
  ['InvertedWingBack', 'Inside Wing-Back', 'WBL'],
  ['PlaymakingWingBack', 'Playmaking Wing-Back', 'WBL'],
  ['DefensiveMidfielder', 'Defensive Midfielder', 'DMC'],
  ['DeepLyingPlaymaker', 'Deep-Lying Playmaker', 'DMC'],
  ['HalfBack', 'Half Back', 'DMC'],
  ['BoxToBoxMidfielder', 'Box-To-Box Midfielder', 'DMCL'],
  ['BoxToBoxPlaymaker', 'Box-To-Box Playmaker', 'DMCL'],
  ['CentralMidfielder', 'Central Midfielder', 'MC'],
  ['MidfieldPlaymaker', 'Midfield Playmaker', 'MC'],
  ['WideCentralMidfielder', 'Wide Central Midfielder', 'MCL'],
  ['WideMidfielder', 'Wide Midfielder', 'ML'],
  ['AttackingMidfielder', 'Attacking Midfielder', 'AMC'],
  ['AdvancedPlaymaker', 'Advanced Playmaker', 'AMC'],
  ['Trequartista', 'Free Role', 'AMC'],
  ['ShadowStriker', 'Second Striker', 'AMC'],
  ['ChannelMidfielder', 'Channel Midfielder', 'AMCL'],
  ['Winger', 'Winger', 'AML'],
  ['InsideForward', 'Inside Forward', 'AML'],
  ['WidePlaymaker', 'Playmaking Winger', 'AML'],
  ['WideForward', 'Wide Forward', 'AML'],
  ['InvertedWinger', 'Inside Winger', 'AML'],
  ['CentreForward', 'Centre Forward', 'STC'],
  ['Poacher', 'Poacher', 'STC'],
  ['TargetMan', 'Target Forward', 'STC'],
  ['DeepLyingForward', 'Deep-Lying Forward', 'STC'],
  ['FalseNumberNine', 'False Nine', 'STC'],
  ['ChannelForward', 'Channel Forward', 'STC'],
];

const OOP_ROLES: readonly Row[] = [
  ['OPGoalkeeper', 'Goalkeeper', 'GK'],
  ['OPLineKeeper', 'Line-Holding Keeper', 'GK'],
  ['OPSweeperKeeper', 'Sweeper Keeper', 'GK'],
  ['OPCentreBack', 'Centre-Back', 'DC'],
  ['OPCoveringCentreBack', 'Covering Centre-Back', 'DC'],
  ['OPStoppingCentreBack', 'Stopping Centre-Back', 'DC'],
  ['OPWideCentreBack', 'Wide Centre-Back', 'DCL'],
  ['OPCoveringWideCentreBack', 'Covering Wide Centre-Back', 'DCL'],
  ['OPStoppingWideCentreBack', 'Stopping Wide Centre-Back', 'DCL'],
  ['OPFullBack', 'Full-Back', 'DL'],
  ['OPHoldingFullBack', 'Holding Full-Back', 'DL'],
  ['OPPressingFullBack', 'Pressing Full-Back', 'DL'],
  ['OPWingBack', 'Wing-Back', 'WBL'],
  ['OPHoldingWingBack', 'Holding Wing-Back', 'WBL'],
  ['OPPressingWingBack', 'Pressing Wing-Back', 'WBL'],
  ['OPDefensiveMidfielder', 'Defensive Midfielder', 'DMC'],
  ['OPDroppingDefensiveMidfielder', 'Dropping Defensive Midfielder', 'DMC'],
  ['OPPressingDefensiveMidfielder', 'Pressing Defensive Midfielder', 'DMC'],
  ['OPScreeningDefensiveMidfielder', 'Screening Defensive Midfielder', 'DMC'],
  ['OPWideCoverDefensiveMidfielder', 'Wide Covering Defensive Midfielder', 'DMCL'],
  ['OPCentralMidfielder', 'Central Midfielder', 'MC'],
  ['OPPressingCentralMidfielder', 'Pressing Central Midfielder', 'MC'],
  ['OPScreeningCentralMidfielder', 'Screening Central Midfielder', 'MC'],
  ['OPWideCoverCentralMidfielder', 'Wide Covering Central Midfielder', 'MCL'],
  ['OPWideMidfielder', 'Wide Midfielder', 'ML'],
  ['OPTrackingWideMidfielder', 'Tracking Wide Midfielder', 'ML'],
  ['OPWideOutletWideMidfielder', 'Wide Outlet Wide Midfielder', 'ML'],
  ['OPAttackingMidfielder', 'Attacking Midfielder', 'AMC'],
  ['OPCentralOutletMidfielder', 'Central Outlet Midfielder', 'AMC'],
  ['OPTrackingAtackingMidfielder', 'Tracking Attacking Midfielder', 'AMC'],
  ['OPSplittingOutletAtackingMidfielder', 'Splitting Outlet Attacking Midfielder', 'AMCL'],
  ['OPWinger', 'Winger', 'AML'],
  ['OPInvertingOutletWinger', 'Inverting Outlet Winger', 'AML'],
  ['OPTrackingWinger', 'Tracking Winger', 'AML'],
  ['OPWideOutletWinger', 'Wide Outlet Winger', 'AML'],
  ['OPCentreForward', 'Centre Forward', 'STC'],
  ['OPCentralOutletCentreForward', 'Central Outlet Centre Forward', 'STC'],
  ['OPTrackingCentreForward', 'Tracking Centre Forward', 'STC'],
  ['OPSplittingOutletCentreForward', 'Splitting Outlet Centre Forward', 'STCL'],
];

interface Tiers {
  key: readonly string[];
  preferable: readonly string[];
  unnecessary?: readonly string[];
}

const TIERS: Readonly<Record<string, Tiers>> = {
  Goalkeeper: {
    key: [
      'AerialReach',
      'CommandOfArea',
      'Communication',
      'Handling',
      'Reflexes',
      'Agility',
      'Concentration',
      'Positioning',
    ],
    preferable: ['Kicking', 'OneOnOnes', 'Throwing', 'Anticipation', 'Decisions'],
    unnecessary: ['Eccentricity'],
  },
  CentralDefender: {
    key: ['Heading', 'Marking', 'Tackling', 'Anticipation', 'Positioning', 'JumpingReach', 'Strength'],
    preferable: ['Aggression', 'Bravery', 'Composure', 'Concentration', 'Decisions', 'Pace'],
    unnecessary: ['Passing'],
  },
  Poacher: {
    key: ['Finishing', 'Heading', 'Anticipation', 'Composure', 'Concentration', 'OffTheBall', 'Acceleration'],
    preferable: ['FirstTouch', 'Technique', 'Decisions', 'Balance'],
  },
  OPSweeperKeeper: {
    key: [
      'AerialReach',
      'CommandOfArea',
      'Communication',
      'Handling',
      'OneOnOnes',
      'Reflexes',
      'RushingOut',
      'Anticipation',
      'Decisions',
      'Agility',
    ],
    preferable: ['Eccentricity', 'Concentration', 'Positioning', 'Acceleration'],
  },
};

function records(rows: readonly Row[], phase: Phase): RoleRecord[] {
  return rows.map(([id, name, slot]) => {
    const tiers = TIERS[id];
    return {
      id,
      name,
      slot,
      phase,
      key: tiers?.key ?? [],
      preferable: tiers?.preferable ?? [],
      unnecessary: tiers?.unnecessary ?? [],
    };
  });
}

export const ROLE_RECORDS: readonly RoleRecord[] = [...records(IP_ROLES, 'IP'), ...records(OOP_ROLES, 'OOP')];

/** The slots of the slot maps, from the striker line back to the goalkeeper. */
export const ROLE_SLOTS = [
  'STCL',
  'STC',
  'STCR',
  'AML',
  'AMCL',
  'AMC',
  'AMCR',
  'AMR',
  'ML',
  'MCL',
  'MC',
  'MCR',
  'MR',
  'WBL',
  'DMCL',
  'DMC',
  'DMCR',
  'WBR',
  'DL',
  'DCL',
  'DC',
  'DCR',
  'DR',
  'GK',
] as const;

const STRIKERS = [
  'DeepLyingForward',
  'CentreForward',
  'TargetMan',
  'Poacher',
  'ChannelForward',
  'FalseNumberNine',
];
const WIDE_FORWARDS = ['Winger', 'InsideForward', 'WidePlaymaker', 'WideForward', 'InvertedWinger'];
const SIDE_DMC = [
  'DefensiveMidfielder',
  'DeepLyingPlaymaker',
  'BoxToBoxMidfielder',
  'HalfBack',
  'BoxToBoxPlaymaker',
];
const OOP_CENTRE_BACKS = ['OPCentreBack', 'OPCoveringCentreBack', 'OPStoppingCentreBack'];
const OOP_SIDE_CENTRE_BACKS = [
  ...OOP_CENTRE_BACKS,
  'OPWideCentreBack',
  'OPCoveringWideCentreBack',
  'OPStoppingWideCentreBack',
];

// The slot map rows the catalogue states; the other slots list the roles of their own home slot and its
// mirror, a side-central slot first the roles of its central slot.
const STATED_SLOTS: Readonly<Record<Phase, Readonly<Record<string, readonly string[]>>>> = {
  IP: {
    STCL: STRIKERS,
    STC: STRIKERS,
    STCR: STRIKERS,
    AML: WIDE_FORWARDS,
    AMR: WIDE_FORWARDS,
    DMC: ['DefensiveMidfielder', 'DeepLyingPlaymaker', 'HalfBack'],
    DMCL: SIDE_DMC,
    DMCR: SIDE_DMC,
    GK: ['Goalkeeper', 'BallPlayingGoalkeeper', 'NoNonsenseGoalkeeper'],
  },
  OOP: {
    GK: ['OPGoalkeeper', 'OPLineKeeper', 'OPSweeperKeeper'],
    DC: OOP_CENTRE_BACKS,
    DCL: OOP_SIDE_CENTRE_BACKS,
    DCR: OOP_SIDE_CENTRE_BACKS,
  },
};

/** The slot on the other side of the pitch: DL for DR, DCR for DCL; a central slot is its own mirror. */
export function mirrorSlot(slot: string): string {
  if (slot.endsWith('L')) return `${slot.slice(0, -1)}R`;
  if (slot.endsWith('R')) return `${slot.slice(0, -1)}L`;
  return slot;
}

function centralOf(slot: string): string | null {
  const side = /^(DC|DMC|MC|AMC|STC)[LR]$/.exec(slot);
  return side ? side[1]! : null;
}

function homeRoles(phase: Phase, slot: string): string[] {
  const slots = new Set([slot, mirrorSlot(slot)]);
  return ROLE_RECORDS.filter((role) => role.phase === phase && slots.has(role.slot)).map((role) => role.id);
}

function derivedSlotMap(phase: Phase): Record<string, string[]> {
  const map: Record<string, string[]> = {};
  for (const slot of ROLE_SLOTS) {
    const stated = STATED_SLOTS[phase][slot];
    if (stated) {
      map[slot] = [...stated];
      continue;
    }
    const central = centralOf(slot);
    map[slot] = [...new Set([...(central ? homeRoles(phase, central) : []), ...homeRoles(phase, slot)])];
  }
  return map;
}

/** Per phase, each slot with its roles in order. */
export const SLOT_MAPS: Readonly<Record<Phase, Readonly<Record<string, readonly string[]>>>> = {
  IP: derivedSlotMap('IP'),
  OOP: derivedSlotMap('OOP'),
};
