import { invoke } from '../ipc';
import { PrefStore } from '../prefs';
import {
  INTEREST_EXPERIMENTAL_KEY,
  interestErrorCode,
  type InterestErrorCode,
} from '../shared/interestCheck';
import { interestVerdictOf, type InterestVerdict } from './interest';
import { loanErrorCode } from './loanRunner';

/** The most uids one verdict call takes. */
export const VERDICTS_PER_CALL = 50;

/** FM27's verdicts of the players asked about, one for each, and the code of the first call that failed. */
export interface AskedVerdicts {
  verdicts: ReadonlyMap<number, InterestVerdict>;
  failure: InterestErrorCode | null;
}

interface AnswerEntry {
  uid?: unknown;
  class?: unknown;
  reason?: unknown;
}

async function askVerdicts(
  command: string,
  args: Record<string, unknown>,
  uids: readonly number[],
  codeOf: (reason: unknown) => InterestErrorCode,
): Promise<AskedVerdicts> {
  const verdicts = new Map<number, InterestVerdict>();
  let failure: InterestErrorCode | null = null;
  for (let start = 0; start < uids.length; start += VERDICTS_PER_CALL) {
    const batch = uids.slice(start, start + VERDICTS_PER_CALL);
    try {
      const answer = await invoke<unknown>(command, { ...args, uids: batch });
      const answered = new Map<unknown, AnswerEntry>();
      for (const entry of Array.isArray(answer) ? (answer as AnswerEntry[]) : [])
        if (typeof entry === 'object' && entry !== null) answered.set(entry.uid, entry);
      // A uid left out of the answer counts as unknown, not read.
      for (const uid of batch) {
        const entry = answered.get(uid);
        verdicts.set(
          uid,
          interestVerdictOf({
            interest27: typeof entry?.class === 'string' ? entry.class : null,
            interest27_reason: typeof entry?.reason === 'string' ? entry.reason : null,
          }),
        );
      }
    } catch (reason) {
      failure ??= codeOf(reason);
      for (const uid of batch) verdicts.set(uid, { cls: 'unknown', reason: null });
    }
  }
  return { verdicts, failure };
}

/** Whether the verdicts carry the experimental tag: the build's support says so; a failed ask says not. */
export async function interestSupportExperimental(): Promise<boolean> {
  try {
    const support = await invoke<{ experimental?: unknown } | null>('fm27_interest_support', {
      experimental: PrefStore.flag(INTEREST_EXPERIMENTAL_KEY),
    });
    return support?.experimental === true;
  } catch {
    return false;
  }
}

/** Whether a permanent transfer would interest each player, as FM27 decides it for the managed club. */
export function askInterestVerdicts(uids: readonly number[]): Promise<AskedVerdicts> {
  return askVerdicts(
    'fm27_interest',
    { full: true, experimental: PrefStore.flag(INTEREST_EXPERIMENTAL_KEY) },
    uids,
    interestErrorCode,
  );
}

/** FM27's stored loan verdicts of the players. */
export function askLoanVerdicts(uids: readonly number[]): Promise<AskedVerdicts> {
  return askVerdicts('fm27_recruit', { kind: 'loan', full: true, run: null }, uids, loanErrorCode);
}

/** A loan is asked about only for a player with a club who is not already there on loan. */
export function loanAskable(player: { club_id?: number | null; contract_type?: string | null }): boolean {
  return player.club_id != null && player.contract_type !== 'Loan';
}
