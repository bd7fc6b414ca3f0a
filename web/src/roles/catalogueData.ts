// The page's compiled-in role catalogue: every role of both phases with its home slot and attribute tiers,
// the slot maps of each phase, the scored attribute keys with their names and editor groups, the tactical
// styles and the edition record.
import { CELL_ORDER } from '../shared/pitch';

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
  unnecessary: readonly string[];
}

/** A role's tiers written as blank-separated attribute keys: Key, Preferred, then Unnecessary. */
function tiers(key: string, preferable: string, unnecessary = ''): Tiers {
  const words = (text: string) => text.split(' ').filter((word) => word !== '');
  return { key: words(key), preferable: words(preferable), unnecessary: words(unnecessary) };
}

// The game's Key, Preferred and Unnecessary attributes of every role.
const TIERS: Readonly<Record<string, Tiers>> = {
  Goalkeeper: tiers(
    'AerialReach CommandOfArea Communication Handling Reflexes Agility Concentration Positioning',
    'Kicking OneOnOnes Throwing Anticipation Decisions',
    'Eccentricity',
  ),
  BallPlayingGoalkeeper: tiers(
    'AerialReach CommandOfArea Communication Handling Kicking Reflexes Composure Concentration Positioning Agility',
    'FirstTouch Passing OneOnOnes Throwing Anticipation Decisions Vision',
  ),
  NoNonsenseGoalkeeper: tiers(
    'AerialReach CommandOfArea Communication Handling Reflexes Concentration Positioning Agility',
    'Kicking OneOnOnes Anticipation Bravery Decisions',
    'Eccentricity Passing',
  ),
  CentralDefender: tiers(
    'Heading Marking Tackling Anticipation Positioning JumpingReach Strength',
    'Aggression Bravery Composure Concentration Decisions Pace',
    'Passing',
  ),
  BallPlayingDefender: tiers(
    'Heading Marking Passing Tackling Composure Positioning JumpingReach Strength',
    'FirstTouch Technique Aggression Anticipation Bravery Concentration Decisions Vision Pace',
  ),
  NoNonsenseCentreBack: tiers(
    'Heading Marking Tackling Positioning JumpingReach Strength',
    'Aggression Anticipation Bravery Concentration',
    'Dribbling Passing Flair',
  ),
  Libero: tiers(
    'FirstTouch Heading Marking Passing Tackling Technique Composure Decisions Positioning JumpingReach',
    'Dribbling Anticipation Bravery Concentration Vision Pace Stamina Strength',
  ),
  WideCentreBack: tiers(
    'Heading Marking Tackling Positioning JumpingReach Pace Strength',
    'Crossing Dribbling Passing Technique Aggression Anticipation Bravery Composure Concentration Decisions Stamina',
  ),
  OverlappingCentreBack: tiers(
    'Crossing Dribbling Marking Tackling Positioning Pace Stamina Strength',
    'Heading Passing Technique Anticipation Composure Decisions OffTheBall WorkRate JumpingReach',
  ),
  FullBack: tiers(
    'Marking Tackling Anticipation Concentration Positioning Teamwork',
    'Crossing Passing Decisions WorkRate Pace Stamina',
  ),
  InvertedFullBack: tiers(
    'Heading Marking Tackling Positioning Strength',
    'Dribbling FirstTouch Passing Technique Aggression Anticipation Bravery Composure Concentration Decisions JumpingReach Pace',
  ),
  WingBack: tiers(
    'Crossing Dribbling Marking Tackling OffTheBall Teamwork WorkRate Acceleration Stamina',
    'FirstTouch Passing Technique Anticipation Concentration Decisions Positioning Agility Balance Pace',
  ),
  AdvancedWingBack: tiers(
    'Crossing Dribbling Technique OffTheBall Teamwork WorkRate Acceleration Stamina',
    'FirstTouch Marking Passing Tackling Anticipation Decisions Flair Positioning Agility Balance Pace',
  ),
  InvertedWingBack: tiers(
    'Passing Tackling Anticipation Decisions Teamwork',
    'Dribbling FirstTouch Marking Technique Composure Concentration OffTheBall Positioning Vision WorkRate Acceleration Agility Stamina',
  ),
  PlaymakingWingBack: tiers(
    'FirstTouch Passing Technique Composure Decisions Teamwork Vision',
    'Crossing Dribbling Marking Tackling Anticipation OffTheBall Positioning WorkRate Acceleration Agility Stamina',
  ),
  DefensiveMidfielder: tiers(
    'Tackling Anticipation Concentration Positioning Teamwork',
    'FirstTouch Marking Passing Aggression Composure Decisions WorkRate Stamina Strength',
  ),
  DeepLyingPlaymaker: tiers(
    'FirstTouch Passing Technique Composure Decisions Teamwork Vision',
    'Anticipation Positioning Balance',
  ),
  HalfBack: tiers(
    'Marking Tackling Anticipation Composure Concentration Decisions Positioning Teamwork',
    'FirstTouch Passing Aggression Bravery WorkRate JumpingReach Stamina Strength',
  ),
  BoxToBoxMidfielder: tiers(
    'Passing Tackling OffTheBall Teamwork WorkRate Stamina',
    'Dribbling Finishing FirstTouch LongShots Technique Aggression Anticipation Composure Decisions Positioning Acceleration Balance Pace Strength',
  ),
  BoxToBoxPlaymaker: tiers(
    'FirstTouch Passing Technique Decisions OffTheBall Teamwork Vision WorkRate Stamina',
    'Dribbling LongShots Tackling Anticipation Composure Flair Acceleration Balance',
  ),
  CentralMidfielder: tiers(
    'FirstTouch Passing Tackling Decisions Teamwork',
    'Technique Anticipation Composure Concentration Positioning Vision WorkRate Stamina',
  ),
  MidfieldPlaymaker: tiers(
    'FirstTouch Passing Technique Composure Decisions OffTheBall Teamwork Vision',
    'Dribbling Anticipation Flair Agility',
  ),
  WideCentralMidfielder: tiers(
    'FirstTouch Passing Technique Decisions Teamwork WorkRate',
    'Crossing Dribbling Anticipation Composure OffTheBall Vision Stamina',
  ),
  WideMidfielder: tiers(
    'Crossing Passing Decisions Teamwork WorkRate',
    'FirstTouch Tackling Technique Anticipation Composure Concentration OffTheBall Positioning Vision Stamina',
  ),
  AttackingMidfielder: tiers(
    'FirstTouch LongShots Passing Technique Anticipation Decisions Flair OffTheBall',
    'Dribbling Finishing Composure Vision Agility',
  ),
  AdvancedPlaymaker: tiers(
    'FirstTouch Passing Technique Composure Decisions OffTheBall Teamwork Vision',
    'Dribbling Anticipation Flair Agility',
  ),
  Trequartista: tiers(
    'Dribbling FirstTouch Passing Technique Composure Decisions Flair OffTheBall Vision',
    'Finishing Anticipation Acceleration Agility Balance',
    'Tackling Marking WorkRate',
  ),
  ShadowStriker: tiers(
    'Dribbling Finishing FirstTouch Anticipation Composure OffTheBall Acceleration',
    'Passing Technique Concentration Decisions WorkRate Agility Balance Pace Stamina',
  ),
  ChannelMidfielder: tiers(
    'Dribbling FirstTouch Passing Technique OffTheBall WorkRate Acceleration Stamina',
    'Crossing Anticipation Decisions Teamwork Vision Agility Pace',
  ),
  Winger: tiers(
    'Crossing Dribbling Technique Acceleration Agility',
    'FirstTouch Passing OffTheBall WorkRate Balance Pace Stamina',
  ),
  InsideForward: tiers(
    'Dribbling Finishing FirstTouch Technique OffTheBall Acceleration Agility',
    'LongShots Passing Anticipation Composure Flair WorkRate Balance Pace Stamina',
  ),
  WidePlaymaker: tiers(
    'Dribbling FirstTouch Passing Technique Decisions Teamwork Vision',
    'Composure OffTheBall Agility',
  ),
  WideForward: tiers(
    'Dribbling Finishing FirstTouch Technique Anticipation OffTheBall Acceleration',
    'Crossing Heading Passing Composure Decisions WorkRate Agility Balance Pace Stamina',
  ),
  InvertedWinger: tiers(
    'Crossing Dribbling Passing Technique Acceleration Agility',
    'FirstTouch LongShots Composure Decisions OffTheBall Vision WorkRate Balance Pace Stamina',
  ),
  CentreForward: tiers(
    'Finishing FirstTouch Heading Technique Composure OffTheBall Strength',
    'Dribbling LongShots Passing Anticipation Decisions Teamwork Acceleration Agility JumpingReach',
  ),
  Poacher: tiers(
    'Finishing Heading Anticipation Composure Concentration OffTheBall Acceleration',
    'FirstTouch Technique Decisions Balance',
  ),
  TargetMan: tiers(
    'Heading Bravery Composure JumpingReach Strength',
    'Finishing FirstTouch Aggression Anticipation Decisions OffTheBall Teamwork Balance',
  ),
  DeepLyingForward: tiers(
    'FirstTouch Passing Technique Composure Decisions OffTheBall Teamwork',
    'Finishing Anticipation Flair Vision Balance Strength',
  ),
  FalseNumberNine: tiers(
    'Dribbling FirstTouch Passing Technique Composure Decisions OffTheBall Vision Acceleration Agility',
    'Finishing Anticipation Flair Teamwork Balance',
  ),
  ChannelForward: tiers(
    'Dribbling Finishing FirstTouch OffTheBall WorkRate Acceleration Pace',
    'Crossing Technique Anticipation Composure Decisions Teamwork Agility Stamina',
  ),
  OPGoalkeeper: tiers(
    'AerialReach CommandOfArea Communication Handling Reflexes Concentration Positioning Agility',
    'OneOnOnes Anticipation Decisions',
  ),
  OPLineKeeper: tiers(
    'Handling Reflexes Concentration Positioning Agility',
    'AerialReach Communication OneOnOnes Anticipation Decisions',
  ),
  OPSweeperKeeper: tiers(
    'AerialReach CommandOfArea Communication Handling OneOnOnes Reflexes RushingOut Anticipation Decisions Agility',
    'Eccentricity Concentration Positioning Acceleration',
  ),
  OPCentreBack: tiers(
    'Heading Marking Tackling Positioning JumpingReach Strength',
    'Aggression Anticipation Bravery Composure Concentration Decisions Pace',
  ),
  OPCoveringCentreBack: tiers(
    'Marking Tackling Anticipation Concentration Decisions Positioning Pace',
    'Heading Composure Acceleration JumpingReach Strength',
  ),
  OPStoppingCentreBack: tiers(
    'Heading Marking Tackling Aggression Bravery Decisions JumpingReach Strength',
    'Anticipation Composure Concentration Positioning',
  ),
  OPWideCentreBack: tiers(
    'Heading Marking Tackling Positioning JumpingReach Pace Strength',
    'Aggression Anticipation Bravery Concentration Decisions Stamina',
  ),
  OPCoveringWideCentreBack: tiers(
    'Marking Tackling Anticipation Concentration Positioning Pace',
    'Heading Decisions Acceleration Stamina Strength',
  ),
  OPStoppingWideCentreBack: tiers(
    'Heading Marking Tackling Aggression Bravery JumpingReach Strength',
    'Anticipation Decisions Positioning Pace Stamina',
  ),
  OPFullBack: tiers(
    'Marking Tackling Anticipation Concentration Positioning Teamwork',
    'Decisions WorkRate Pace Stamina',
  ),
  OPHoldingFullBack: tiers(
    'Marking Tackling Concentration Positioning Strength',
    'Heading Anticipation Decisions Teamwork JumpingReach',
  ),
  OPPressingFullBack: tiers(
    'Tackling Aggression Anticipation WorkRate Acceleration Stamina',
    'Marking Bravery Decisions Teamwork Pace',
  ),
  OPWingBack: tiers(
    'Marking Tackling Anticipation Positioning Teamwork WorkRate Stamina',
    'Concentration Decisions Acceleration Pace',
  ),
  OPHoldingWingBack: tiers(
    'Marking Tackling Concentration Positioning Teamwork',
    'Anticipation Decisions WorkRate Stamina Strength',
  ),
  OPPressingWingBack: tiers(
    'Tackling Aggression Anticipation WorkRate Acceleration Stamina',
    'Marking Bravery Teamwork Pace',
  ),
  OPDefensiveMidfielder: tiers(
    'Tackling Anticipation Concentration Positioning Teamwork',
    'Marking Aggression Decisions WorkRate Stamina Strength',
  ),
  OPDroppingDefensiveMidfielder: tiers(
    'Marking Tackling Anticipation Concentration Positioning Strength',
    'Heading Composure Decisions Teamwork JumpingReach',
  ),
  OPPressingDefensiveMidfielder: tiers(
    'Tackling Aggression Anticipation Teamwork WorkRate Stamina',
    'Marking Bravery Decisions Acceleration Pace',
  ),
  OPScreeningDefensiveMidfielder: tiers(
    'Marking Tackling Anticipation Concentration Positioning Teamwork',
    'Aggression Decisions Strength',
  ),
  OPWideCoverDefensiveMidfielder: tiers(
    'Tackling Anticipation Positioning Teamwork WorkRate Stamina',
    'Marking Concentration Decisions Pace',
  ),
  OPCentralMidfielder: tiers(
    'Tackling Anticipation Positioning Teamwork WorkRate',
    'Marking Concentration Decisions Stamina',
  ),
  OPPressingCentralMidfielder: tiers(
    'Tackling Aggression Anticipation WorkRate Acceleration Stamina',
    'Bravery Decisions Teamwork Pace',
  ),
  OPScreeningCentralMidfielder: tiers(
    'Marking Tackling Anticipation Concentration Positioning Teamwork',
    'Decisions WorkRate Strength',
  ),
  OPWideCoverCentralMidfielder: tiers(
    'Tackling Anticipation Positioning Teamwork WorkRate Stamina',
    'Marking Decisions Pace',
  ),
  OPWideMidfielder: tiers(
    'Tackling Positioning Teamwork WorkRate Stamina',
    'Marking Anticipation Concentration Decisions',
  ),
  OPTrackingWideMidfielder: tiers(
    'Marking Tackling Positioning Teamwork WorkRate Stamina',
    'Anticipation Concentration Acceleration Pace',
  ),
  OPWideOutletWideMidfielder: tiers(
    'Anticipation OffTheBall Acceleration Pace',
    'FirstTouch Decisions WorkRate Stamina',
  ),
  OPAttackingMidfielder: tiers('Anticipation Positioning Teamwork WorkRate', 'Tackling Decisions Stamina'),
  OPCentralOutletMidfielder: tiers(
    'FirstTouch Anticipation Decisions OffTheBall',
    'Technique Composure Acceleration',
  ),
  OPTrackingAtackingMidfielder: tiers(
    'Tackling Positioning Teamwork WorkRate Stamina',
    'Marking Anticipation Concentration',
  ),
  OPSplittingOutletAtackingMidfielder: tiers(
    'Anticipation OffTheBall Acceleration Pace',
    'FirstTouch Composure Decisions',
  ),
  OPWinger: tiers('Anticipation Teamwork WorkRate Stamina', 'Tackling Positioning Acceleration'),
  OPInvertingOutletWinger: tiers(
    'Anticipation OffTheBall Acceleration Pace',
    'Dribbling FirstTouch Decisions',
  ),
  OPTrackingWinger: tiers(
    'Tackling Positioning Teamwork WorkRate Stamina',
    'Marking Anticipation Concentration Pace',
  ),
  OPWideOutletWinger: tiers('Anticipation OffTheBall Acceleration Pace', 'Dribbling FirstTouch Stamina'),
  OPCentreForward: tiers('Aggression Anticipation Teamwork WorkRate', 'Decisions Acceleration Stamina'),
  OPCentralOutletCentreForward: tiers(
    'FirstTouch Anticipation OffTheBall Strength',
    'Heading Composure Balance',
  ),
  OPTrackingCentreForward: tiers('Tackling Teamwork WorkRate Stamina', 'Aggression Anticipation Positioning'),
  OPSplittingOutletCentreForward: tiers(
    'Anticipation OffTheBall Acceleration Pace',
    'FirstTouch Composure Decisions',
  ),
};

function records(rows: readonly Row[], phase: Phase): RoleRecord[] {
  return rows.map(([id, name, slot]) => {
    const { key, preferable, unnecessary } = TIERS[id]!;
    return { id, name, slot, phase, key, preferable, unnecessary };
  });
}

export const ROLE_RECORDS: readonly RoleRecord[] = [...records(IP_ROLES, 'IP'), ...records(OOP_ROLES, 'OOP')];

/** The slots of the slot maps, from the striker line back to the goalkeeper. */
export const ROLE_SLOTS = CELL_ORDER;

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

/** The 47 attribute keys the role fit scores, in the order it walks them. */
export { VISIBLE_ATTRIBUTES as SCORED_KEYS } from '../data/visibleAttributes';

/** The hidden personality keys a user's weights may also carry; only the role rating counts them. */
export const PERSONALITY_KEYS = [
  'Professionalism',
  'Ambition',
  'Loyalty',
  'Pressure',
  'Temperament',
  'Sportsmanship',
  'Adaptability',
  'Controversy',
] as const;

export type WeightGroup = 'Technical' | 'Mental' | 'Physical' | 'Goalkeeping' | 'Personality (hidden)';

/** Each weighted key with its display name, by the editors' groups in their order. */
export const WEIGHT_GROUPS: ReadonlyArray<{
  group: WeightGroup;
  keys: ReadonlyArray<readonly [key: string, name: string]>;
}> = [
  {
    group: 'Technical',
    keys: [
      ['Corners', 'Corners'],
      ['Crossing', 'Crossing'],
      ['Dribbling', 'Dribbling'],
      ['Finishing', 'Finishing'],
      ['FirstTouch', 'First Touch'],
      ['FreeKicks', 'Free Kick Taking'],
      ['Heading', 'Heading'],
      ['LongShots', 'Long Shots'],
      ['LongThrows', 'Long Throws'],
      ['Marking', 'Marking'],
      ['Passing', 'Passing'],
      ['PenaltyTaking', 'Penalty Taking'],
      ['Tackling', 'Tackling'],
      ['Technique', 'Technique'],
    ],
  },
  {
    group: 'Mental',
    keys: [
      ['Aggression', 'Aggression'],
      ['Anticipation', 'Anticipation'],
      ['Bravery', 'Bravery'],
      ['Composure', 'Composure'],
      ['Concentration', 'Concentration'],
      ['Decisions', 'Decisions'],
      ['Determination', 'Determination'],
      ['Flair', 'Flair'],
      ['Leadership', 'Leadership'],
      ['OffTheBall', 'Off the Ball'],
      ['Positioning', 'Positioning'],
      ['Teamwork', 'Teamwork'],
      ['Vision', 'Vision'],
      ['WorkRate', 'Work Rate'],
    ],
  },
  {
    group: 'Physical',
    keys: [
      ['Acceleration', 'Acceleration'],
      ['Agility', 'Agility'],
      ['Balance', 'Balance'],
      ['JumpingReach', 'Jumping Reach'],
      ['NaturalFitness', 'Natural Fitness'],
      ['Pace', 'Pace'],
      ['Stamina', 'Stamina'],
      ['Strength', 'Strength'],
    ],
  },
  {
    group: 'Goalkeeping',
    keys: [
      ['AerialReach', 'Aerial Reach'],
      ['CommandOfArea', 'Command of Area'],
      ['Communication', 'Communication'],
      ['Handling', 'Handling'],
      ['Kicking', 'Kicking'],
      ['OneOnOnes', 'One on Ones'],
      ['Reflexes', 'Reflexes'],
      ['RushingOut', 'Rushing Out (Tendency)'],
      ['Throwing', 'Throwing'],
      ['TendencyToPunch', 'Punching (Tendency)'],
      ['Eccentricity', 'Eccentricity'],
    ],
  },
  {
    group: 'Personality (hidden)',
    keys: [
      ['Professionalism', 'Professionalism'],
      ['Ambition', 'Ambition'],
      ['Loyalty', 'Loyalty'],
      ['Pressure', 'Pressure'],
      ['Temperament', 'Temperament'],
      ['Sportsmanship', 'Sportsmanship'],
      ['Adaptability', 'Adaptability'],
      ['Controversy', 'Controversy'],
    ],
  },
];

/** The display name of every weighted key. */
export const ATTRIBUTE_NAMES: Readonly<Record<string, string>> = Object.fromEntries(
  WEIGHT_GROUPS.flatMap(({ keys }) => keys),
);

export interface TacticalStyle {
  id: string;
  name: string;
  description: string;
  favouredAttributes: readonly string[];
  scoringNote?: string;
}

const SET_PIECE_NOTE =
  'The game also favours set-piece ability here, which is no single player attribute and is not scored.';

/** The tactical styles a player's attributes are matched against. */
export const TACTICAL_STYLES: readonly TacticalStyle[] = [
  {
    id: 'ControlPossession',
    name: 'Control Possession',
    description: 'Patient build-up that keeps the ball and waits for an opening.',
    favouredAttributes: ['Passing', 'Composure', 'Vision'],
  },
  {
    id: 'Gegenpress',
    name: 'Gegenpress',
    description: 'Win the ball back high up the pitch straight after losing it.',
    favouredAttributes: ['Stamina', 'Acceleration', 'Dribbling'],
  },
  {
    id: 'TikiTaka',
    name: 'Tiki-Taka',
    description: 'Short, quick passing in tight triangles.',
    favouredAttributes: ['Composure', 'Passing', 'Flair'],
  },
  {
    id: 'VerticalTikiTaka',
    name: 'Vertical Tiki-Taka',
    description: 'Short passing that looks forward early.',
    favouredAttributes: ['Vision', 'Technique', 'Stamina'],
  },
  {
    id: 'WingPlay',
    name: 'Wing Play',
    description: 'Attacks down the flanks and crosses into the box.',
    favouredAttributes: ['Dribbling', 'Crossing', 'Anticipation'],
  },
  {
    id: 'RouteOne',
    name: 'Route One',
    description: 'Long balls up to the forwards and the second ball won.',
    favouredAttributes: ['Strength', 'Aggression'],
    scoringNote: SET_PIECE_NOTE,
  },
  {
    id: 'FluidCounterAttack',
    name: 'Fluid Counter-Attack',
    description: 'Sits off, then breaks in numbers with quick combinations.',
    favouredAttributes: ['Pace', 'WorkRate', 'Technique'],
  },
  {
    id: 'DirectCounterAttack',
    name: 'Direct Counter-Attack',
    description: 'Sits off, then breaks with direct balls into space.',
    favouredAttributes: ['WorkRate', 'Pace', 'Strength'],
  },
  {
    id: 'Catenaccio',
    name: 'Catenaccio',
    description: 'A compact, disciplined defence first.',
    favouredAttributes: ['Concentration', 'Positioning'],
    scoringNote: SET_PIECE_NOTE,
  },
  {
    id: 'LowBlock',
    name: 'Low Block',
    description: 'A deep, narrow shape that denies space behind.',
    favouredAttributes: ['Teamwork', 'WorkRate', 'Aggression'],
  },
];

/**
 * How the catalogue stands on FM27: whether its roles and styles are the FM26 ones unchanged, which roles and
 * styles were checked against FM27, and FM27's own tiers of the roles that changed there (used only when the
 * role model is not the FM26 one).
 */
export interface EditionRecord {
  role_model_equivalent_to_fm26: boolean;
  styles_equivalent_to_fm26: boolean;
  verified_roles: readonly string[];
  unverified_roles: readonly string[];
  verified_styles: readonly string[];
  native_tiers: Readonly<Record<string, { key: readonly string[]; preferable: readonly string[] }>>;
  certified_build: string | null;
  module_digest: string | null;
}

export const EDITION_RECORD: EditionRecord = {
  role_model_equivalent_to_fm26: true,
  styles_equivalent_to_fm26: true,
  verified_roles: [],
  unverified_roles: ROLE_RECORDS.map((role) => role.id),
  verified_styles: [],
  native_tiers: {},
  certified_build: null,
  module_digest: null,
};
