import { formatGameDate } from '../data/gameDate';
import { gameTerm } from '../i18n';
import type { Lens } from '../store';
import { LOWER_IS_BETTER, percentileLabel } from '../data/statBands';
import { attributePanelLabel } from './AttributesPanel';

/** One stored note, as the notes commands answer it. */
export interface ScoutNote {
  id: number;
  uid: number;
  player_name: string;
  kind: string;
  text: string;
  source: string;
  opponent_club_id: number | null;
  opponent_club_name: string | null;
  created_at: string;
  game_date_packed: number | null;
}

/** A suggested note: drawn from the best role's attributes (with `attr`) or from a statistic's percentile. */
export interface NoteSeed {
  kind: 'pro' | 'con';
  text: string;
  attr?: string;
}

export interface SeedRole {
  name: string;
  contributions: ReadonlyArray<{ attr: string; value: number; weight: number; points: number }>;
}

export interface SeedGrading {
  cohort: number;
  cohortLabel: string;
  perMetricPercentiles: Readonly<Record<string, number>>;
}

type Translate = (key: string, options: Record<string, unknown>) => string;

/** The percentile as "better is higher": reversed for the statistics where fewer is better. */
export function betterPercentile(key: string, percentile: number): number {
  return LOWER_IS_BETTER.has(key) ? 100 - percentile : percentile;
}

const STRENGTH = 14;
const WEAKNESS = 10;
const HIGH = 85;
const LOW = 15;

/**
 * The suggested pros and cons: the best in-possession role's three strongest and three weakest usable
 * attributes, then two high and two low statistics among the cohort; at most four of each kind.
 */
export function deriveNoteSeeds(
  input: {
    bestIp: SeedRole | null;
    mb: SeedGrading | null;
    mode: Lens;
    fogExact: ReadonlySet<string> | null;
    isOurs: boolean;
  },
  t: Translate,
): NoteSeed[] {
  const { bestIp, mb, mode, fogExact, isOurs } = input;
  const usable = (attr: string) =>
    mode !== 'moneyball' && (fogExact === null || isOurs || fogExact.has(attr));
  const role = bestIp ? gameTerm(bestIp.name) : '';
  const cohort = mb ? t(`mb.cohort.${mb.cohort}`, { defaultValue: mb.cohortLabel }) : '';
  const weighted = bestIp ? bestIp.contributions.filter((c) => c.weight > 0 && usable(c.attr)) : [];
  const attrText = (key: string, c: { attr: string; value: number }) =>
    t(key, { role, attr: attributePanelLabel(c.attr), value: c.value });
  const strengths: NoteSeed[] = weighted
    .filter((c) => c.value >= STRENGTH)
    .sort((a, b) => b.points - a.points)
    .slice(0, 3)
    .map((c) => ({ kind: 'pro', text: attrText('notes.strength', c), attr: c.attr }));
  const weaknesses: NoteSeed[] = weighted
    .filter((c) => c.value <= WEAKNESS)
    .sort((a, b) => a.points - b.points)
    .slice(0, 3)
    .map((c) => ({ kind: 'con', text: attrText('notes.weakness', c), attr: c.attr }));
  const stats = mb
    ? Object.entries(mb.perMetricPercentiles)
        .filter(([, value]) => typeof value === 'number' && Number.isFinite(value))
        .map(([key, value]) => ({ key, pct: betterPercentile(key, value) }))
    : [];
  const statText = (key: string, s: { key: string; pct: number }) =>
    t(key, { metric: percentileLabel(s.key), pct: Math.floor(s.pct + 0.5), cohort });
  const high: NoteSeed[] = stats
    .filter((s) => s.pct >= HIGH)
    .sort((a, b) => b.pct - a.pct)
    .slice(0, 2)
    .map((s) => ({ kind: 'pro', text: statText('notes.high', s) }));
  const low: NoteSeed[] = stats
    .filter((s) => s.pct <= LOW)
    .sort((a, b) => a.pct - b.pct)
    .slice(0, 2)
    .map((s) => ({ kind: 'con', text: statText('notes.low', s) }));
  return [...[...strengths, ...high].slice(0, 4), ...[...weaknesses, ...low].slice(0, 4)];
}

/** The suggestions not yet taken: a suggestion whose text equals a note's is hidden. */
export function openSeeds(seeds: readonly NoteSeed[], notes: readonly ScoutNote[]): NoteSeed[] {
  const taken = new Set(notes.map((note) => note.text));
  return seeds.filter((seed) => !taken.has(seed.text));
}

/** A note's date: its game date, else the calendar date of its time stamp. */
export function noteDate(note: Pick<ScoutNote, 'game_date_packed' | 'created_at'>): string {
  return formatGameDate(note.game_date_packed) ?? note.created_at.slice(0, 10);
}

/** The note a typed text makes: trimmed, none when nothing is left. */
export function typedNoteText(typed: string): string | null {
  const text = typed.trim();
  return text === '' ? null : text;
}
