import type { AssistantError } from '../transport';

/** One tool the model may call: its name, what it does and the JSON schema of its arguments. */
export interface AdapterTool {
  name: string;
  description: string;
  parameters: Record<string, unknown>;
}

/** What a tool call answers; `ok` false is a refusal the model reads and may recover from. */
export interface AdapterToolResult {
  ok: boolean;
  [member: string]: unknown;
}

/** A null argument object stands for arguments that were not a JSON object. */
export type ToolFunction = (name: string, args: Record<string, unknown> | null) => Promise<AdapterToolResult>;

/** A stored turn as far as the conversation history needs it. */
export interface HistoryTurn {
  question: string;
  answer?: string | null;
  error?: string | null;
}

export interface PlannedCall {
  name: string;
  args: Record<string, unknown>;
}

export interface RunInput {
  question: string;
  history: readonly HistoryTurn[];
  tools: readonly AdapterTool[];
  system: string;
  call: ToolFunction;
  preset?: readonly PlannedCall[] | null;
  signal?: AbortSignal | undefined;
  onText?: ((text: string) => void) | undefined;
}

export interface RunUsage {
  model: string;
  input_tokens: number;
  output_tokens: number;
  cost_usd: number | null;
  cost_source?: 'estimate' | 'reported';
}

export interface FallbackRecord {
  from: string;
  to: string;
  category: string | null;
}

export interface RunOutput {
  answer: string;
  usage: RunUsage;
  cut?: 'length' | 'rounds';
  fallback?: FallbackRecord;
}

export interface Adapter {
  id: string;
  external: boolean;
  /** Resolves with the run's answer; rejects with an {@link AssistantError}. */
  run(input: RunInput): Promise<RunOutput>;
}

export type { AssistantError };
