// The squad analysis of the managed club: what each position holds against what the shape needs, which need comes
// first, the squad's ages, wages and contracts, and the ranked actions. Everything here is pure so every screen that
// talks about the squad shows the same figures.

import { abilityBand } from '../money/bands';
import { NOT_FOR_SALE } from '../money/money';

/** The fields of a player row the analysis reads. */
export interface AnalysisPlayer {
  uid: number;
  transfer_listed?: boolean;
  listed_by_request?: boolean;
  happiness?: number | null;
  club_name?: string | null;
  is_ours?: boolean;
  common_name?: string | null;
  age?: number | null;
  ca?: number | null;
  pa?: number | null;
  value_native?: number | null;
  wage_native?: number | null;
  wage_managed?: number | null;
  club_id?: number | null;
  own_club_id?: number | null;
  contract_type?: string | null;
  contract_expiry_packed?: number | null;
  future_transfer_club_id?: number | null;
  positions_natural_short?: string | null;
  best_position_short?: string | null;
  morale?: number | null;
}

/** One position the squad is measured at: its coarse position, the natural positions that count and its slots. */
export interface MeasuredPosition {
  pos: string;
  natural: readonly string[];
  slots: number;
}

export interface PositionRow {
  pos: string;
  slots: number;
  count: number;
  natural: number;
  target: number;
  bestCa: number | null;
  best: AnalysisPlayer | null;
  thin: boolean;
}

export type NeedReason = 'depth' | 'quality' | 'cover';

export interface RankedNeed extends PositionRow {
  shortfall: number;
  naturalShortfall: number;
  qualityGap: number;
  score: number;
  reason: NeedReason | null;
  /** The size of each part of the reason. */
  parts: Record<NeedReason, number>;
}

const GENERIC_DOUBLE = new Set(['DC', 'MC']);

/** The natural positions of a player row, as listed. */
export function naturalPositions(player: AnalysisPlayer): string[] {
  return (player.positions_natural_short ?? '')
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

function knownNumber(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** Generic coverage: every natural position any player has, with two slots at DC and MC and one elsewhere. */
export function genericPositions(
  players: readonly AnalysisPlayer[],
  order: readonly string[],
): MeasuredPosition[] {
  const seen = new Set<string>();
  for (const player of players) for (const pos of naturalPositions(player)) seen.add(pos);
  const ordered = [
    ...order.filter((pos) => seen.has(pos)),
    ...[...seen].filter((pos) => !order.includes(pos)),
  ];
  return ordered.map((pos) => ({ pos, natural: [pos], slots: GENERIC_DOUBLE.has(pos) ? 2 : 1 }));
}

/**
 * One row per measured position over the given players: how many cover it naturally, how many have exactly that
 * position, the target (the stored want, else twice the slots) and the best of them by current ability.
 */
export function positionDepth(
  players: readonly AnalysisPlayer[],
  positions: readonly MeasuredPosition[],
  wants: Readonly<Record<string, number>> = {},
): PositionRow[] {
  return positions.map(({ pos, natural, slots }) => {
    const set = new Set(natural);
    let count = 0;
    let exact = 0;
    let best: AnalysisPlayer | null = null;
    for (const player of players) {
      const own = naturalPositions(player);
      if (!own.some((p) => set.has(p))) continue;
      count += 1;
      if (own.includes(pos)) exact += 1;
      if (knownNumber(player.ca) && (best === null || player.ca > (best.ca as number))) best = player;
    }
    const want = wants[pos];
    const target = knownNumber(want) ? want : 2 * slots;
    return {
      pos,
      slots,
      count,
      natural: exact,
      target,
      bestCa: best ? (best.ca as number) : null,
      best,
      thin: count < target,
    };
  });
}

/** The squad's standard: the upper middle of the known best abilities; 0 when none is known. */
export function parOf(rows: readonly PositionRow[]): number {
  const known = rows
    .map((row) => row.bestCa)
    .filter(knownNumber)
    .sort((a, b) => a - b);
  if (known.length === 0) return 0;
  return known[Math.floor(known.length / 2)] ?? 0;
}

/**
 * The rows ranked by need, largest first (ties: fewer players first). Without `qualityChecked` the quality of the
 * best player is not weighed.
 */
export function rankNeeds(rows: readonly PositionRow[], qualityChecked = true): RankedNeed[] {
  const par = parOf(rows);
  const ranked = rows.map((row) => {
    const shortfall = Math.max(0, row.target - row.count);
    const naturalShortfall = Math.max(0, Math.min(row.count, row.target) - row.natural);
    let qualityGap = 0;
    if (qualityChecked) {
      if (row.count === 0) qualityGap = par;
      else if (row.bestCa !== null) qualityGap = Math.max(0, par - row.bestCa);
    }
    const score = shortfall * 10 + naturalShortfall * 4 + qualityGap;
    let quality = 0;
    if (qualityChecked) {
      if (row.count === 0) quality = par;
      else if (row.bestCa !== null && abilityBand(row.bestCa) !== abilityBand(par)) quality = qualityGap;
    }
    const parts: Record<NeedReason, number> = { depth: shortfall * 10, quality, cover: naturalShortfall * 4 };
    let reason: NeedReason | null = null;
    // Ties prefer depth, then quality, then cover.
    for (const kind of ['depth', 'quality', 'cover'] as const) {
      if (parts[kind] > 0 && (reason === null || parts[kind] > parts[reason])) reason = kind;
    }
    return { ...row, shortfall, naturalShortfall, qualityGap, score, reason, parts };
  });
  return ranked
    .map((row, index) => ({ row, index }))
    .sort((a, b) => b.row.score - a.row.score || a.row.count - b.row.count || a.index - b.index)
    .map(({ row }) => row);
}

/** The position to fill first: the top ranked row that has a reason; null when none has. */
export function priorityPosition(ranked: readonly RankedNeed[]): RankedNeed | null {
  return ranked.find((row) => row.reason !== null) ?? null;
}

/** "Biggest gaps": the first five ranked rows that have a reason. */
export function biggestGaps(ranked: readonly RankedNeed[]): RankedNeed[] {
  return ranked.filter((row) => row.reason !== null).slice(0, 5);
}

const YEAR_UNIT = 131_072;

function unpack(packed: number): { year: number; day: number } | null {
  if (!knownNumber(packed)) return null;
  const year = Math.floor(packed / YEAR_UNIT);
  const day = Math.floor(packed / 256) % 512;
  if (year < 1900 || day < 1 || day > 366) return null;
  return { year, day };
}

/** Whole months from the game date to a packed contract expiry; null when either date is not a usable date. */
export function monthsToExpiry(
  expiryPacked: number | null | undefined,
  gameDatePacked: number | null | undefined,
): number | null {
  if (!knownNumber(expiryPacked) || !knownNumber(gameDatePacked)) return null;
  const expiry = unpack(expiryPacked);
  const game = unpack(gameDatePacked);
  if (!expiry || !game) return null;
  return Math.round((expiry.year - game.year) * 12 + ((expiry.day - game.day) / 366) * 12);
}

/** Whether a move away is already agreed for the player. */
export function hasAgreedTransfer(player: AnalysisPlayer): boolean {
  return knownNumber(player.future_transfer_club_id) && player.future_transfer_club_id > 0;
}

export interface ExpiringContract {
  player: AnalysisPlayer;
  months: number;
}

/**
 * Players without an agreed move whose contracts end within `from`..`within` months of the game date, soonest
 * first, then by current ability.
 */
export function contractsEndingWithin(
  players: readonly AnalysisPlayer[],
  gameDatePacked: number | null | undefined,
  within: number,
  from = 1,
): ExpiringContract[] {
  const out: ExpiringContract[] = [];
  for (const player of players) {
    if (hasAgreedTransfer(player)) continue;
    const months = monthsToExpiry(player.contract_expiry_packed, gameDatePacked);
    if (months !== null && months >= from && months <= within) out.push({ player, months });
  }
  return out.sort((a, b) => a.months - b.months || (b.player.ca ?? -1) - (a.player.ca ?? -1));
}

export interface AgeProfile {
  /** Players with an age above 0. */
  players: number;
  average: number | null;
  u21: number;
  o30: number;
}

export function ageProfile(players: readonly AnalysisPlayer[]): AgeProfile {
  const ages = players.map((p) => p.age).filter((age): age is number => knownNumber(age) && age > 0);
  return {
    players: ages.length,
    average: ages.length === 0 ? null : ages.reduce((a, b) => a + b, 0) / ages.length,
    u21: ages.filter((age) => age <= 21).length,
    o30: ages.filter((age) => age >= 30).length,
  };
}

/** The wage a player is paid per week: the managed club's own figure when read, else the listed wage. */
export function weeklyWage(player: AnalysisPlayer): number | null {
  if (knownNumber(player.wage_managed) && player.wage_managed > 0) return player.wage_managed;
  return knownNumber(player.wage_native) ? player.wage_native : null;
}

/** The weekly wage bill of the given players; wages that are missing or not above 0 add nothing. */
export function weeklyWageBill(players: readonly AnalysisPlayer[]): number {
  let total = 0;
  for (const player of players) {
    const wage = weeklyWage(player);
    if (wage !== null && wage > 0) total += wage;
  }
  return total;
}

/** A value that counts as a price: above 0 and not the "not for sale" mark. */
export function isValidValue(value: number | null | undefined): value is number {
  return knownNumber(value) && value > 0 && value !== NOT_FOR_SALE;
}

export interface SquadSplit<T> {
  firstTeam: T[];
  otherSides: T[];
  onLoan: T[];
}

/** Splits a club's players by their own club: the managed club's are the first team; the rest are on loan or elsewhere. */
export function splitSquad<T extends AnalysisPlayer>(
  players: readonly T[],
  managedClubId: number,
): SquadSplit<T> {
  const split: SquadSplit<T> = { firstTeam: [], otherSides: [], onLoan: [] };
  for (const player of players) {
    const own = player.own_club_id ?? player.club_id ?? null;
    if (own === managedClubId) split.firstTeam.push(player);
    else if (player.contract_type === 'Loan') split.onLoan.push(player);
    else split.otherSides.push(player);
  }
  return split;
}

export interface Standouts {
  bestCurrent: AnalysisPlayer | null;
  bestProspect: AnalysisPlayer | null;
  priorityContract: ExpiringContract | null;
}

export function standouts(
  players: readonly AnalysisPlayer[],
  gameDatePacked: number | null | undefined,
): Standouts {
  let bestCurrent: AnalysisPlayer | null = null;
  let bestProspect: AnalysisPlayer | null = null;
  let priorityContract: ExpiringContract | null = null;
  for (const player of players) {
    if (knownNumber(player.ca) && (bestCurrent === null || player.ca > (bestCurrent.ca as number)))
      bestCurrent = player;
    if (
      knownNumber(player.pa) &&
      knownNumber(player.age) &&
      player.age <= 21 &&
      (bestProspect === null || player.pa > (bestProspect.pa as number))
    )
      bestProspect = player;
    if (hasAgreedTransfer(player)) continue;
    const months = monthsToExpiry(player.contract_expiry_packed, gameDatePacked);
    if (months !== null && months > 0 && (priorityContract === null || months < priorityContract.months))
      priorityContract = { player, months };
  }
  return { bestCurrent, bestProspect, priorityContract };
}

// ---- Backroom ----

export const COACHING_AREAS = [
  'coach_attacking',
  'coach_defending',
  'coach_fitness',
  'coach_goalkeeping',
  'coach_possession',
  'coach_set_pieces',
  'coach_tactical',
  'coach_technical',
] as const;
export type CoachingArea = (typeof COACHING_AREAS)[number] | 'coach_working_with_youngsters';

export interface StaffMember {
  uid: number;
  name?: string | null;
  job?: number | null;
  [field: string]: unknown;
}

export interface AreaRating {
  area: CoachingArea;
  best: number | null;
  holder: StaffMember | null;
}

export interface CoachingSummary {
  areas: AreaRating[];
  youth: AreaRating;
  /** The area with the lowest best; an area nobody is rated in counts lowest. Null without areas. */
  weakest: AreaRating | null;
  strongest: AreaRating | null;
}

function bestIn(staff: readonly StaffMember[], area: CoachingArea): AreaRating {
  let best: number | null = null;
  let holder: StaffMember | null = null;
  for (const member of staff) {
    const value = member[area];
    if (typeof value === 'number' && Number.isFinite(value) && (best === null || value > best)) {
      best = value;
      holder = member;
    }
  }
  return { area, best, holder };
}

export function coachingAreas(staff: readonly StaffMember[]): CoachingSummary {
  const areas = COACHING_AREAS.map((area) => bestIn(staff, area));
  let weakest: AreaRating | null = null;
  let strongest: AreaRating | null = null;
  for (const area of areas) {
    if (weakest === null || (weakest.best !== null && (area.best === null || area.best < weakest.best)))
      weakest = area;
    if (area.best !== null && (strongest === null || area.best > (strongest.best as number)))
      strongest = area;
  }
  return { areas, youth: bestIn(staff, 'coach_working_with_youngsters'), weakest, strongest };
}

const COACH_JOBS = new Set([2, 22, 26, 34]);
const IDENTIFIED_JOBS = new Set([4, 10, 12, 16, 20, 40, 44, 58, 60, 64, 86, 88]);

export interface Headcount {
  total: number;
  coaches: number;
  otherRoles: number;
  noAppointment: number;
  unidentified: number;
}

export function headcount(staff: readonly StaffMember[]): Headcount {
  const count: Headcount = {
    total: staff.length,
    coaches: 0,
    otherRoles: 0,
    noAppointment: 0,
    unidentified: 0,
  };
  for (const member of staff) {
    const job = member.job;
    if (job === null || job === undefined) count.noAppointment += 1;
    else if (COACH_JOBS.has(job)) count.coaches += 1;
    else if (IDENTIFIED_JOBS.has(job)) count.otherRoles += 1;
    else count.unidentified += 1;
  }
  return count;
}

// ---- Division ranks ----

export interface DivisionMetric {
  value: number;
  rank: number;
  of: number;
  median: number;
}

/** The place shown beside a figure: none below two clubs; where higher is better, counted from the top. */
export function divisionPlace(
  metric: DivisionMetric | null | undefined,
  higherIsBetter: boolean,
): { place: number; of: number } | null {
  if (!metric || !(metric.of >= 2)) return null;
  return { place: higherIsBetter ? metric.of - metric.rank + 1 : metric.rank, of: metric.of };
}

/** Which third of the division a rank (counted from the lowest value) falls in; none below six clubs. */
export function divisionThird(metric: DivisionMetric | null | undefined): 'low' | 'middle' | 'high' | null {
  if (!metric || !(metric.of >= 6)) return null;
  if (metric.rank <= metric.of / 3) return 'low';
  if (metric.rank > (2 * metric.of) / 3) return 'high';
  return 'middle';
}

// ---- Actions ----

export type ActionKind = 'sign' | 'renew' | 'cover' | 'successor' | 'coaching' | 'morale';
const KIND_ORDER: readonly ActionKind[] = ['sign', 'renew', 'cover', 'successor', 'coaching', 'morale'];

export interface Action {
  kind: ActionKind;
  /** "pos:DC", "player:123" or "area:coach_tactical". */
  subject: string;
  severity: number;
  urgency: number;
  confidence: number;
  score: number;
  /** The headline variant of a sign action. */
  reason?: NeedReason | null;
  need?: RankedNeed;
  player?: AnalysisPlayer;
  months?: number;
  expiring?: number;
  area?: AreaRating;
  gap?: number;
}

export const ACTION_THRESHOLD = 0.3;

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

export function makeAction(
  fields: Omit<Action, 'score' | 'severity' | 'urgency'> & { severity: number; urgency: number },
): Action {
  const severity = clamp01(fields.severity);
  const urgency = clamp01(fields.urgency);
  // Rounded so that a score that is 0.3 on paper is not lost to binary fractions.
  const score = Math.round(severity * urgency * fields.confidence * 1e9) / 1e9;
  return { ...fields, severity, urgency, score };
}

export interface ActionInput {
  ranked: readonly RankedNeed[];
  firstTeam: readonly AnalysisPlayer[];
  gameDatePacked: number | null | undefined;
  coaching: CoachingSummary | null;
  staffCount: number;
  /** Whether quality and coaching can be judged (role fits available). */
  qualityChecked: boolean;
}

/** The successor subjects: the oldest best player over 30 per position with nobody younger near his level. */
export function successorCandidates(
  ranked: readonly RankedNeed[],
  firstTeam: readonly AnalysisPlayer[],
): { player: AnalysisPlayer; pos: string }[] {
  const out: { player: AnalysisPlayer; pos: string }[] = [];
  for (const row of ranked) {
    const best = row.best;
    if (!best || !knownNumber(best.age) || best.age <= 30 || !knownNumber(best.ca)) continue;
    const covered = firstTeam.some(
      (p) =>
        p.uid !== best.uid &&
        knownNumber(p.age) &&
        p.age < 30 &&
        knownNumber(p.ca) &&
        p.ca >= 0.8 * (best.ca as number) &&
        naturalPositions(p).includes(row.pos),
    );
    if (!covered) out.push({ player: best, pos: row.pos });
  }
  return out.sort((a, b) => (b.player.age as number) - (a.player.age as number));
}

/** Every candidate action, before the per-subject choice and the threshold. */
export function candidateActions(input: ActionInput): Action[] {
  const actions: Action[] = [];
  const top = input.ranked[0];
  if (top) {
    const bandBelow =
      top.count === 0 ||
      (top.bestCa !== null &&
        abilityBand(top.bestCa) !== abilityBand(parOf(input.ranked)) &&
        top.qualityGap > 0);
    const severity = Math.max(
      Math.min(1, top.shortfall / 2),
      input.qualityChecked && bandBelow ? Math.min(1, top.qualityGap / 20) : 0,
      Math.min(1, top.naturalShortfall / Math.max(1, top.target)),
    );
    actions.push(
      makeAction({
        kind: 'sign',
        subject: `pos:${top.pos}`,
        severity,
        urgency: top.reason === 'quality' ? 0.9 : 0.75,
        confidence: 0.9,
        reason: top.reason,
        need: top,
      }),
    );
  }
  const expiring = contractsEndingWithin(input.firstTeam, input.gameDatePacked, 6, 1);
  if (expiring.length > 0) {
    let best = expiring[0]!;
    for (const entry of expiring) if ((entry.player.ca ?? -1) > (best.player.ca ?? -1)) best = entry;
    actions.push(
      makeAction({
        kind: 'renew',
        subject: `player:${best.player.uid}`,
        severity: Math.max(expiring.length / 6, (best.player.ca ?? 0) / 200),
        urgency: (7 - best.months) / 6,
        confidence: 1,
        player: best.player,
        months: best.months,
        expiring: expiring.length,
      }),
    );
  }
  let widest: RankedNeed | null = null;
  for (const row of input.ranked)
    if (row.shortfall > 0 && (!widest || row.shortfall > widest.shortfall)) widest = row;
  if (widest) {
    actions.push(
      makeAction({
        kind: 'cover',
        subject: `pos:${widest.pos}`,
        severity: widest.shortfall / 2,
        urgency: 0.7,
        confidence: 0.95,
        need: widest,
      }),
    );
  }
  const successor = successorCandidates(input.ranked, input.firstTeam)[0];
  if (successor) {
    actions.push(
      makeAction({
        kind: 'successor',
        subject: `player:${successor.player.uid}`,
        severity: ((successor.player.age as number) - 29) / 6,
        urgency: 0.55,
        confidence: 0.85,
        player: successor.player,
      }),
    );
  }
  let lowest: AnalysisPlayer | null = null;
  for (const player of input.firstTeam) {
    if (
      knownNumber(player.morale) &&
      player.morale <= 7 &&
      (!lowest || player.morale < (lowest.morale as number))
    )
      lowest = player;
  }
  if (lowest) {
    actions.push(
      makeAction({
        kind: 'morale',
        subject: `player:${lowest.uid}`,
        severity: (8 - (lowest.morale as number)) / 7,
        urgency: 0.6,
        confidence: 0.8,
        player: lowest,
      }),
    );
  }
  const coaching = input.coaching;
  if (input.qualityChecked && coaching && input.staffCount > 0 && coaching.weakest && coaching.strongest) {
    const weak = coaching.weakest.best;
    const strong = coaching.strongest.best;
    if (weak !== null && strong !== null && strong - weak >= 3) {
      actions.push(
        makeAction({
          kind: 'coaching',
          subject: `area:${coaching.weakest.area}`,
          severity: (strong - weak) / 10,
          urgency: 0.45,
          confidence: 0.8,
          area: coaching.weakest,
          gap: strong - weak,
        }),
      );
    }
  }
  return actions;
}

/** Per subject the best action, those from the threshold up, by score then kind, the first five. */
export function selectActions(actions: readonly Action[]): Action[] {
  const bySubject = new Map<string, Action>();
  for (const action of actions) {
    const held = bySubject.get(action.subject);
    if (
      !held ||
      action.score > held.score ||
      (action.score === held.score && KIND_ORDER.indexOf(action.kind) < KIND_ORDER.indexOf(held.kind))
    )
      bySubject.set(action.subject, action);
  }
  return [...bySubject.values()]
    .filter((action) => action.score >= ACTION_THRESHOLD)
    .sort((a, b) => b.score - a.score || KIND_ORDER.indexOf(a.kind) - KIND_ORDER.indexOf(b.kind))
    .slice(0, 5);
}

// ---- Recruitment suggestions ----

export type RecruitCategory = 'opportunity' | 'successor' | 'upgrade' | 'affordable' | 'value';
const PICK_ORDER: readonly RecruitCategory[] = ['opportunity', 'successor', 'upgrade', 'affordable', 'value'];
export const CARD_ORDER: readonly RecruitCategory[] = [
  'upgrade',
  'affordable',
  'successor',
  'value',
  'opportunity',
];

export interface RecruitCandidate extends AnalysisPlayer {
  /** The position searched. */
  pos: string;
  stretch?: boolean;
}

export interface RecruitContext {
  /** The squad's best current ability per position, with his name. */
  bestAt: Readonly<Record<string, { ca: number | null; name: string } | undefined>>;
  squadAverage: number | null;
  successorPositions: readonly string[];
  gameDatePacked: number | null | undefined;
}

export interface RecruitPick {
  category: RecruitCategory;
  other: boolean;
  player: RecruitCandidate;
}

/** A price: a valid value of a player who has a club. */
export function priceOf(player: AnalysisPlayer): number | null {
  if (player.club_id === null || player.club_id === undefined) return null;
  return isValidValue(player.value_native) ? player.value_native : null;
}

export function isFreeAgent(player: AnalysisPlayer): boolean {
  return player.club_id === null || player.club_id === undefined || player.contract_type === 'Free Agent';
}

const byCa = (a: AnalysisPlayer, b: AnalysisPlayer) => (b.ca ?? -1) - (a.ca ?? -1);

/** The ordered list of each category over the candidates of every searched position. */
export function recruitLists(
  candidates: readonly RecruitCandidate[],
  context: RecruitContext,
): Record<RecruitCategory, RecruitCandidate[]> {
  const avg = context.squadAverage;
  const atLeastAverage = (p: AnalysisPlayer) => knownNumber(p.ca) && (avg === null || p.ca >= avg);
  const prices = candidates
    .map(priceOf)
    .filter((p): p is number => p !== null)
    .sort((a, b) => a - b);
  const median = prices[Math.floor((prices.length - 1) / 2)] ?? null;
  const successorSet = new Set(context.successorPositions);
  const opportunity = candidates
    .filter((p) => {
      if (isFreeAgent(p)) return true;
      const months = monthsToExpiry(p.contract_expiry_packed, context.gameDatePacked);
      return months !== null && months >= 1 && months <= 6;
    })
    .sort(byCa);
  const successor = candidates
    .filter((p) => knownNumber(p.age) && p.age <= 21 && (successorSet.size === 0 || successorSet.has(p.pos)))
    .sort((a, b) => (b.pa ?? b.ca ?? -1) - (a.pa ?? a.ca ?? -1));
  const upgrade = candidates
    .filter((p) => {
      const best = context.bestAt[p.pos];
      return knownNumber(p.ca) && (!best || best.ca === null || p.ca > best.ca);
    })
    .sort(byCa);
  const affordable = candidates
    .filter((p) => {
      const price = priceOf(p);
      return atLeastAverage(p) && price !== null && median !== null && price <= median;
    })
    .sort(byCa);
  const value = candidates
    .filter((p) => atLeastAverage(p) && priceOf(p) !== null)
    .sort((a, b) => (b.ca as number) / (priceOf(b) as number) - (a.ca as number) / (priceOf(a) as number));
  return { opportunity, successor, upgrade, affordable, value };
}

/**
 * Picks the suggestions: each category in turn takes its first candidate not yet taken, preferring a position not
 * yet used; then three passes add each picked category's next untaken candidate as another option.
 */
export function pickRecruits(lists: Record<RecruitCategory, RecruitCandidate[]>): RecruitPick[] {
  const taken = new Set<number>();
  const usedPositions = new Set<string>();
  const picks: RecruitPick[] = [];
  for (const category of PICK_ORDER) {
    const list = lists[category];
    const pick =
      list.find((p) => !taken.has(p.uid) && !usedPositions.has(p.pos)) ?? list.find((p) => !taken.has(p.uid));
    if (!pick) continue;
    taken.add(pick.uid);
    usedPositions.add(pick.pos);
    picks.push({ category, other: false, player: pick });
  }
  const picked = picks.map((p) => p.category);
  const others: RecruitPick[] = [];
  for (let pass = 0; pass < 3; pass += 1) {
    for (const category of picked) {
      const next = lists[category].find((p) => !taken.has(p.uid));
      if (!next) continue;
      taken.add(next.uid);
      others.push({ category, other: true, player: next });
    }
  }
  const main = [...picks].sort((a, b) => CARD_ORDER.indexOf(a.category) - CARD_ORDER.indexOf(b.category));
  return [...main, ...others];
}
