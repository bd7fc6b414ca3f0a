import { useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { checkToolCalling, makeAdapter } from './adapters';
import { ANTHROPIC_PRICES } from './adapters/anthropic';
import type { ProviderDef } from './catalogue';
import { loadModels, modelCompatibility, type ModelCompatibility, type ModelEntry } from './models';
import { providerModel, type ProviderSettings } from './providerSettings';
import { assistantStore, useAssistantStore } from './store';

type ListState = { phase: 'loading' } | { phase: 'failed' } | { phase: 'ready'; models: ModelEntry[] };

/** The list of the chosen model first when the provider's list lacks it; nothing is known of it then. */
function withChosen(models: readonly ModelEntry[], chosen: string): ModelEntry[] {
  if (chosen === '' || models.some((model) => model.id === chosen)) return [...models];
  return [{ id: chosen, tools: 'unknown' }, ...models];
}

function priceOfChosen(
  provider: ProviderDef,
  settings: ProviderSettings,
  entry: ModelEntry,
): readonly [number, number] | null {
  if (entry.price) return entry.price;
  if (provider.pricing === 'anthropic-list') return ANTHROPIC_PRICES[entry.id] ?? null;
  return settings.prices[provider.id] ?? null;
}

export function CompatTag({ compat }: { compat: ModelCompatibility }) {
  const { t } = useTranslation();
  return (
    <span className="aim-compat" data-compat={compat}>
      {t(`assistant.settings.model.compat.${compat}`)}
    </span>
  );
}

/**
 * The models of the current provider, each with its compatibility with the assistant's tool calling; the list
 * is loaded again whenever the provider, its address or `reload` changes. Incompatible models cannot be chosen.
 */
export function ModelPicker({
  provider,
  settings,
  model,
  address,
  reload,
  onReload,
}: {
  provider: ProviderDef;
  settings: ProviderSettings;
  /** The provider's chosen model, empty when none is. */
  model: string;
  /** The server address of a model server on this PC, else null. */
  address: string | null;
  reload: number;
  onReload: () => void;
}) {
  const { t } = useTranslation();
  const selectId = useId();
  const experimental = useAssistantStore((state) => state.experimental);
  const toolCheck = useAssistantStore((state) => state.toolCheck);
  const setToolCheck = useAssistantStore((state) => state.setToolCheck);
  const setProvider = useAssistantStore((state) => state.setProvider);
  // Stored checks live in storage: every change of the store is a reason to read them again.
  useAssistantStore((state) => state.rev);
  const [list, setList] = useState<ListState>({ phase: 'loading' });
  const [checking, setChecking] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    let current = true;
    setList({ phase: 'loading' });
    loadModels(provider, address).then(
      (models) => {
        if (current) setList({ phase: 'ready', models });
      },
      () => {
        if (current) setList({ phase: 'failed' });
      },
    );
    return () => {
      current = false;
    };
  }, [provider, address, reload]);

  const local = provider.group === 'local';
  const models = withChosen(list.phase === 'ready' ? list.models : [], model);
  const compatOf = (entry: ModelEntry) => modelCompatibility(entry, toolCheck(provider.id, entry.id));
  const chosen = models.find((entry) => entry.id === model) ?? null;
  const chosenCompat = chosen ? compatOf(chosen) : null;
  // A failed check (a server that was not running, a key not saved yet) can be tried again; a passed one stands.
  const checkable =
    chosen !== null && chosenCompat !== 'compatible' && modelCompatibility(chosen, null) === 'needs_check';

  const choose = (id: string) => {
    const entry = models.find((candidate) => candidate.id === id);
    if (!entry) return;
    setProvider({
      models: { [provider.id]: entry.id },
      compat: { [provider.id]: compatOf(entry) },
      ...(entry.price ? { prices: { [provider.id]: [entry.price[0], entry.price[1]] } } : {}),
    });
  };

  const check = async () => {
    if (!chosen) return;
    setChecking(true);
    let ok = false;
    try {
      const adapter = makeAdapter({
        id: provider.id,
        model: chosen.id,
        base: address,
        price: settings.prices[provider.id] ?? null,
        allowFallback: settings.allowFallback,
        showExperimental: experimental,
      });
      ok = await checkToolCalling(adapter);
    } catch {
      // a model that cannot finish the check cannot work with the assistant
    }
    setToolCheck(provider.id, chosen.id, ok);
    // The provider's compatibility is its chosen model's: another model chosen meanwhile keeps its own.
    if (providerModel(assistantStore.getState().provider, provider.id) === chosen.id)
      setProvider({ compat: { [provider.id]: modelCompatibility(chosen, { ok }) } });
    if (mounted.current) setChecking(false);
  };

  const status =
    list.phase === 'loading'
      ? t('assistant.settings.model.loading')
      : list.phase === 'failed'
        ? local
          ? t('assistant.settings.model.noServer', { name: provider.name })
          : t('assistant.settings.model.failed')
        : list.models.length === 0
          ? t('assistant.settings.model.empty')
          : null;
  const price = chosen ? priceOfChosen(provider, settings, chosen) : null;

  return (
    <div className="aim-form" data-testid="aim-model-picker">
      <div className="aim-field">
        <label htmlFor={selectId}>{t('assistant.settings.model.label')}</label>
        <div className="aim-row">
          <select
            id={selectId}
            className="aim-select"
            value={model}
            onChange={(event) => choose(event.target.value)}
          >
            {model === '' && (
              <option value="" disabled>
                {t('assistant.settings.model.choose')}
              </option>
            )}
            {models.map((entry) => {
              const compat = compatOf(entry);
              const name = entry.label ? `${entry.label} (${entry.id})` : entry.id;
              return (
                <option key={entry.id} value={entry.id} disabled={compat === 'incompatible'}>
                  {`${name} — ${t(`assistant.settings.model.compat.${compat}`)}`}
                </option>
              );
            })}
          </select>
          <button type="button" className="btn btn-sm" onClick={onReload}>
            {t('assistant.settings.model.reload')}
          </button>
        </div>
      </div>
      {status && (
        <p className="aim-status" role="status">
          {status}
        </p>
      )}
      {chosen && chosenCompat && (
        <div className="aim-model-facts" data-testid="aim-model-facts">
          <CompatTag compat={chosenCompat} />
          {chosen.context !== undefined && (
            <span className="mono">
              {t('assistant.settings.model.context', { n: Math.round(chosen.context / 1000) })}
            </span>
          )}
          {price && (
            <span className="mono">
              {t('assistant.settings.model.price', {
                input: price[0].toFixed(2),
                output: price[1].toFixed(2),
              })}
            </span>
          )}
        </div>
      )}
      {checkable && (
        <div className="aim-check">
          <button type="button" className="btn btn-sm" disabled={checking} onClick={check}>
            {t(checking ? 'assistant.settings.model.checking' : 'assistant.settings.model.check')}
          </button>
          <p className="note">
            {t(local ? 'assistant.settings.model.checkNoteLocal' : 'assistant.settings.model.checkNote')}
          </p>
        </div>
      )}
    </div>
  );
}
