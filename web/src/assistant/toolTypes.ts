// The records of one assistant question: what the tools read through, what they answer, and the turn that is
// stored and shown afterwards.

import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import type { PlayerFilter } from '../shared/filters';
import type { Lens } from '../store/lens';
import type { FallbackRecord, PlannedCall, RunUsage } from './adapters';
import type { AssistantErrorCode } from './transport';

/** Which snapshot a tool answered from. */
export interface ToolFreshness {
  save_id: string;
  game: 'fm26' | 'fm27';
  last_full_read_at: number | null;
  game_date_packed: number | null;
  reader_version: string | null;
  historical: boolean;
}

/** Whether a named capability of the running game's build may be used, and why not. */
export interface CapabilityState {
  state: 'available' | 'unavailable';
  reason: string | null;
}

/** The player commands the tools read through; each answers from the open save. */
export interface ToolPorts {
  /** The managed club's players; an empty list without a managed club. */
  squad(): Promise<PlayerListRow[]>;
  /** A player search; its limit is capped at 200. */
  search(filter: PlayerFilter): Promise<PlayerListRow[]>;
  /** Attributes and positions of at most 200 players. */
  attrs(uids: readonly number[]): Promise<PlayerAttrs[]>;
  /** The rows of the given players, retiring and employed ones included, at most 200. */
  rows(uids: readonly number[]): Promise<PlayerListRow[]>;
}

/** Everything a tool call reads, built fresh for every question. */
export interface ToolContext extends ToolPorts {
  mode: Lens;
  managedClubId: number | null;
  /** Null while no save is open. */
  freshness: ToolFreshness | null;
  capability(name: string): CapabilityState | Promise<CapabilityState>;
  /** The preference that hides current and potential ability in Full mode; the turn fills it from its options. */
  abilityHidden?: boolean;
}

export type RefusalReason =
  'no_career' | 'capability_unavailable' | 'not_in_mode' | 'not_found' | 'invalid_input';

export type EvidenceKind = 'player' | 'query' | 'calculation';

/** One thing a tool looked at or worked out, shown under the answer. A player item names the player. */
export type EvidenceItem = {
  kind: EvidenceKind;
  label: string;
  detail?: string;
  /** The player's uid, for player items. */
  id?: number;
};

export type ActionKind = 'open_player' | 'open_compare' | 'open_analysis' | 'open_search' | 'draft_shortlist';

/** A step the user may take in Tessary from an answer. */
export type ToolAction = {
  kind: ActionKind;
  uids?: number[];
  label: string;
};

export type ToolSuccess = {
  ok: true;
  tool: string;
  freshness: ToolFreshness | null;
  data: Record<string, unknown>;
  evidence: EvidenceItem[];
  actions: ToolAction[];
};

/** A tool that did not look anything up; the message is written for the model. */
export type ToolRefusal = {
  ok: false;
  tool: string;
  reason: RefusalReason;
  message: string;
  /** The capability that is missing, for capability_unavailable. */
  capability?: string;
  /** Absent when the turn stopped the call itself. */
  freshness?: ToolFreshness | null;
};

export type ToolResult = ToolSuccess | ToolRefusal;

/** A role fit as the tools give it: exact with two decimals, or the range the scouts allow. */
export type RoleFitRecord = {
  role: string;
  role_id: string;
  /** The role's slot. */
  position: string;
  /** "73.25%", or scouted "61–70%" (one number when both ends round alike). */
  fit: string;
  basis: 'exact' | 'scouted';
};

export type SeasonRecord = {
  apps: number | null;
  minutes: number | null;
  goals: number | null;
  assists: number | null;
  avg_rating: number | null;
};

/** A player as the tools describe him in the current lens. */
export type PlayerRecord = {
  id: number;
  name: string;
  age: number | null;
  position: string | null;
  club: string | null;
  nation: string | null;
  own: boolean;
  value: number | null;
  wage_per_week: number | null;
  knowledge: 'exact' | 'scouted';
  /** Moneyball only. */
  season?: SeasonRecord;
  efficiency?: number | null;
  /** Full mode, unless ability is hidden. */
  ability?: { current: number | null; potential: number | null };
  /** By display name: a number, a range "12–16" or "unknown". */
  attributes?: Record<string, number | string>;
  top_role?: RoleFitRecord | null;
  /** A recruit search candidate's fit for the searched role. */
  role_fit?: RoleFitRecord;
};

/** One tool call as the turn recorded it. */
export type ToolCall = PlannedCall;

/** One stored question with its tool calls, results, answer, usage and error. */
export type TurnRecord = {
  id: string;
  at: number;
  provider: string;
  model?: string;
  mode: Lens;
  question: string;
  answer: string;
  calls: ToolCall[];
  results: ToolResult[];
  evidence: EvidenceItem[];
  actions: ToolAction[];
  historical: boolean;
  abilityShown: boolean;
  usage: RunUsage | null;
  error?: AssistantErrorCode;
  cut?: 'length' | 'rounds';
  fallback?: FallbackRecord;
  sent: boolean;
  context: string[];
};

/** A stored turn as the visibility rule reads it; older turns may lack the mode. */
export type VisibilityTurn = {
  mode?: Lens | null | undefined;
  abilityShown?: boolean | null | undefined;
};

export interface AskOptions {
  /** May this career still be sent to this provider. */
  consent?: () => boolean;
  signal?: AbortSignal;
  /** A code that forbids sending (the spending limit), or null. */
  preflight?: () => AssistantErrorCode | null | Promise<AssistantErrorCode | null>;
  history?: readonly TurnRecord[];
  abilityHidden?: boolean;
  system: string;
  preset?: readonly PlannedCall[] | null;
  onText?: (text: string) => void;
  /** The calls and results so far, after every change. */
  onStep?: (calls: readonly ToolCall[], results: readonly ToolResult[]) => void;
  /** The labels of the context chips used. */
  context?: readonly string[];
}

/** The open career as the system prompt names it; null without a save. */
export interface PromptCareer {
  game: 'fm26' | 'fm27';
  clubName: string | null;
  nationName: string | null;
  gameDatePacked: number | null;
}

export interface SystemPromptInput {
  language: string;
  objectives: readonly string[];
  contextLabels: readonly string[];
  mode: Lens;
  career: PromptCareer | null;
}
