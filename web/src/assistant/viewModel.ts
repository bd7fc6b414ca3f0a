import type { TFunction } from 'i18next';
import { ipRolesOfPosition } from '../roles';
import type { Lens } from '../store';
import type { PlannedCall } from './adapters';
import { providerDef } from './catalogue';
import { providerDisplayName } from './providerNames';
import type { AssistantErrorCode } from './transport';
import type { ToolAction, ToolCall, ToolResult, ToolSuccess, TurnRecord } from './toolTypes';

// What the conversation views show, worked out from the stored records: which buttons, which chips, which
// texts. The views only draw it.

/** How many open-player buttons one answer shows at most. */
export const OPEN_PLAYER_BUTTONS = 3;

/** The error codes that have a text of their own; any other shows the general one. */
const ERROR_TEXTS: ReadonlySet<string> = new Set<AssistantErrorCode>([
  'no_key',
  'auth',
  'unreachable',
  'rate_limited',
  'quota',
  'refused',
  'model',
  'timeout',
  'cancelled',
  'spend_limit',
]);

/** The text key of a turn's error code. */
export function errorTextKey(code: string): string {
  return `assistant.error.${ERROR_TEXTS.has(code) ? code : 'other'}`;
}

/** Whether a failed turn offers "Report this problem": never for a stop or the spending limit. */
export function reportable(code: string): boolean {
  return code !== 'cancelled' && code !== 'spend_limit';
}

const REFUSAL_TEXTS: ReadonlySet<string> = new Set([
  'no_career',
  'capability_unavailable',
  'not_in_mode',
  'not_found',
]);

/** The text key of a refused tool's reason; invalid input and anything unknown ask for more detail. */
export function refusalTextKey(reason: string): string {
  return `assistant.refusal.${REFUSAL_TEXTS.has(reason) ? reason : 'other'}`;
}

/** The lenses a "not in this mode" refusal offers to switch to: Scout and Full, less the current one. */
export function switchLenses(current: Lens): Lens[] {
  return (['scout', 'full'] as const).filter((lens) => lens !== current);
}

/** The older records named the model servers on this PC "local"; they show as Ollama. */
export function shownProviderId(id: string): string {
  return id === 'local' ? 'ollama' : id;
}

/** A provider's name in the conversation, as the settings card names it. */
export function shownProviderName(id: string, t: TFunction): string {
  return providerDisplayName(providerDef(shownProviderId(id)), t);
}

/** A dollar cost as the source line shows it: "<0.01" below one cent, else two decimals. */
export function formatCost(usd: number): string {
  return usd < 0.01 ? '<0.01' : usd.toFixed(2);
}

export type StepState = 'working' | 'done' | 'refused';

/** The state of the call at `index`: working while its result is missing. */
export function stepState(results: readonly ToolResult[], index: number): StepState {
  const result = results[index];
  if (!result) return 'working';
  return result.ok ? 'done' : 'refused';
}

/** The text key and values of one step's label. */
export function stepLabel(call: ToolCall): { key: string; values: Record<string, string> } {
  const text = (name: string) => (typeof call.args[name] === 'string' ? (call.args[name] as string) : '');
  switch (call.name) {
    case 'squad_assessment':
      return { key: 'assistant.step.squad', values: {} };
    case 'recruit_search':
      return { key: 'assistant.step.recruit', values: { role: text('role') } };
    case 'compare_players':
      return { key: 'assistant.step.compare', values: {} };
    case 'role_suitability':
      return { key: 'assistant.step.suitability', values: {} };
    case 'find_player':
      return { key: 'assistant.step.find', values: { name: text('name') } };
    default:
      return { key: 'assistant.step.other', values: {} };
  }
}

/** An answer's buttons: every action but the open-player ones, then the first three of those. */
export function shownActions(actions: readonly ToolAction[]): ToolAction[] {
  const others = actions.filter((action) => action.kind !== 'open_player');
  const players = actions.filter((action) => action.kind === 'open_player').slice(0, OPEN_PLAYER_BUTTONS);
  return [...others, ...players];
}

/** The answer's paragraphs: split at blank lines, empty ones dropped. */
export function paragraphs(text: string): string[] {
  return text
    .split(/\n[ \t]*\n/)
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

/** The freshness the source line names: the first successful result's, else the first result's. */
export function sourceFreshness(results: readonly ToolResult[]) {
  const first = results.find((result) => result.ok) ?? results[0];
  return first?.freshness ?? null;
}

export interface SuggestionChip {
  id: 'squad' | 'recruit' | 'compare' | 'overview';
  /** The text key and values of the chip's label, which is also the question asked. */
  key: string;
  values: Record<string, string>;
  preset: PlannedCall[];
}

function isSuccess(result: ToolResult | undefined): result is ToolSuccess {
  return result !== undefined && result.ok;
}

/** The priority position named by the newest successful squad assessment among the turns, or null. */
export function latestPriority(turns: readonly TurnRecord[]): string | null {
  for (let at = turns.length - 1; at >= 0; at -= 1) {
    const results = Array.isArray(turns[at]!.results) ? turns[at]!.results : [];
    for (let i = results.length - 1; i >= 0; i -= 1) {
      const result = results[i];
      if (!isSuccess(result) || result.tool !== 'squad_assessment') continue;
      const priority = result.data.priority_need;
      return typeof priority === 'string' && priority !== '' ? priority : null;
    }
  }
  return null;
}

export interface ChipInput {
  turns: readonly TurnRecord[];
  lens: Lens;
  /** The players of the Compare context chip, when it shows. */
  compareUids: readonly number[] | null;
  /** The in-possession role names playable at a position; the active catalogue's by default. */
  ipRoleNames?: (position: string) => string[];
}

const catalogueIpRoles = (position: string) => ipRolesOfPosition(position).map((role) => role.name);

/** The suggestion chips under the conversation, in order. */
export function suggestionChips({
  turns,
  lens,
  compareUids,
  ipRoleNames = catalogueIpRoles,
}: ChipInput): SuggestionChip[] {
  const chips: SuggestionChip[] = [
    {
      id: 'squad',
      key: 'assistant.conv.chipSquad',
      values: {},
      preset: [{ name: 'squad_assessment', args: {} }],
    },
  ];
  const priority = lens === 'moneyball' ? null : latestPriority(turns);
  const role = priority ? ipRoleNames(priority)[0] : undefined;
  if (priority && role)
    chips.push({
      id: 'recruit',
      key: 'assistant.conv.chipRecruit',
      values: { pos: priority },
      preset: [{ name: 'recruit_search', args: { role, limit: 5 } }],
    });
  if (compareUids && compareUids.length > 0)
    chips.push({
      id: 'compare',
      key: 'assistant.conv.chipCompare',
      values: {},
      preset: [{ name: 'compare_players', args: { uids: [...compareUids] } }],
    });
  chips.push({
    id: 'overview',
    key: 'assistant.conv.chipOverview',
    values: {},
    preset: [{ name: 'career_overview', args: {} }],
  });
  return chips;
}
