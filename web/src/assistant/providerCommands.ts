import { invoke } from '../ipc';

/** What the key store tells about a stored key: its masked hint and, for the custom endpoint, its address. */
export interface KeyStatus {
  tail: string;
  base: string | null;
}

function asKeyStatus(answer: unknown): KeyStatus | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { tail, base } = answer as Record<string, unknown>;
  if (typeof tail !== 'string') return null;
  return { tail, base: typeof base === 'string' ? base : null };
}

/** The stored key of a provider (its relay id), or null when none is stored. */
export async function keyStatus(provider: string): Promise<KeyStatus | null> {
  return asKeyStatus(await invoke('assistant_key_status', { provider }));
}

/** Stores a provider's key in the back end's key store; resolves with the key's hint. */
export function setKey(provider: string, key: string): Promise<string> {
  return invoke<string>('assistant_key_set', { provider, key });
}

/** Removes a provider's key; for the custom endpoint its address goes with it. */
export async function clearKey(provider: string): Promise<void> {
  await invoke('assistant_key_clear', { provider });
}

/** Checks and stores the custom endpoint with its key; resolves with the key's hint. */
export function setCustomEndpoint(base: string, key: string): Promise<string> {
  return invoke<string>('assistant_custom_set', { base, key });
}

/** Signs in to OpenRouter in the browser; resolves with the new key's hint once the user approved. */
export function signInOpenRouter(): Promise<string> {
  return invoke<string>('assistant_oauth_openrouter');
}

/** Stops a sign-in that waits for the browser; it then fails with a text that contains "cancelled". */
export async function cancelSignIn(): Promise<void> {
  await invoke('assistant_oauth_cancel');
}
