import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { PlayerListRow } from '../data/playerTypes';
import { invokeTimed } from '../ipc';
import { editionOfSaveId } from '../shared/edition';
import { useAppStore } from '../store';
import { makeAdapter as pageAdapter, type KnownName, type PlannedCall } from './adapters';
import { isOffered, providerDef } from './catalogue';
import { contextChips as chipsOf, knownNames, promptContext, type ContextChip } from './contextChips';
import { providerAddress, providerModel, type ProviderSettings } from './providerSettings';
import { assistantStore, useAssistantStore } from './store';
import { buildSystemPrompt } from './systemPrompt';
import { buildToolContext, playerPorts, type CareerView } from './toolContext';
import type { ToolCall, ToolResult, TurnRecord } from './toolTypes';
import { capabilityLookup } from './tools';
import { askAssistant } from './turn';

/** The question on its way: what the tools have done so far and the answer text streamed in. */
export interface PendingTurn {
  question: string;
  calls: ToolCall[];
  results: ToolResult[];
  text: string;
}

export interface ConversationOptions {
  /** Makes the adapter of a question; the page's own by default. */
  makeAdapter?: typeof pageAdapter;
}

export interface AssistantConversation {
  saveId: string | null;
  turns: TurnRecord[];
  objectives: string[];
  pending: PendingTurn | null;
  /** Asks a question, with an optional plan of tool calls; resolves once the turn is stored (or ignored). */
  ask(question: string, preset?: readonly PlannedCall[] | null): Promise<void>;
  stop(): void;
  providerReady: boolean;
  needsConsent: boolean;
  contextChips: ContextChip[];
  dropContext(id: string): void;
  provider: ProviderSettings;
}

/** The built-in assistant, or an offered provider with a model that works with the tools. */
export function isProviderReady(settings: ProviderSettings, showExperimental: boolean): boolean {
  const def = providerDef(settings.id);
  if (def.id === 'builtin') return true;
  return (
    isOffered(def, showExperimental) &&
    providerModel(settings, def.id) !== '' &&
    settings.compat[def.id] === 'compatible'
  );
}

/** The name of a player as one player query finds it; empty when he is not in the snapshot. */
async function playerName(view: CareerView, uid: number): Promise<string> {
  const rows = await playerPorts(view, null).rows([uid]);
  return rows.find((row) => row.uid === uid)?.common_name ?? '';
}

/**
 * The conversation of the open career: its stored turns and objectives, the question under way, and the
 * context chips of what is on screen. Leaving the view stops a running question.
 */
export function useAssistantConversation(options: ConversationOptions = {}): AssistantConversation {
  const { i18n } = useTranslation();
  const mode = useAppStore((s) => s.mode);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const readStatus = useAppStore((s) => s.readStatus);
  const scope = useAppStore((s) => s.scope);
  const selectedUid = useAppStore((s) => s.selectedUid);
  const compare = useAppStore((s) => s.compare);
  const provider = useAssistantStore((s) => s.provider);
  const experimental = useAssistantStore((s) => s.experimental);
  const rev = useAssistantStore((s) => s.rev);

  const saveId = readStatus?.save_id || null;
  const clubId = saveId ? (scope?.managed_club_id ?? null) : null;

  const [pending, setPending] = useState<PendingTurn | null>(null);
  const [selected, setSelected] = useState<{ uid: number; name: string } | null>(null);
  const [dropped, setDropped] = useState<ReadonlySet<string>>(() => new Set());

  const make = options.makeAdapter ?? pageAdapter;
  const latest = {
    saveId,
    mode,
    hideAbility,
    readStatus,
    scope,
    compare,
    selected,
    language: i18n.language,
  };
  const current = useRef(latest);
  current.current = latest;
  const controller = useRef<AbortController | null>(null);
  const busy = useRef(false);
  const mounted = useRef(true);
  const squadNames = useRef<{ key: string; rows: Promise<PlayerListRow[]> } | null>(null);
  const [capability] = useState(() =>
    capabilityLookup({
      read: () => invokeTimed('compat_status', {}),
      edition: () => {
        const open = current.current.saveId;
        return open ? editionOfSaveId(open) : null;
      },
    }),
  );

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      controller.current?.abort();
    };
  }, []);

  useEffect(() => {
    setSelected(null);
    if (!saveId || selectedUid === null) return;
    let live = true;
    const view = { mode, hideAbility, readStatus, scope };
    playerName(view, selectedUid).then(
      (name) => {
        if (live && name !== '') setSelected({ uid: selectedUid, name });
      },
      () => {},
    );
    return () => {
      live = false;
    };
    // The name is looked up again for another player or save, not for every change of the lens.
  }, [saveId, selectedUid]);

  const chips = useMemo(() => chipsOf(selected, compare, dropped), [selected, compare, dropped]);
  const chipsRef = useRef(chips);
  chipsRef.current = chips;

  const turns = useMemo(() => assistantStore.getState().turns(saveId), [saveId, rev]);
  const objectives = useMemo(() => assistantStore.getState().objectives(saveId), [saveId, rev]);

  /** The managed club's players, read once per save and club. */
  const squadRows = useCallback((): Promise<PlayerListRow[]> => {
    const { saveId: open, mode: lens, hideAbility: hidden } = current.current;
    const key = `${open}|${clubId}`;
    if (squadNames.current?.key !== key) {
      const rows = open
        ? playerPorts({ mode: lens, hideAbility: hidden }, clubId).squad()
        : Promise.resolve([]);
      squadNames.current = { key, rows: rows.catch(() => []) };
    }
    return squadNames.current.rows;
  }, [clubId]);

  const ask = useCallback(
    async (question: string, preset?: readonly PlannedCall[] | null): Promise<void> => {
      const asked = question.trim();
      const view = current.current;
      const askedSave = view.saveId;
      if (!askedSave || busy.current || asked === '') return;
      const store = assistantStore.getState();
      const settings = store.provider;
      const id = settings.id;
      const def = providerDef(id);
      if (def.external && !store.consented(askedSave, id)) return;
      busy.current = true;
      try {
        const consent = () => {
          const now = assistantStore.getState();
          return (
            current.current.saveId === askedSave && now.provider.id === id && now.consented(askedSave, id)
          );
        };
        let known: KnownName[] = [];
        if (def.id === 'builtin') known = knownNames(await squadRows(), view.compare, view.selected);
        let adapter;
        try {
          adapter = make(
            {
              id,
              model: providerModel(settings, id),
              base: providerAddress(settings, id),
              price: settings.prices[id] ?? null,
              allowFallback: settings.allowFallback,
              showExperimental: store.experimental,
            },
            known,
          );
        } catch {
          return;
        }
        const chipsNow = chipsRef.current;
        const labels = chipsNow.map((chip) => chip.label);
        const abort = new AbortController();
        controller.current = abort;
        let draft: PendingTurn = { question: asked, calls: [], results: [], text: '' };
        const show = (next: PendingTurn) => {
          draft = next;
          if (mounted.current) setPending(next);
        };
        show(draft);
        const scopeNow = view.scope;
        const system = buildSystemPrompt({
          language: view.language,
          objectives: store.objectives(askedSave),
          contextLabels: promptContext(chipsNow),
          mode: view.mode,
          career: {
            game: editionOfSaveId(askedSave),
            clubName: scopeNow?.managed_club_name ?? null,
            nationName: scopeNow?.managed_nation_name ?? null,
            gameDatePacked: view.readStatus?.game_date_packed ?? null,
          },
        });
        const context = buildToolContext(view, capability);
        let turn: TurnRecord;
        try {
          turn = await askAssistant(context, adapter, asked, {
            consent,
            signal: abort.signal,
            preflight: () =>
              adapter.external && assistantStore.getState().overSpendLimit(id) ? 'spend_limit' : null,
            history: store.turns(askedSave),
            abilityHidden: view.hideAbility,
            system,
            preset: preset ?? null,
            onText: (text) => show({ ...draft, text: draft.text + text }),
            onStep: (calls, results) => show({ ...draft, calls: [...calls], results: [...results] }),
            context: labels,
          });
        } catch {
          // Only a consent missing at the start rejects; such a question is not kept.
          return;
        }
        const cost = turn.usage?.cost_usd;
        if (typeof cost === 'number') assistantStore.getState().addSpend(id, cost);
        assistantStore.getState().append(askedSave, turn);
      } finally {
        busy.current = false;
        controller.current = null;
        if (mounted.current) setPending(null);
      }
    },
    [make, squadRows, capability],
  );

  const stop = useCallback(() => controller.current?.abort(), []);

  const dropContext = useCallback((chipId: string) => {
    setDropped((before) => new Set(before).add(chipId));
  }, []);

  const def = providerDef(provider.id);
  return {
    saveId,
    turns,
    objectives,
    pending,
    ask,
    stop,
    providerReady: isProviderReady(provider, experimental),
    needsConsent: def.external && !assistantStore.getState().consented(saveId, def.id),
    contextChips: chips,
    dropContext,
    provider,
  };
}
