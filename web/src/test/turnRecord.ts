import type { TurnRecord } from '../assistant/toolTypes';

/** A stored built-in turn answered in Full mode with nothing called, changed by `change`. */
export function turnRecord(change: Partial<TurnRecord> = {}): TurnRecord {
  return {
    id: 't1',
    at: 1,
    provider: 'builtin',
    mode: 'full',
    question: 'How is my squad?',
    answer: '',
    calls: [],
    results: [],
    evidence: [],
    actions: [],
    historical: false,
    abilityShown: true,
    usage: null,
    sent: false,
    context: [],
    ...change,
  };
}
