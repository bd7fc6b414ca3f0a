import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../ipc';
import { openExternal } from '../shared/links';
import type { ProviderDef } from './catalogue';
import { formatUsd } from './dollars';
import {
  cancelSignIn,
  clearKey,
  keyStatus,
  setCustomEndpoint,
  setKey,
  signInOpenRouter,
  type KeyStatus,
} from './providerCommands';
import { providerDisplayName } from './providerNames';
import { relayJson } from './transport';

/** The account query of an OpenRouter key gives up after this long. */
const ACCOUNT_TIMEOUT_SECS = 20;

/**
 * The stored key of a provider as the key store reports it: undefined until the first answer, null when none
 * is stored (or the store cannot be asked). `reread` asks again; answers to an earlier question are dropped.
 */
function useKeyStatus(relayId: string): [KeyStatus | null | undefined, () => void] {
  const [status, setStatus] = useState<KeyStatus | null | undefined>(undefined);
  const asked = useRef(0);
  const reread = useCallback(() => {
    const question = ++asked.current;
    const settle = (answer: KeyStatus | null) => {
      if (asked.current === question) setStatus(answer);
    };
    keyStatus(relayId).then(settle, () => settle(null));
  }, [relayId]);
  useEffect(() => {
    setStatus(undefined);
    reread();
    return () => {
      asked.current += 1;
    };
  }, [reread]);
  return [status, reread];
}

/** The provider's own page (its keys, or its download), opened in the user's browser; none without a page. */
function ProviderPageLink({ provider, label }: { provider: ProviderDef; label: string }) {
  const link = provider.link;
  if (!link) return null;
  return (
    <button type="button" className="btn btn-link btn-sm" onClick={() => void openExternal(link)}>
      {label}
    </button>
  );
}

function TextField({
  label,
  value,
  onChange,
  secret = false,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  secret?: boolean;
}) {
  const id = useId();
  return (
    <div className="aim-field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type={secret ? 'password' : 'text'}
        value={value}
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

/**
 * The key of a provider reached with the user's own key, or the custom endpoint's address and key. The key goes
 * straight to the back end's key store; only its hint is ever shown. `onKeyChanged` runs after every save or
 * removal, so that the model list is loaded again.
 */
export function KeyForm({ provider, onKeyChanged }: { provider: ProviderDef; onKeyChanged: () => void }) {
  const { t } = useTranslation();
  const relayId = provider.relayId ?? provider.id;
  const custom = provider.id === 'custom';
  const [status, reread] = useKeyStatus(relayId);
  const [key, setKeyText] = useState('');
  const [endpoint, setEndpoint] = useState('');
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const blank = key.trim() === '' || (custom && endpoint.trim() === '');

  const save = async () => {
    setBusy(true);
    setFailure(null);
    try {
      if (custom) await setCustomEndpoint(endpoint, key);
      else await setKey(relayId, key);
      setKeyText('');
      onKeyChanged();
    } catch {
      // The back end's reason is not shown: the card has one text of its own for each kind of failure.
      setFailure(t(custom ? 'assistant.settings.key.endpointRefused' : 'assistant.settings.key.notStored'));
    } finally {
      setBusy(false);
      reread();
    }
  };

  const remove = async () => {
    setBusy(true);
    setFailure(null);
    try {
      await clearKey(relayId);
    } catch {
      // removing never fails in the key store; the status read below shows what is left
    } finally {
      setBusy(false);
      reread();
      onKeyChanged();
    }
  };

  const saveLabel = custom ? 'saveCustom' : status ? 'replace' : 'save';
  return (
    <div className="aim-form" data-testid="aim-key-form">
      {status !== undefined && (
        <p className="aim-status">
          {status === null
            ? t('assistant.settings.key.none')
            : custom && status.base !== null
              ? t('assistant.settings.key.customStored', { base: status.base, tail: status.tail })
              : t('assistant.settings.key.stored', { tail: status.tail })}
        </p>
      )}
      {custom && (
        <TextField label={t('assistant.settings.key.endpoint')} value={endpoint} onChange={setEndpoint} />
      )}
      <TextField label={t('assistant.settings.key.field')} value={key} onChange={setKeyText} secret />
      <div className="aim-actions">
        <button type="button" className="btn btn-primary btn-sm" disabled={blank || busy} onClick={save}>
          {t(`assistant.settings.key.${saveLabel}`)}
        </button>
        {status && (
          <button type="button" className="btn btn-sm" disabled={busy} onClick={remove}>
            {t('assistant.settings.key.remove')}
          </button>
        )}
        <ProviderPageLink
          provider={provider}
          label={t('assistant.settings.key.get', { name: providerDisplayName(provider, t) })}
        />
      </div>
      {failure && (
        <p className="aim-error" role="alert">
          {failure}
        </p>
      )}
    </div>
  );
}

interface KeyAccount {
  usage: number | null;
  /** A number, null when the key has no limit, undefined when the answer does not say. */
  limitRemaining: number | null | undefined;
}

function readAccount(answer: unknown): KeyAccount | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const data = (answer as Record<string, unknown>).data;
  if (typeof data !== 'object' || data === null) return null;
  const { usage, limit_remaining: remaining } = data as Record<string, unknown>;
  const finite = (value: unknown) => typeof value === 'number' && Number.isFinite(value);
  return {
    usage: finite(usage) ? (usage as number) : null,
    limitRemaining: finite(remaining) ? (remaining as number) : remaining === null ? null : undefined,
  };
}

/** What OpenRouter reports about the connected key: the credit it used and what is left of its limit. */
function OpenRouterAccount() {
  const { t } = useTranslation();
  const [account, setAccount] = useState<KeyAccount | null>(null);
  useEffect(() => {
    let current = true;
    relayJson(
      { provider: 'openrouter', method: 'GET', path: '/key', timeoutSecs: ACCOUNT_TIMEOUT_SECS },
      { retry: false },
    ).then(
      (answer) => {
        if (current) setAccount(readAccount(answer));
      },
      () => {
        // the account lines are left out; the connection itself is shown above
      },
    );
    return () => {
      current = false;
    };
  }, []);
  if (!account) return null;
  return (
    <>
      {account.usage !== null && (
        <p className="aim-status">
          {t('assistant.settings.openrouter.used', { usd: formatUsd(account.usage) })}
        </p>
      )}
      {account.limitRemaining === null && (
        <p className="note">{t('assistant.settings.openrouter.noLimit')}</p>
      )}
      {typeof account.limitRemaining === 'number' && (
        <p className="aim-status">
          {t('assistant.settings.openrouter.left', { usd: formatUsd(account.limitRemaining) })}
        </p>
      )}
    </>
  );
}

/** OpenRouter: signed in through the browser instead of a copied key; `onKeyChanged` as for the key form. */
export function OpenRouterForm({ onKeyChanged }: { onKeyChanged: () => void }) {
  const { t } = useTranslation();
  const [status, reread] = useKeyStatus('openrouter');
  const [waiting, setWaiting] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const connect = async () => {
    setWaiting(true);
    setFailure(null);
    try {
      await signInOpenRouter();
      if (mounted.current) onKeyChanged();
    } catch (reason) {
      // A sign-in the user stopped ends quietly; every other failure has the card's own text.
      if (mounted.current && !errorText(reason).includes('cancelled'))
        setFailure(t('assistant.settings.openrouter.failed'));
    } finally {
      if (mounted.current) {
        setWaiting(false);
        reread();
      }
    }
  };

  const disconnect = async () => {
    try {
      await clearKey('openrouter');
    } catch {
      // removing never fails in the key store; the status read below shows what is left
    }
    reread();
    onKeyChanged();
  };

  return (
    <div className="aim-form" data-testid="aim-openrouter-form">
      {status ? (
        <>
          <p className="aim-status">{t('assistant.settings.openrouter.connected', { tail: status.tail })}</p>
          <OpenRouterAccount key={status.tail} />
          <div className="aim-actions">
            <button type="button" className="btn btn-sm" onClick={disconnect}>
              {t('assistant.settings.openrouter.disconnect')}
            </button>
          </div>
        </>
      ) : waiting ? (
        <>
          <p className="aim-status" role="status">
            {t('assistant.settings.openrouter.waiting')}
          </p>
          <div className="aim-actions">
            <button type="button" className="btn btn-sm" onClick={() => void cancelSignIn().catch(() => {})}>
              {t('assistant.settings.openrouter.cancel')}
            </button>
          </div>
        </>
      ) : (
        status === null && (
          <div className="aim-actions">
            <button type="button" className="btn btn-primary btn-sm" onClick={connect}>
              {t('assistant.settings.openrouter.connect')}
            </button>
          </div>
        )
      )}
      {failure && (
        <p className="aim-error" role="alert">
          {failure}
        </p>
      )}
      <p className="note">{t('assistant.settings.openrouter.notFree')}</p>
    </div>
  );
}

/** A model server on this PC: its address (stored on every change), Detect and the server's download page. */
export function ServerForm({
  provider,
  address,
  onAddress,
  onDetect,
}: {
  provider: ProviderDef;
  address: string;
  onAddress: (address: string) => void;
  onDetect: () => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="aim-form" data-testid="aim-server-form">
      <TextField label={t('assistant.settings.server.address')} value={address} onChange={onAddress} />
      <div className="aim-actions">
        <button type="button" className="btn btn-sm" onClick={onDetect}>
          {t('assistant.settings.server.detect')}
        </button>
        <ProviderPageLink
          provider={provider}
          label={t('assistant.settings.server.download', { name: provider.name })}
        />
      </div>
      <p className="note">{t('assistant.settings.server.note')}</p>
    </div>
  );
}
