import { useId, useReducer } from 'react';
import { useTranslation } from 'react-i18next';
import { Switch } from '../shared/Switch';
import {
  PROVIDER_GROUPS,
  PROVIDERS,
  isExperimental,
  isListed,
  isOffered,
  providerDef,
  type ProviderDef,
} from './catalogue';
import { ModelPicker } from './ModelPicker';
import { KeyForm, OpenRouterForm, ServerForm } from './ProviderForms';
import { providerDescription, providerDisplayName, providerTags } from './providerNames';
import { providerAddress, providerModel } from './providerSettings';
import { FallbackSwitch, SpendingForm } from './SpendingForm';
import { useAssistantStore } from './store';

function ProviderChoice({
  provider,
  chosen,
  offered,
  showExperimental,
  onChoose,
}: {
  provider: ProviderDef;
  chosen: boolean;
  offered: boolean;
  showExperimental: boolean;
  onChoose: () => void;
}) {
  const { t } = useTranslation();
  const id = useId();
  const className = ['aim-choice', chosen ? 'on' : '', offered ? '' : 'disabled'].filter(Boolean).join(' ');
  return (
    <div className={className}>
      <input
        id={id}
        type="radio"
        name="aim-provider"
        value={provider.id}
        checked={chosen}
        disabled={!offered}
        onChange={onChoose}
        aria-describedby={`${id}-desc`}
      />
      <label htmlFor={id} className="aim-choice-text">
        <span className="aim-choice-name">
          {providerDisplayName(provider, t)}
          {providerTags(provider, showExperimental).map((tag) => (
            <span key={tag} className="aim-tag" data-tag={tag}>
              {t(`assistant.settings.tags.${tag}`)}
            </span>
          ))}
        </span>
        <span id={`${id}-desc`} className="aim-choice-desc">
          {providerDescription(provider, t)}
        </span>
      </label>
    </div>
  );
}

/** The forms of the chosen provider, in the order the card shows them. */
function ProviderForms({ provider }: { provider: ProviderDef }) {
  const settings = useAssistantStore((state) => state.provider);
  const setProvider = useAssistantStore((state) => state.setProvider);
  // Raised by a saved or removed key, a sign-in, a disconnect, Detect and "Reload models".
  const [reload, reloadModels] = useReducer((count: number) => count + 1, 0);
  const local = provider.group === 'local';
  const address = local ? (providerAddress(settings, provider.id) ?? '') : null;
  const model = providerModel(settings, provider.id);
  return (
    <div className="aim-forms">
      {local && (
        <ServerForm
          provider={provider}
          address={address ?? ''}
          onAddress={(url) => setProvider({ urls: { [provider.id]: url } })}
          onDetect={reloadModels}
        />
      )}
      {provider.id === 'openrouter' && <OpenRouterForm onKeyChanged={reloadModels} />}
      {(provider.group === 'key' || provider.group === 'advanced') && (
        <KeyForm key={`key:${provider.id}`} provider={provider} onKeyChanged={reloadModels} />
      )}
      <ModelPicker
        key={`models:${provider.id}`}
        provider={provider}
        settings={settings}
        model={model}
        address={address}
        reload={reload}
        onReload={reloadModels}
      />
      {provider.external && <SpendingForm key={`spend:${provider.id}`} provider={provider} />}
      {provider.id === 'anthropic' && <FallbackSwitch model={model} />}
    </div>
  );
}

/**
 * The settings card "Who answers": the provider that answers the assistant's questions, with its key,
 * address, model and spending limit. Keys go straight to the back end's key store; only hints come back.
 */
export function ProviderCard() {
  const { t } = useTranslation();
  const providerId = useAssistantStore((state) => state.provider.id);
  const experimental = useAssistantStore((state) => state.experimental);
  const setExperimental = useAssistantStore((state) => state.setExperimental);
  const setProvider = useAssistantStore((state) => state.setProvider);
  const current = providerDef(providerId);
  const switchLabel = t('assistant.settings.experimental');
  const titleId = useId();

  const toggleExperimental = (on: boolean) => {
    setExperimental(on);
    // A provider that is only offered as experimental cannot stay chosen once they are hidden.
    if (!on && isExperimental(current) && !isOffered(current, false)) setProvider({ id: 'builtin' });
  };

  return (
    <section className="panel aim-card" aria-labelledby={titleId} data-testid="aim-provider-card">
      <h3 id={titleId} className="aim-card-title">
        {t('assistant.settings.title')}
      </h3>
      <div className="aim-switch-row">
        <Switch on={experimental} onChange={toggleExperimental} label={switchLabel} />
        <span>{switchLabel}</span>
      </div>
      <p className="note">{t('assistant.settings.experimentalNote')}</p>
      <div role="radiogroup" aria-label={t('assistant.settings.groupsLabel')} className="aim-groups">
        {PROVIDER_GROUPS.map((group) => {
          const listed = PROVIDERS.filter((entry) => entry.group === group && isListed(entry, experimental));
          if (listed.length === 0) return null;
          return (
            <fieldset key={group} className="aim-group">
              <legend>{t(`assistant.settings.groups.${group}`)}</legend>
              {listed.map((entry) => (
                <ProviderChoice
                  key={entry.id}
                  provider={entry}
                  chosen={entry.id === current.id}
                  offered={isOffered(entry, experimental)}
                  showExperimental={experimental}
                  onChoose={() => setProvider({ id: entry.id })}
                />
              ))}
            </fieldset>
          );
        })}
      </div>
      {current.id !== 'builtin' && isOffered(current, experimental) && <ProviderForms provider={current} />}
    </section>
  );
}
