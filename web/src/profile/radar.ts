import type { AttributeKnowledge } from './enrichment';

/** One corner of the radar: the axis, its value on 1..20 and the attributes it folds together. */
export interface RadarPoint {
  axis: string;
  value: number;
  keys: readonly string[];
}

export interface RadarBand {
  lo: RadarPoint[];
  hi: RadarPoint[];
}

type AxisTable = ReadonlyArray<readonly [string, readonly string[]]>;

export const OUTFIELD_AXES: AxisTable = [
  ['Finishing', ['Finishing', 'LongShots', 'OffTheBall', 'Composure']],
  ['Creativity', ['Vision', 'Passing', 'Flair', 'Technique']],
  ['Dribbling', ['Dribbling', 'Agility', 'Balance', 'FirstTouch']],
  ['Tackling', ['Tackling', 'Marking', 'Positioning', 'Aggression']],
  ['Aerial', ['Heading', 'JumpingReach', 'Strength', 'Bravery']],
  ['Pace', ['Pace', 'Acceleration']],
  ['Stamina', ['Stamina', 'NaturalFitness', 'WorkRate', 'Determination']],
  ['Decisions', ['Decisions', 'Composure', 'Concentration', 'Anticipation']],
];

export const GOALKEEPER_AXES: AxisTable = [
  ['Reflexes', ['Reflexes', 'Agility']],
  ['Handling', ['Handling', 'TendencyToPunch']],
  ['1-on-1', ['OneOnOnes', 'RushingOut']],
  ['Aerial', ['AerialReach', 'CommandOfArea', 'JumpingReach']],
  ['Distribution', ['Kicking', 'Throwing', 'Passing']],
  ['Command', ['Communication', 'Composure']],
  ['Positioning', ['Positioning', 'Anticipation', 'Concentration']],
  ['Composure', ['Composure', 'Decisions', 'Bravery']],
];

/** Axes named by more than one attribute: their own texts, under `radar.axis.<name>`. */
const AXIS_TEXT_KEYS: Readonly<Record<string, string>> = {
  Creativity: 'radar.axis.creativity',
  Aerial: 'radar.axis.aerial',
  '1-on-1': 'radar.axis.oneOnOne',
  Distribution: 'radar.axis.distribution',
  Command: 'radar.axis.command',
};

/**
 * An axis as the user reads it: an axis named after an attribute is that game term in the language, any other
 * its own text.
 */
export function radarAxisLabel(
  axis: string,
  t: (key: string) => string,
  term: (english: string) => string,
): string {
  const key = AXIS_TEXT_KEYS[axis];
  return key ? t(key) : term(axis);
}

/** Whether the radar reads him as a goalkeeper: a familiarity of 10 or more in goal. */
export function isGoalkeeperProfile(
  positions: ReadonlyArray<{ slot: string; familiarity: number }>,
): boolean {
  return positions.some((p) => p.slot === 'GK' && p.familiarity >= 10);
}

/** The eight axes of a set of attribute values; an attribute he does not have counts as 1. */
export function radarAxes(values: Readonly<Record<string, number>>, goalkeeper: boolean): RadarPoint[] {
  return (goalkeeper ? GOALKEEPER_AXES : OUTFIELD_AXES).map(([axis, keys]) => {
    const sum = keys.reduce((total, key) => {
      const value = values[key];
      return total + (typeof value === 'number' && Number.isFinite(value) ? value : 1);
    }, 0);
    return { axis, value: Math.round(sum / keys.length), keys };
  });
}

/**
 * The radar of a player as the lens shows him: fogged attributes count at the middle of their range (1 when
 * unknown), and under the fog the band runs from the lowest to the highest values the scouts allow.
 */
export function profileRadar(
  attributes: ReadonlyArray<{ attr_key: string; true_value: number }>,
  fog: Readonly<Record<string, AttributeKnowledge>>,
  goalkeeper: boolean,
  fogApplies: boolean,
): { data: RadarPoint[]; band: RadarBand | null } {
  const mid: Record<string, number> = {};
  const lo: Record<string, number> = {};
  const hi: Record<string, number> = {};
  for (const { attr_key: key, true_value: value } of attributes) {
    const knowledge = fog[key] ?? 'exact';
    if (knowledge === 'exact') {
      mid[key] = lo[key] = hi[key] = value;
    } else if (knowledge === 'unknown') {
      mid[key] = 1;
      lo[key] = 1;
      hi[key] = 20;
    } else {
      mid[key] = Math.round((knowledge.lo + knowledge.hi) / 2);
      lo[key] = knowledge.lo;
      hi[key] = knowledge.hi;
    }
  }
  return {
    data: radarAxes(mid, goalkeeper),
    band: fogApplies ? { lo: radarAxes(lo, goalkeeper), hi: radarAxes(hi, goalkeeper) } : null,
  };
}
