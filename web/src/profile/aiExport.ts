import { formatGameDate, monthsOfContractLeft } from '../data/gameDate';
import { dealClass, performanceScore, valueScore as efficiencyScore } from '../money/scores';
import {
  ROLES_UNAVAILABLE,
  SCORES_UNAVAILABLE,
  signingAssessment,
  type MoneyballGrading,
  type RoleFitResult,
  type RoleSummary,
} from '../roles';
import { finiteNumber } from '../shared/numbers';
import type { Lens } from '../store';
import { ethnicityName, faceGroupOf, skinTone } from './appearance';
import { attributePanelLabel } from './AttributesPanel';
import type { AttributeKnowledge } from './enrichment';
import { deriveProfileModel, parseTraits, profileName, type PlayerProfile } from './profileModel';

export { monthsOfContractLeft };

type Json = null | boolean | number | string | Json[] | { [key: string]: Json | undefined };
export type ExportObject = { [key: string]: Json | undefined };

export const ABILITY_HIDDEN_TEXT =
  'The user hides Current Ability and Potential Ability in Full mode; none are included.';

/** What one player's object is built from. */
export interface ExportPlayerInput {
  profile: PlayerProfile;
  lens: Lens;
  /** Built as one of the manager's own: true values whatever the lens. */
  builtAsOwn?: boolean;
  /** The user revealed his attributes in the Scout lens. */
  revealed: boolean;
  /** The role summary on his true attributes, and the one on what the scouts know. */
  summary: RoleSummary;
  shownSummary: RoleSummary;
  fitIntervals: ReadonlyMap<string, { lo: number; hi: number }>;
  fog: Readonly<Record<string, AttributeKnowledge>>;
  grading?: MoneyballGrading | null;
  valueScore?: number | null;
  notes?: readonly unknown[];
  /** The save's game date, for the months of contract left. */
  gameDatePacked?: number | null;
}

/** Whether the object carries true values rather than what the scouts know. */
export function hasFullKnowledge(
  input: Pick<ExportPlayerInput, 'profile' | 'lens' | 'builtAsOwn' | 'revealed'>,
) {
  return (
    input.lens === 'full' ||
    input.builtAsOwn === true ||
    input.revealed ||
    (input.lens === 'scout' && input.profile.is_ours === true)
  );
}

const num = (value: unknown): number | null => finiteNumber(value);
const str = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const bool = (value: unknown): boolean | null => (typeof value === 'boolean' ? value : null);

function identity(profile: PlayerProfile): ExportObject {
  const appearanceParts = {
    ethnicity: ethnicityName(profile.ethnicity) ?? undefined,
    skin_tone: skinTone(profile.skin_tone)?.tone,
    skin_tone_family: skinTone(profile.skin_tone)?.family,
    face_group: faceGroupOf(profile.nation_id) ?? undefined,
  };
  const known = Object.values(appearanceParts).some((value) => value !== undefined);
  const nation = str(profile.nation_display);
  return {
    uid: profile.uid,
    name: profile.common_name ?? profile.native_full,
    age: profile.age,
    best_position: profile.best_position_short,
    positions: [...profile.positions]
      .filter((p) => p.familiarity >= 2)
      .sort((a, b) => b.familiarity - a.familiarity)
      .map((p) => ({ slot: p.slot, familiarity: p.familiarity })),
    club: str(profile.club_display),
    nation: nation === null ? null : nation.replace(/^the /, ''),
    height_cm: num(profile.height_cm),
    foot: { left: num(profile.foot_left), right: num(profile.foot_right) },
    value: num(profile.value_native),
    wage_per_week: num(profile.wage_native) ?? num(profile.wage_managed),
    contract_expires: formatGameDate(profile.contract_expiry_packed, 'en'),
    release_clause: num(profile.release_clause_native),
    squad_number: num(profile.squad_number),
    caps: num(profile.caps),
    personality: str(profile.personality),
    traits: parseTraits(profile.traits_json),
    fitness: {
      status: str(profile.fitness_status),
      condition: num(profile.condition),
      injured: bool(profile.is_injured),
    },
    eligible_nations: profile.eligible_nations
      .filter((entry) => entry.verdict !== 'NotEligible')
      .map((entry) => ({ nation: entry.nation_name, verdict: entry.verdict })),
    appearance: known ? appearanceParts : undefined,
  };
}

const STAT_PAIRS: ReadonlyArray<readonly [string, string, string, string, string]> = [
  ['passes', 'attempted', 'passes_att', 'completed', 'passes_comp'],
  ['tackles', 'attempted', 'tackles_att', 'won', 'tackles_won'],
  ['headers', 'attempted', 'headers_att', 'won', 'headers_won'],
  ['crosses', 'attempted', 'crosses_att', 'completed', 'crosses_comp'],
  ['possession', 'won', 'possession_won', 'lost', 'possession_lost'],
];

/** His season statistics; null without statistics or minutes. */
export function seasonStats(stats: Record<string, unknown> | null): ExportObject | null {
  if (!stats) return null;
  const minutes = num(stats.minutes);
  if (minutes === null || minutes <= 0) return null;
  const at = (key: string) => num(stats[key]);
  const pair = (name: string) => {
    const [, a, aKey, b, bKey] = STAT_PAIRS.find(([n]) => n === name)!;
    return { [a]: at(aKey), [b]: at(bKey) };
  };
  const out: ExportObject = {};
  for (const key of ['apps', 'minutes', 'avg_rating', 'goals', 'assists', 'xg', 'xa', 'npxg', 'shots'])
    out[key] = at(key);
  out.shots_on_target = at('shots_on_target');
  out.key_passes = at('key_passes');
  out.chances_created = at('chances_created');
  out.passes = pair('passes');
  out.progressive_passes = at('progressive_passes');
  out.tackles = pair('tackles');
  for (const key of ['interceptions', 'blocks', 'clearances']) out[key] = at(key);
  out.headers = pair('headers');
  out.crosses = pair('crosses');
  out.dribbles = at('dribbles');
  out.possession = pair('possession');
  for (const key of ['sprints', 'fouls', 'offsides', 'yellow_cards', 'matches_won']) out[key] = at(key);
  for (const key of ['clean_sheets', 'player_of_match', 'red_cards', 'finishing_delta', 'gk_xg_prevented']) {
    const value = at(key);
    if (value !== null) out[key] = value;
  }
  const taken = at('pen_taken');
  const scored = at('pen_scored');
  if (taken !== null || scored !== null) out.penalties = { taken, scored };
  const careerGoals = at('career_goals');
  const careerApps = at('career_apps');
  if (careerGoals !== null || careerApps !== null) out.career = { goals: careerGoals, apps: careerApps };
  const keeping = ['saves_held', 'saves_parried', 'saves_tipped', 'goals_conceded'];
  if (keeping.some((key) => at(key) !== null))
    out.goalkeeping = Object.fromEntries(keeping.map((key) => [key, at(key)]));
  return out;
}

function roleEntry(
  fit: RoleFitResult,
  intervals: ReadonlyMap<string, { lo: number; hi: number }>,
): ExportObject {
  const interval = intervals.get(`${fit.roleId}:${fit.slot}`);
  if (interval) {
    const lo = Math.round(interval.lo);
    const hi = Math.round(interval.hi);
    if (lo !== hi)
      return { role: fit.name, position: fit.slot, fit_range: `${lo}–${hi}`, fit_basis: 'scouted' };
  }
  return { role: fit.name, position: fit.slot, fit_pct: Math.round(fit.pct) };
}

function grades(grading: MoneyballGrading, lens: Lens): ExportObject {
  const { performance, recommendation } = grading;
  const out: ExportObject = {
    cohort: grading.cohortLabel,
    performance_grade: performance.grade,
    performance_basis:
      performance.grade === null
        ? performance.reason
        : performance.lowConfidence
          ? 'low-sample'
          : 'season-stats',
  };
  if (lens === 'moneyball') out.recommendation = { unavailable: SCORES_UNAVAILABLE };
  else {
    out.recommendation_grade = recommendation.grade;
    out.recommendation_basis = recommendation.grade === null ? recommendation.reason : recommendation.basis;
  }
  out.s_composite = grading.S !== null && Number.isFinite(grading.S) ? Math.round(grading.S) : null;
  out.stat_percentiles = Object.fromEntries(
    Object.entries(grading.perMetricPercentiles).map(([key, value]) => [key, Math.round(value)]),
  );
  return out;
}

function assessment(input: ExportPlayerInput, grading: MoneyballGrading): ExportObject {
  const { profile, lens } = input;
  const result = signingAssessment({
    grading,
    age: profile.age,
    value: num(profile.value_native),
    contractMonthsRemaining: monthsOfContractLeft(profile.contract_expiry_packed, input.gameDatePacked),
    injurySeverity: num(profile.injury_severity),
    lens,
    valueScore: input.valueScore ?? null,
    sellOnPct: num(profile.sell_on_pct),
  });
  const reasons = {
    pros: result.reasons.pros.map((r) => r.main),
    cons: result.reasons.cons.map((r) => r.main),
    notes: result.reasons.notes.map((r) => r.main),
  };
  const risk = { score: result.risk.score, band: result.risk.band };
  if (lens === 'moneyball') return { scores: { unavailable: SCORES_UNAVAILABLE }, risk, ...reasons };
  return {
    signing_score: result.signing.score,
    verdict: result.signing.verdict,
    label: result.signing.label,
    recommended_fee: result.fee?.recFee ?? null,
    max_fee: result.fee?.maxFee ?? null,
    risk,
    ...reasons,
  };
}

function noteEntry(note: unknown): ExportObject {
  const n = (note ?? {}) as Record<string, unknown>;
  const entry: ExportObject = { kind: str(n.kind), text: str(n.text), source: str(n.source) };
  const opponent = str(n.opponent_club_name);
  if (opponent) entry.opponent = opponent;
  entry.noted_on = formatGameDate(num(n.game_date_packed), 'en') ?? str(n.created_at)?.slice(0, 10) ?? null;
  return entry;
}

function scoutedText(knowledge: AttributeKnowledge | undefined, value: number): string {
  if (knowledge === undefined || knowledge === 'unknown') return 'unknown';
  if (knowledge === 'exact') return String(value);
  return `${knowledge.lo}–${knowledge.hi}`;
}

/** One player as the lens shows him, members in their fixed order. */
export function exportPlayerObject(input: ExportPlayerInput): ExportObject {
  const { profile, lens, grading = null } = input;
  const full = hasFullKnowledge(input);
  const out: ExportObject = {
    mode: lens,
    identity: identity(profile),
    season_stats: seasonStats(profile.stats),
  };
  if (lens === 'moneyball') out.roles = { unavailable: ROLES_UNAVAILABLE };
  else {
    const summary = full ? input.summary : input.shownSummary;
    const intervals = full ? new Map<string, { lo: number; hi: number }>() : input.fitIntervals;
    out.roles = {
      best_ip_roles: summary.bestIpRoles.slice(0, 3).map((fit) => roleEntry(fit, intervals)),
      best_oop_roles: summary.bestOopRoles.slice(0, 3).map((fit) => roleEntry(fit, intervals)),
    };
  }
  out.grades = grading ? grades(grading, lens) : null;
  if (grading && !(lens === 'scout' && !full)) out.assessment = assessment(input, grading);
  if (input.notes && input.notes.length > 0) out.scout_notes = input.notes.map(noteEntry);
  if (lens === 'moneyball') {
    const stats = profile.stats ?? {};
    const output = performanceScore(num(stats.avg_rating), num(stats.minutes));
    const efficiency = efficiencyScore(
      output,
      num(profile.value_native),
      num(profile.wage_native),
      profile.age,
    );
    out.efficiency = {
      output_index: output,
      efficiency_score: efficiency,
      verdict: dealClass(efficiency, num(profile.value_native)),
    };
    return out;
  }
  if (full) {
    out.ability = { current: profile.ca, potential: profile.pa };
    out.attributes = Object.fromEntries(
      profile.attributes.map((a) => [attributePanelLabel(a.attr_key), a.true_value]),
    );
    if (lens === 'scout' && input.revealed && !profile.is_ours && !input.builtAsOwn)
      out.attributes_revealed_by_user = true;
  } else {
    out.scouting = { knowledge_level: profile.knowledge_level, of_max: 5 };
    out.attributes_as_scouted = Object.fromEntries(
      profile.attributes.map((a) => [
        attributePanelLabel(a.attr_key),
        scoutedText(input.fog[a.attr_key], a.true_value),
      ]),
    );
  }
  return out;
}

/** Removes every member named `ability` at any depth. */
function withoutAbility(value: Json | undefined): Json | undefined {
  if (Array.isArray(value)) return value.map((item) => withoutAbility(item) ?? null);
  if (value !== null && typeof value === 'object') {
    const out: ExportObject = {};
    for (const [key, member] of Object.entries(value))
      if (key !== 'ability') out[key] = withoutAbility(member);
    return out;
  }
  return value;
}

/** The document as written: with CA and PA hidden in Full, every ability is taken out and the reason added. */
export function finishDocument(document: ExportObject, lens: Lens, abilityHidden: boolean): ExportObject {
  if (!(lens === 'full' && abilityHidden)) return document;
  return { ...(withoutAbility(document) as ExportObject), ability_hidden: ABILITY_HIDDEN_TEXT };
}

/** "{name} — FM Tessary ({lens})" */
export function documentTitle(
  profile: Pick<PlayerProfile, 'uid' | 'common_name' | 'native_full'>,
  lens: Lens,
) {
  return `${profileName(profile)} — FM Tessary (${lens})`;
}

export function jsonText(document: ExportObject): string {
  return JSON.stringify(document, null, 2);
}

export function markdownText(title: string, json: string): string {
  return `# ${title}\n\n\`\`\`json\n${json}\n\`\`\`\n`;
}

/** The file name offered on saving: the title lower-cased, every other run of characters a hyphen. */
export function defaultFileName(dialogTitle: string, format: 'json' | 'md'): string {
  return `${dialogTitle.toLowerCase().replace(/[^a-z0-9]+/g, '-')}.${format}`;
}

/** The player object of a squad document: true values outside Scout and for his own players, else the fog. */
export function squadPlayerObject(
  profile: PlayerProfile,
  lens: Lens,
  revealed: ReadonlySet<number>,
): ExportObject {
  const model = deriveProfileModel(profile, lens, revealed);
  return exportPlayerObject({
    profile,
    lens,
    builtAsOwn: lens !== 'scout' || profile.is_ours,
    revealed: revealed.has(profile.uid),
    summary: model.summary,
    shownSummary: model.shownSummary,
    fitIntervals: model.fitIntervals,
    fog: model.fog,
  });
}

/** A document of one list of players, as the club and nation views export it. */
export function playerListDocument(options: {
  lens: Lens;
  kind: string;
  label: string;
  players: ExportObject[];
  sellCandidates?: Json;
  tactic?: Json;
  transferPlan?: Json;
  callupPlan?: Json;
  abilityHidden?: boolean;
}): ExportObject {
  const document: ExportObject = {
    mode: options.lens,
    scope: { kind: options.kind, label: options.label, players: options.players.length },
    players: options.players,
  };
  if (options.sellCandidates !== undefined) document.sell_candidates = options.sellCandidates;
  if (options.tactic !== undefined) document.tactic = options.tactic;
  if (options.transferPlan !== undefined) document.transfer_plan = options.transferPlan;
  if (options.callupPlan !== undefined) document.callup_plan = options.callupPlan;
  return finishDocument(document, options.lens, options.abilityHidden ?? false);
}

/** A document of several squads (a nation's teams, a club's first team and reserves). */
export function squadListDocument(options: {
  lens: Lens;
  kind: string;
  label: string;
  squads: ReadonlyArray<{ squad: string; players: ExportObject[] }>;
  abilityHidden?: boolean;
}): ExportObject {
  const document: ExportObject = {
    mode: options.lens,
    scope: {
      kind: options.kind,
      label: options.label,
      squads: options.squads.length,
      players: options.squads.reduce((total, squad) => total + squad.players.length, 0),
    },
    squads: options.squads.map((squad) => ({ squad: squad.squad, players: squad.players })),
  };
  return finishDocument(document, options.lens, options.abilityHidden ?? false);
}
