import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { PrefStore } from '../prefs';
import { listStoredKeys } from '../prefs/storage';
import { isObject } from '../shared/records';
import { isExperimental, providerDef } from './catalogue';
import {
  readProviderSettings,
  updateProviderSettings,
  type ProviderSettings,
  type ProviderSettingsPatch,
} from './providerSettings';
import type { TurnRecord } from './toolTypes';

export const OPEN_KEY = 'fmt_aim_open';
export const EXPERIMENTAL_KEY = 'fmt_assistant_experimental';
const CONVERSATION_BASE = 'fmt_aim_conv::';

/** Stored turns per career; the oldest go first. */
export const MAX_TURNS = 60;
export const MAX_OBJECTIVES = 12;
export const MAX_OBJECTIVE_LENGTH = 240;
/** How long a reported problem goes with a feedback report. */
export const PROBLEM_REPORT_MS = 1_800_000;

/** The last tool-calling check of a model: whether it passed, and when (milliseconds). */
export interface StoredCheck {
  ok: boolean;
  at: number;
}

/** A failed turn the user reported. */
export interface ProblemReport {
  provider: string;
  code: string;
  at: number;
}

/** What a feedback report says about the assistant. */
export interface AssistantDiagnostics {
  assistant: { provider: string; experimental: boolean };
  assistantError: string | null;
}

export interface AssistantState {
  /** Whether the side panel is open. */
  open: boolean;
  provider: ProviderSettings;
  /** Whether experimental providers are shown. */
  experimental: boolean;
  /** Raised by every change, so views read storage again. */
  rev: number;
  problem: ProblemReport | null;
}

export interface AssistantActions {
  setOpen(open: boolean): void;
  setProvider(patch: ProviderSettingsPatch): void;
  setExperimental(on: boolean): void;

  turns(saveId: string | null): TurnRecord[];
  append(saveId: string, turn: TurnRecord): void;
  clear(saveId: string): void;
  clearAll(): void;

  objectives(saveId: string | null): string[];
  setObjectives(saveId: string, objectives: readonly string[]): void;

  consented(saveId: string | null, provider: string): boolean;
  setConsent(saveId: string, provider: string, flag: boolean): void;

  spentThisMonth(provider: string): number;
  addSpend(provider: string, amount: number): void;
  spendLimit(provider: string): number | null;
  setSpendLimit(provider: string, amount: number | null): void;
  overSpendLimit(provider: string): boolean;

  toolCheck(provider: string, model: string): StoredCheck | null;
  setToolCheck(provider: string, model: string, ok: boolean): void;

  recordProblem(provider: string, code: string): void;
  diagnostics(): AssistantDiagnostics;
}

export type AssistantStoreState = AssistantState & AssistantActions;

function conversationKey(saveId: string): string {
  return `${CONVERSATION_BASE}${saveId}`;
}
function objectivesKey(saveId: string): string {
  return `fmt_aim_objectives::${saveId}`;
}
function consentKey(saveId: string, provider: string): string {
  return `fmt_aim_consent::${saveId}::${provider}`;
}
/** The first consent form, which counted for Anthropic only. */
function olderConsentKey(saveId: string): string {
  return `fmt_aim_consent::${saveId}`;
}
/** The calendar month in UTC, as YYYY-MM. */
function monthOf(now: number): string {
  return new Date(now).toISOString().slice(0, 7);
}
function spentKey(provider: string, now: number): string {
  return `fmt_aim_spent::${provider}::${monthOf(now)}`;
}
function limitKey(provider: string): string {
  return `fmt_aim_limit::${provider}`;
}
function checkKey(provider: string, model: string): string {
  return `fmt_aim_check::${provider}::${model}`;
}

function storedNumber(key: string): number | null {
  const value = PrefStore.getJSON(key);
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function isPositive(amount: unknown): amount is number {
  return typeof amount === 'number' && Number.isFinite(amount) && amount > 0;
}

function readTurns(saveId: string): TurnRecord[] {
  const stored = PrefStore.getJSON(conversationKey(saveId));
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (turn): turn is TurnRecord =>
      isObject(turn) && typeof (turn as { question?: unknown }).question === 'string',
  );
}

/** Trimmed, blanks dropped, the first twelve kept, each cut to 240 characters. */
export function cleanObjectives(objectives: readonly string[]): string[] {
  return objectives
    .map((text) => text.trim())
    .filter((text) => text !== '')
    .slice(0, MAX_OBJECTIVES)
    .map((text) => text.slice(0, MAX_OBJECTIVE_LENGTH));
}

/** The state as storage holds it now; nothing is reported yet. */
export function initialAssistantState(): AssistantState {
  return {
    open: PrefStore.get(OPEN_KEY) === '1',
    provider: readProviderSettings(),
    experimental: PrefStore.get(EXPERIMENTAL_KEY) === '1',
    rev: 0,
    problem: null,
  };
}

export function createAssistantStore(): StoreApi<AssistantStoreState> {
  return createStore<AssistantStoreState>()((set, get) => {
    const changed = (patch: Partial<AssistantState> = {}) =>
      set((state) => ({ ...patch, rev: state.rev + 1 }));

    return {
      ...initialAssistantState(),

      setOpen(open) {
        PrefStore.set(OPEN_KEY, open ? '1' : null);
        changed({ open });
      },

      setProvider(patch) {
        changed({ provider: updateProviderSettings(patch) });
      },

      setExperimental(on) {
        PrefStore.set(EXPERIMENTAL_KEY, on ? '1' : null);
        changed({ experimental: on });
      },

      turns(saveId) {
        return saveId ? readTurns(saveId) : [];
      },

      append(saveId, turn) {
        PrefStore.setJSON(conversationKey(saveId), [...readTurns(saveId), turn].slice(-MAX_TURNS));
        changed();
      },

      clear(saveId) {
        PrefStore.set(conversationKey(saveId), null);
        changed();
      },

      clearAll() {
        let keys: string[] = [];
        try {
          keys = listStoredKeys();
        } catch {
          // A storage that cannot be listed has nothing we can remove.
        }
        for (const key of keys) if (key.startsWith(CONVERSATION_BASE)) PrefStore.set(key, null);
        changed();
      },

      objectives(saveId) {
        if (!saveId) return [];
        const stored = PrefStore.getJSON(objectivesKey(saveId));
        return Array.isArray(stored) ? stored.filter((text): text is string => typeof text === 'string') : [];
      },

      setObjectives(saveId, objectives) {
        const kept = cleanObjectives(objectives);
        PrefStore.setJSON(objectivesKey(saveId), kept.length > 0 ? kept : null);
        changed();
      },

      consented(saveId, provider) {
        if (!saveId) return false;
        if (PrefStore.get(consentKey(saveId, provider)) === '1') return true;
        return provider === 'anthropic' && PrefStore.get(olderConsentKey(saveId)) === '1';
      },

      setConsent(saveId, provider, flag) {
        PrefStore.set(consentKey(saveId, provider), flag ? '1' : null);
        if (!flag && provider === 'anthropic') PrefStore.set(olderConsentKey(saveId), null);
        changed();
      },

      spentThisMonth(provider) {
        return storedNumber(spentKey(provider, Date.now())) ?? 0;
      },

      addSpend(provider, amount) {
        if (!isPositive(amount)) return;
        const now = Date.now();
        PrefStore.setJSON(spentKey(provider, now), (storedNumber(spentKey(provider, now)) ?? 0) + amount);
        changed();
      },

      spendLimit(provider) {
        const limit = storedNumber(limitKey(provider));
        return limit !== null && limit > 0 ? limit : null;
      },

      setSpendLimit(provider, amount) {
        const cents = isPositive(amount) ? Math.round(amount * 100) / 100 : 0;
        PrefStore.setJSON(limitKey(provider), cents > 0 ? cents : null);
        changed();
      },

      overSpendLimit(provider) {
        // Only a provider whose prices are known has a spending figure worth limiting.
        if (providerDef(provider).pricing === null) return false;
        const limit = get().spendLimit(provider);
        return limit !== null && get().spentThisMonth(provider) >= limit;
      },

      toolCheck(provider, model) {
        const stored = PrefStore.getJSON(checkKey(provider, model));
        if (!isObject(stored) || typeof stored.ok !== 'boolean') return null;
        return { ok: stored.ok, at: typeof stored.at === 'number' ? stored.at : 0 };
      },

      setToolCheck(provider, model, ok) {
        PrefStore.setJSON(checkKey(provider, model), { ok, at: Date.now() } satisfies StoredCheck);
        changed();
      },

      recordProblem(provider, code) {
        changed({ problem: { provider, code, at: Date.now() } });
      },

      diagnostics() {
        const { provider, problem } = get();
        const recent =
          problem !== null &&
          problem.provider === provider.id &&
          Date.now() - problem.at <= PROBLEM_REPORT_MS;
        return {
          assistant: { provider: provider.id, experimental: isExperimental(providerDef(provider.id)) },
          assistantError: recent ? problem.code : null,
        };
      },
    };
  });
}

/** The page's one assistant store. */
export const assistantStore = createAssistantStore();

/** The whole state, re-rendering on every change. */
export function useAssistantStore(): AssistantStoreState;
/** The selected value, re-rendering when it changes by identity. */
export function useAssistantStore<T>(selector: (state: AssistantStoreState) => T): T;
export function useAssistantStore<T>(selector?: (state: AssistantStoreState) => T): T | AssistantStoreState {
  const pick = selector ?? ((state: AssistantStoreState) => state);
  return useStore(assistantStore, pick as (state: AssistantStoreState) => T | AssistantStoreState);
}

/** Reads the assistant's stored state again into a fresh first state (tests only). */
export function resetAssistantStoreForTests(): void {
  assistantStore.setState(initialAssistantState());
}
