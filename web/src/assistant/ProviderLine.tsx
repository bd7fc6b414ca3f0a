import { useTranslation } from 'react-i18next';
import { isOffered, providerDef } from './catalogue';
import { isProviderReady } from './conversation';
import { providerDisplayName } from './providerNames';
import { providerModel } from './providerSettings';
import { useAssistantStore } from './store';

/**
 * Who answers, above the conversation: a dot that shows whether the provider can answer, its name and model,
 * what is missing when it cannot, and "Change", which opens the settings.
 */
export function ProviderLine({ onChange }: { onChange: () => void }) {
  const { t } = useTranslation();
  const settings = useAssistantStore((state) => state.provider);
  const experimental = useAssistantStore((state) => state.experimental);
  const provider = providerDef(settings.id);
  const builtin = provider.id === 'builtin';
  const offered = isOffered(provider, experimental);
  const model = providerModel(settings, provider.id);
  const ready = isProviderReady(settings, experimental);
  const warning = builtin || ready ? null : offered ? 'noModel' : 'notOffered';
  return (
    <div className="aim-provider-line" data-testid="aim-provider-line">
      <span
        className={ready ? 'aim-dot ready' : 'aim-dot'}
        role="img"
        aria-label={t(ready ? 'assistant.settings.line.ready' : 'assistant.settings.line.notReady')}
      />
      <span className="aim-provider-name">
        {providerDisplayName(provider, t)}
        {!builtin && model !== '' && ` · ${model}`}
      </span>
      {warning && <span className="aim-warning">{t(`assistant.settings.line.${warning}`)}</span>}
      <button type="button" className="btn btn-link btn-sm" onClick={onChange}>
        {t('assistant.settings.line.change')}
      </button>
    </div>
  );
}
