import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { AppIcons } from '../shared/icons';

/** How long a toast that goes by itself stays. */
export const FAST_RELOAD_TOAST_MS = 9_000;

/** What the toast shows for an error of the quick refresh. */
export interface FastReloadErrorView {
  /** i18n key of the message. */
  key: string;
  /** The error text, for the message's {detail}; only with the generic failure. */
  detail?: string;
  /** Only a full read can help: the toast offers one and stays until the user acts. */
  offerReload: boolean;
}

// Refusals that only a full read cures stay with their "Reload save" button; the rest go by themselves.
const REFUSALS: Record<string, FastReloadErrorView> = {
  'fastReload.processChanged': { key: 'fastReload.processChanged', offerReload: true },
  'fastReload.unavailable': { key: 'fastReload.unavailable', offerReload: true },
  'fastReload.stale': { key: 'fastReload.stale', offerReload: true },
  'fastReload.noGameDate': { key: 'fastReload.noGameDate', offerReload: true },
  'fastReload.unsupportedGame': { key: 'fastReload.unsupportedGame', offerReload: false },
  'fastReload.unknownBuild': { key: 'compat.notice.unknownBuild', offerReload: false },
};

export function fastReloadErrorView(error: string): FastReloadErrorView {
  return REFUSALS[error] ?? { key: 'fastReload.failed', detail: error, offerReload: false };
}

export interface FastReloadToastProps {
  error: string | null;
  ok: number | null;
  onDismissError(): void;
  onDismissOk(): void;
  onReload(): void;
}

/** The outcome of the last quick refresh, in the bottom-right corner; a click anywhere on it dismisses it. */
export function FastReloadToast({ error, ok, onDismissError, onDismissOk, onReload }: FastReloadToastProps) {
  const { t } = useTranslation();
  const errorView = error === null ? null : fastReloadErrorView(error);
  const goesByItself = errorView !== null ? !errorView.offerReload : ok !== null;
  const dismiss = errorView !== null ? onDismissError : onDismissOk;

  // A new error text, or a new success, starts the time again.
  useEffect(() => {
    if (!goesByItself) return undefined;
    const timer = setTimeout(dismiss, FAST_RELOAD_TOAST_MS);
    return () => clearTimeout(timer);
  }, [error, ok, goesByItself, dismiss]);

  if (errorView !== null)
    return (
      <div
        className="fast-reload-toast warn"
        role="alert"
        data-testid="fast-reload-toast"
        onClick={onDismissError}
      >
        <AppIcons.warn size={16} aria-hidden="true" />
        <span>{t(errorView.key, errorView.detail === undefined ? {} : { detail: errorView.detail })}</span>
        {errorView.offerReload && (
          <button
            type="button"
            onClick={(event) => {
              event.stopPropagation();
              onDismissError();
              onReload();
            }}
          >
            {t('nav.reloadSave')}
          </button>
        )}
      </div>
    );
  if (ok === null) return null;
  return (
    <div
      className="fast-reload-toast ok"
      role="status"
      data-testid="fast-reload-toast"
      title={t('fastReload.okTitle')}
      onClick={onDismissOk}
    >
      <span>{t('fastReload.ok', { n: ok })}</span>
    </div>
  );
}
