/** The answer of `compat_status`, as far as the page reads it, and the notice the connect screen draws from it. */
import { isCapabilityAvailable, type CapabilityLike } from '../shared/edition';
import type { CompatTextKey } from './compatErrorText';
import { isObject } from '../shared/records';

/** Who a running game or an install is: edition, version and support status. */
export interface GameIdentity {
  edition: string;
  major: number | null;
  build: string | null;
  source: string;
  status: string;
  recognised_build: boolean;
}

export interface RunningGame {
  pid: number;
  identity: GameIdentity;
}

export interface CompatStatus {
  context_edition: string;
  running: RunningGame[];
  selected_pid: number | null;
  active: GameIdentity | null;
  capabilities: Array<CapabilityLike & { capability?: string }>;
  installs: unknown[];
}

function asIdentity(value: unknown): GameIdentity | null {
  if (!isObject(value)) return null;
  return {
    edition: typeof value.edition === 'string' ? value.edition : 'unknown',
    major: typeof value.major === 'number' ? value.major : null,
    build: typeof value.build === 'string' ? value.build : null,
    source: typeof value.source === 'string' ? value.source : 'none',
    status: typeof value.status === 'string' ? value.status : '',
    recognised_build: value.recognised_build === true,
  };
}

/**
 * Reads an answer of `compat_status`; null when it is not an object. Missing or malformed parts read as
 * empty, so an answer from a newer or older back end still gives what it can.
 */
export function asCompatStatus(answer: unknown): CompatStatus | null {
  if (!isObject(answer)) return null;
  const running: RunningGame[] = [];
  for (const entry of Array.isArray(answer.running) ? answer.running : []) {
    if (!isObject(entry) || typeof entry.pid !== 'number') continue;
    const identity = asIdentity(entry.identity);
    if (identity !== null) running.push({ pid: entry.pid, identity });
  }
  return {
    context_edition: typeof answer.context_edition === 'string' ? answer.context_edition : 'fm26',
    running,
    selected_pid: typeof answer.selected_pid === 'number' ? answer.selected_pid : null,
    active: asIdentity(answer.active),
    capabilities: Array.isArray(answer.capabilities)
      ? answer.capabilities.filter(isObject).map((c) => c as CapabilityLike & { capability?: string })
      : [],
    installs: Array.isArray(answer.installs) ? answer.installs : [],
  };
}

/** How the page names a build: its version text, else "FM" and its major, else "?". */
export function buildLabel(identity: Pick<GameIdentity, 'build' | 'major'>): string {
  if (identity.build !== null && identity.build !== '') return identity.build;
  if (identity.major !== null) return `FM${identity.major}`;
  return '?';
}

/** Statuses under which the reader leaves a game alone. */
const NOTICE_OF_STATUS: Readonly<Record<string, CompatTextKey>> = {
  detected_not_certified: 'compat.notice.fm27Detected',
  unsupported_version: 'compat.notice.unsupportedVersion',
  unknown_build: 'compat.notice.unknownBuild',
};

export interface CompatNotice {
  key: CompatTextKey;
  values: { build: string };
  /** Available and total capabilities, when the active game lacks some of them. */
  features: { n: number; total: number } | null;
}

/** The notice under the connect screen's status line, or null when the answer gives none. */
export function compatNotice(status: CompatStatus | null): CompatNotice | null {
  if (status === null || status.active === null) return null;
  const active = status.active;
  const ownKey = NOTICE_OF_STATUS[active.status];
  if (ownKey !== undefined) {
    const total = status.capabilities.length;
    const n = status.capabilities.filter(isCapabilityAvailable).length;
    return {
      key: ownKey,
      values: { build: buildLabel(active) },
      features: total > 0 && n < total ? { n, total } : null,
    };
  }
  const other = status.running.find(
    (game) => game.pid !== status.selected_pid && NOTICE_OF_STATUS[game.identity.status] !== undefined,
  );
  if (other === undefined) return null;
  return {
    key: 'compat.notice.otherAlsoRunning',
    values: { build: buildLabel(other.identity) },
    features: null,
  };
}
