import type { HistoryTurn } from './types';

/** Tool-call rounds one question may use. */
export const MAX_CYCLES = 5;

/** How many of the latest stored turns are looked at for the conversation history. */
const HISTORY_WINDOW = 6;

export interface HistoryMessage {
  role: 'user' | 'assistant';
  content: string;
}

/** The answered, error-free turns among the last six, each as a question and its answer, oldest first. */
export function historyMessages(turns: readonly HistoryTurn[]): HistoryMessage[] {
  return turns.slice(-HISTORY_WINDOW).flatMap((turn) =>
    turn.answer && !turn.error
      ? [
          { role: 'user' as const, content: turn.question },
          { role: 'assistant' as const, content: turn.answer },
        ]
      : [],
  );
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Tool arguments sent as text: blank is an empty object, a JSON object is itself, anything else null. */
export function parseToolArguments(text: string | null | undefined): Record<string, unknown> | null {
  if (text == null || text.trim() === '') return {};
  try {
    const value: unknown = JSON.parse(text);
    return isPlainObject(value) ? value : null;
  } catch {
    return null;
  }
}

const ID_SPACE = 46656; // 36 ** 3

function base36(value: number): string {
  return (value % ID_SPACE).toString(36).padStart(3, '0');
}

/**
 * Gives every call of one cycle an id of its own: a non-empty id not yet used is kept, any other becomes "fmt",
 * the cycle and the call's position in base 36; a taken one moves on to the positions after the list.
 */
export function uniqueCallIds(ids: readonly (string | null | undefined)[], cycle: number): string[] {
  const used = new Set<string>();
  let spare = ids.length;
  return ids.map((id, position) => {
    let chosen = id ?? '';
    if (chosen === '' || used.has(chosen)) {
      chosen = `fmt${base36(cycle)}${base36(position)}`;
      while (used.has(chosen)) chosen = `fmt${base36(cycle)}${base36(spare++)}`;
    }
    used.add(chosen);
    return chosen;
  });
}

/** US dollars for a request at a price pair given per million input and output tokens. */
export function priceOf(price: readonly [number, number], inputTokens: number, outputTokens: number): number {
  return (inputTokens * price[0] + outputTokens * price[1]) / 1_000_000;
}

export { isPlainObject };
