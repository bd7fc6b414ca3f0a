import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { parseFormNumber } from '../shared/filters';
import { Switch } from '../shared/Switch';
import { isClaudeHaiku } from './adapters/anthropic';
import type { ProviderDef } from './catalogue';
import { formatUsd } from './dollars';
import { providerDisplayName } from './providerNames';
import { useAssistantStore } from './store';

/**
 * The monthly spending limit of a provider whose prices are known, with this month's estimate; for the other
 * providers that answer from outside this PC, only why no limit can be kept here.
 */
export function SpendingForm({ provider }: { provider: ProviderDef }) {
  const { t } = useTranslation();
  const fieldId = useId();
  const spendLimit = useAssistantStore((state) => state.spendLimit);
  const setSpendLimit = useAssistantStore((state) => state.setSpendLimit);
  const spentThisMonth = useAssistantStore((state) => state.spentThisMonth);
  useAssistantStore((state) => state.rev);
  const name = providerDisplayName(provider, t);
  const stored = spendLimit(provider.id);
  const [text, setText] = useState(stored === null ? '' : String(stored));
  useEffect(() => setText(stored === null ? '' : String(stored)), [stored]);

  if (provider.pricing === null)
    return (
      <div className="aim-form" data-testid="aim-spending">
        <p className="note">{t('assistant.settings.spending.unseen', { name })}</p>
      </div>
    );

  const store = () => {
    const amount = text.trim() === '' ? null : parseFormNumber(text);
    setSpendLimit(provider.id, amount);
    // A value the store refused (negative, not a number) shows what is kept instead.
    const kept = spendLimit(provider.id);
    setText(kept === null ? '' : String(kept));
  };

  return (
    <div className="aim-form" data-testid="aim-spending">
      <div className="aim-field">
        <label htmlFor={fieldId}>{t('assistant.settings.spending.limit')}</label>
        <input
          id={fieldId}
          className="aim-number"
          type="number"
          min={0}
          step={1}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onBlur={store}
        />
      </div>
      <p className="aim-status">
        {t('assistant.settings.spending.spent', { usd: formatUsd(spentThisMonth(provider.id)) })}
      </p>
      <p className="note">{t('assistant.settings.spending.counted', { name })}</p>
    </div>
  );
}

/** Anthropic's refusal fallback: a declined answer tried again on another Claude model. */
export function FallbackSwitch({ model }: { model: string }) {
  const { t } = useTranslation();
  const allowFallback = useAssistantStore((state) => state.provider.allowFallback);
  const setProvider = useAssistantStore((state) => state.setProvider);
  const label = t('assistant.settings.fallback.label');
  return (
    <div className="aim-form" data-testid="aim-fallback">
      <div className="aim-switch-row">
        <Switch on={allowFallback} onChange={(on) => setProvider({ allowFallback: on })} label={label} />
        <span>{label}</span>
      </div>
      {isClaudeHaiku(model) && <p className="note">{t('assistant.settings.fallback.haiku')}</p>}
    </div>
  );
}
