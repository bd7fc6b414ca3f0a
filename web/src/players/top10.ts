import { withLensFog } from '../scout';
import type { PlayerFilter } from '../shared';
import type { Lens } from '../store';

/** Rows per board, and the familiarity a player needs at a chosen position. */
export const TOP10_ROWS = 10;
export const TOP10_FAMILIARITY_FLOOR = 16;

export const TOP10_GROUPS: ReadonlyArray<{ key: string; slots: readonly string[] }> = [
  { key: 'goalkeeper', slots: ['GK'] },
  { key: 'defence', slots: ['DR', 'DC', 'DL'] },
  { key: 'midfield', slots: ['DM', 'MR', 'MC', 'ML'] },
  { key: 'attack', slots: ['AMR', 'AMC', 'AML', 'ST'] },
];

export type BoardId = 'best' | 'bargain' | 'promising';
export const BOARDS: readonly BoardId[] = ['best', 'bargain', 'promising'];

export interface Top10Context {
  filter: PlayerFilter;
  sex: number | null;
  slot: string | null;
  lens: Lens;
  hideAbility: boolean;
  effective(filter: PlayerFilter): PlayerFilter;
}

/** Moneyball and hidden ability rank by season evidence instead of ability. */
export function evidenceMode(lens: Lens, hideAbility: boolean): boolean {
  return lens === 'moneyball' || hideAbility;
}

/** The three boards' filters: best player, best bargain and most promising, each through the effective filter. */
export function top10Filters(context: Top10Context): Record<BoardId, PlayerFilter> {
  const evidence = evidenceMode(context.lens, context.hideAbility);
  const base: PlayerFilter = {
    ...context.filter,
    offset: 0,
    limit: TOP10_ROWS,
    sex: context.sex,
    slot: context.slot,
    slot_familiarity_min: TOP10_FAMILIARITY_FLOOR,
    sort_dir: 'desc',
  };
  const apps = Math.max(typeof context.filter.apps_min === 'number' ? context.filter.apps_min : 0, 5);
  const best: PlayerFilter = evidence
    ? { ...base, sort_by: 'avg_rating', apps_min: apps }
    : { ...base, sort_by: 'ca' };
  const ageMax = Math.min(typeof context.filter.age_max === 'number' ? context.filter.age_max : 21, 21);
  const promising: PlayerFilter = evidence
    ? { ...base, sort_by: 'avg_rating', apps_min: apps, age_max: ageMax }
    : { ...base, sort_by: 'pa', age_max: ageMax };
  const finish = (filter: PlayerFilter) =>
    withLensFog(context.effective(filter), context.lens, context.hideAbility);
  return {
    best: finish(best),
    bargain: finish({ ...base, sort_by: 'eff_score' }),
    promising: finish(promising),
  };
}
