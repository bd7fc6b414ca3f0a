/**
 * The one-line summary the feedback form sends with a report, so a report says which game and data it
 * came from without the user typing it: "game=fm26 26.2.1 ok · data=fm26 · at=search · …".
 */
import { splitCompatError } from '../db/dbUpdateError';
import type { CompatStatus } from './compatStatus';

export interface StatusSummaryInput {
  /** The `compat_status` answer the form fetched when it opened; null when that call failed. */
  status: CompatStatus | null;
  /** The reader's information text, added unchanged. */
  readerInfo?: string | null;
  /** The feature the user was in. */
  feature?: string | null;
  /** The connection error of the store, if any. */
  connError?: string | null;
  /** The assistant provider chosen, and whether it is experimental. */
  assistant?: { provider: string; experimental: boolean } | null;
  /** The assistant's recent error code. */
  assistantError?: string | null;
  /** The experimental switch of the FM27 interest check. */
  fm27Interest?: boolean;
}

const MAX_LENGTH = 120;

const STATUS_WORDS: Readonly<Record<string, string>> = {
  supported: 'ok',
  supported_newer_patch: 'newer_patch',
  verified_on_read: 'verified_on_read',
  detected_not_certified: 'uncertified',
  unknown_build: 'unknown_build',
  unsupported_version: 'unsupported',
};

/** Keeps ASCII letters, digits, ".", "_", "+" and "-", at most `max` of them. */
function clean(text: string, max: number): string {
  return text.replace(/[^A-Za-z0-9._+-]/g, '').slice(0, max);
}

function gamePart(status: CompatStatus | null): string {
  if (status === null) return 'game=?';
  const active = status.active;
  if (active === null) return status.running.length > 0 ? 'game=unselected' : 'game=none';
  const build =
    active.build !== null && active.build !== ''
      ? clean(active.build, 24)
      : active.major !== null
        ? `FM${active.major}`
        : '';
  const word = STATUS_WORDS[active.status] ?? clean(active.status, 16);
  return ['game=' + active.edition, build, word].filter((part) => part !== '').join(' ');
}

function errorPart(connError: string): string {
  const parts = splitCompatError(connError);
  if (parts === null) return 'err=load';
  const subject = clean(parts.subject, 16);
  return `err=${clean(parts.code, 20)}${subject !== '' ? `/${subject}` : ''}`;
}

/** The summary's parts in their order, joined by " · " and cut to 120 characters as a whole. */
export function statusSummary(input: StatusSummaryInput): string {
  const parts = [gamePart(input.status)];
  if (input.status !== null) parts.push(`data=${input.status.context_edition}`);
  if (input.feature) parts.push(`at=${clean(input.feature, 20)}`);
  if (input.connError) parts.push(errorPart(input.connError));
  if (input.assistant && input.assistant.provider !== 'builtin')
    parts.push(`ai=${clean(input.assistant.provider, 12)}${input.assistant.experimental ? '~exp' : ''}`);
  if (input.assistantError)
    parts.push(`aiErr=${/^[a-z_]{1,16}$/.test(input.assistantError) ? input.assistantError : 'other'}`);
  if (input.fm27Interest) parts.push('i27=exp');
  if (input.readerInfo) parts.push(input.readerInfo);
  return Array.from(parts.join(' · ')).slice(0, MAX_LENGTH).join('');
}
