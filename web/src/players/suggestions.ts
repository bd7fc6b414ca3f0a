import { addMonthsToGameDate } from '../data/gameDate';
import { invoke } from '../ipc';
import { currencySymbol } from '../money';
import { reachFilterFields, type ManagedReach } from '../saves/managedReach';
import { lensHelpers } from '../scout/lensFog';
import { emptyPlayerFilter, type AttributePair, type PlayerFilter, type StatFilter } from '../shared/filters';
import type { Lens } from '../store/lens';
import { lensFilterPatch } from '../shortlists/effectiveFilter';
import type { ChipText, FilterChip } from './filterChips';

/** A ready-made search tuned to the lens, offered above the player table. */
export interface Suggestion {
  id: string;
  label: string;
  icon: string;
  desc: string;
  patch: PlayerFilter;
  sortBy: string;
  sortDir: 'asc' | 'desc';
}

/** A button of the filter panel that replaces the filter; statistical ones ask the save's percentiles. */
export interface QuickPreset {
  label: string;
  set: PlayerFilter;
  statPct?: Array<[metric: string, per90: boolean, pct: number]>;
}

const PACKED_YEAR = 131_072;

/** The game date a year on (the year raised by one); null without a date. */
function yearOn(gameDate: number | null | undefined): number | null {
  return typeof gameDate === 'number' && gameDate > 0 ? gameDate + PACKED_YEAR : null;
}

function floors(...pairs: AttributePair[]): PlayerFilter {
  return { attr_minimums: pairs };
}

export interface SuggestionInputs {
  reach: ManagedReach | null;
  gameDate: number | null | undefined;
  lens: Lens;
  hideAbility: boolean;
}

/** The suggestions for the lens, each starting from the managed club's transfer reach when there is one. */
export function searchSuggestions(
  { reach, gameDate, lens, hideAbility }: SuggestionInputs,
  t: ChipText,
): Suggestion[] {
  const { abilityShown, abilityHiddenInFull } = lensHelpers(lens, hideAbility);
  const reachFields: PlayerFilter = reach ? { ...reachFilterFields(reach, 'transfer') } : {};
  const y = yearOn(gameDate);
  const h = addMonthsToGameDate(gameDate, 6);
  const caOr = (other: string) => (abilityShown ? 'ca' : other);
  const list: Suggestion[] = [];
  const add = (
    id: string,
    icon: string,
    patch: PlayerFilter,
    sortBy: string,
    sortDir: 'asc' | 'desc' = 'desc',
    descKey: string = id,
  ) =>
    list.push({
      id,
      icon,
      label: t(`sug.label.${id}`),
      desc: t(`sug.desc.${descKey}`, { sym: currencySymbol() }),
      patch: { ...reachFields, ...patch },
      sortBy,
      sortDir,
    });

  if (lens === 'scout' || abilityHiddenInFull)
    add('wonderkids', '🌱', { age_max: 21 }, 'value', 'desc', 'wonderkidsScout');
  else if (lens === 'moneyball') {
    add('wonderkids', '🌱', { age_max: 21, apps_min: 5 }, 'avg_rating', 'desc', 'wonderkidsMoneyball');
  } else add('wonderkids', '🌱', { age_max: 21, pa_min: 140 }, 'pa');

  if (lens === 'scout') add('gems', '💎', { gem_only: true }, 'value', 'asc', 'gemsScout');
  else if (lens === 'moneyball' || abilityHiddenInFull) {
    add('gems', '💎', { age_max: 23, apps_min: 5 }, 'eff_score', 'desc', 'gemsMoneyball');
  } else add('gems', '💎', { gem_only: true }, 'pa');

  add('inform', '🔥', { apps_min: 8 }, 'avg_rating');
  add('prime', '⭐', { age_min: 24, age_max: 28 }, caOr('avg_rating'));
  add('free', '🆓', { free_agents_only: true }, caOr('value'));
  add('experienced', '🎓', { age_min: 30 }, caOr('avg_rating'));
  if (y !== null) add('expiring', '⌛', { contract_expiry_max_packed: y }, caOr('value'));
  if (h !== null) add('window_free', '🤝', { contract_expiry_max_packed: h }, caOr('value'));
  if (abilityShown) add('bargains', '💰', { ca_min: 125 }, 'value', 'asc');
  add('best-value', '💰', {}, 'eff_score');
  if (lens !== 'scout') add('overpriced', '🩸', {}, 'eff_score', 'asc');
  add('low-risk', '🛡️', floors(['NaturalFitness', 12], ['Consistency', 12]), caOr('avg_rating'));
  add('pace', '⚡', floors(['Pace', 16], ['Acceleration', 15]), 'value');
  add('aerial', '🦅', floors(['JumpingReach', 16], ['Heading', 15]), 'value');
  add('ballwin', '🛡️', floors(['Tackling', 15], ['WorkRate', 15], ['Positioning', 14]), 'value');
  add('creators', '🎯', floors(['Vision', 15], ['Passing', 15], ['Flair', 14]), 'value');
  add('finishers', '🥅', floors(['Finishing', 15], ['Composure', 14], ['OffTheBall', 14]), 'value');
  add('dribblers', '🎩', floors(['Dribbling', 16], ['Agility', 14], ['Technique', 14]), 'value');
  return list;
}

/** The chips that count as the user's active filters when a suggestion is picked: all but reach and shortlist. */
export function activeFilterChips(chips: readonly FilterChip[]): FilterChip[] {
  return chips.filter((chip) => chip.key !== 'reach' && chip.key !== 'shortlist');
}

/** The one patch that applies a suggestion, combined with the filter or replacing it. */
export function suggestionPatch(
  suggestion: Suggestion,
  combine: boolean,
  lens: Lens,
  hideAbility: boolean,
): PlayerFilter {
  return {
    ...(combine ? {} : emptyPlayerFilter()),
    ...suggestion.patch,
    ...lensFilterPatch(lens, hideAbility),
    sort_by: suggestion.sortBy,
    sort_dir: suggestion.sortDir,
  };
}

export interface PresetInputs {
  gameDate: number | null | undefined;
  reach: ManagedReach | null;
  hideAbility: boolean;
  /** FM27 saves answer reach through stored verdicts: no loan-reach preset. */
  fm27: boolean;
}

/** The filter panel's quick presets. */
export function quickPresets(
  { gameDate, reach, hideAbility, fm27 }: PresetInputs,
  t: ChipText,
): QuickPreset[] {
  const list: QuickPreset[] = [];
  const add = (key: string, set: PlayerFilter, statPct?: QuickPreset['statPct']) =>
    list.push(
      statPct
        ? { label: t(`players.preset.${key}`), set, statPct }
        : { label: t(`players.preset.${key}`), set },
    );
  if (!hideAbility) {
    add('wonderkids', { age_max: 20, pa_min: 150, sort_by: 'pa', sort_dir: 'desc' });
    add('gems', { gem_only: true, sort_by: 'pa', sort_dir: 'desc' });
  }
  add('prime', { age_min: 24, age_max: 28 });
  add('free', { free_agents_only: true });
  const y = yearOn(gameDate);
  if (y !== null) add('expiring1y', { contract_expiry_max_packed: y });
  const h = addMonthsToGameDate(gameDate, 6);
  if (h !== null) add('expiring6m', { contract_expiry_max_packed: h });
  add('pace', floors(['Pace', 16], ['Acceleration', 15]));
  add('aerial', floors(['JumpingReach', 16], ['Heading', 15]));
  add('ballwin', floors(['Tackling', 15], ['WorkRate', 15], ['Positioning', 14]));
  const played = (slots: string[], sortBy: string): PlayerFilter => ({
    slots,
    minutes_min: 450,
    sort_by: sortBy,
    sort_dir: 'desc',
  });
  add('bpcb', played(['DC'], 'interceptions'), [
    ['interceptions', true, 60],
    ['tackles_won', true, 60],
    ['pass_pct', false, 70],
  ]);
  add('bwdm', played(['DM'], 'tackles_won'), [
    ['tackles_won', true, 70],
    ['interceptions', true, 65],
    ['possession_won', true, 60],
  ]);
  add('creative', played(['MC', 'AMC'], 'key_passes'), [
    ['chances_created', true, 70],
    ['key_passes', true, 65],
    ['xa', true, 60],
  ]);
  add('pressing', played(['STC'], 'xg'), [
    ['pressures_att', true, 70],
    ['possession_won', true, 60],
    ['npxg', true, 60],
  ]);
  add('clinical', played(['STC'], 'goals'), [
    ['finishing_delta', false, 70],
    ['conversion', false, 65],
    ['npxg', true, 60],
  ]);
  if (!fm27 && reach) {
    add('loanTarget', {
      ...reachFilterFields(reach, 'loan'),
      exclude_free_agents: true,
      exclude_loan_blocked: true,
    });
  }
  return list;
}

/**
 * The patch a quick preset applies: every criterion cleared, the preset's fields, the conditions whose
 * percentiles came back, and the lens patch. A failed or empty percentile drops only its condition.
 */
export async function quickPresetPatch(
  preset: QuickPreset,
  lens: Lens,
  hideAbility: boolean,
): Promise<PlayerFilter> {
  const conditions: StatFilter[] = [];
  if (preset.statPct && preset.statPct.length > 0) {
    const slot = preset.set.slots?.[0] ?? null;
    const answers = await Promise.all(
      preset.statPct.map(([metric, per90, pct]) =>
        invoke<number | null>('db_stat_percentile', { metric, slot, per90, pct }).catch(() => null),
      ),
    );
    preset.statPct.forEach(([metric, per90], i) => {
      const min = answers[i];
      if (typeof min === 'number') conditions.push({ metric, min, per90 });
    });
  }
  return {
    ...emptyPlayerFilter(),
    ...preset.set,
    ...(conditions.length > 0 ? { stat_filters: conditions } : {}),
    ...lensFilterPatch(lens, hideAbility),
  };
}
