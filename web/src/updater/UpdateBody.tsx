import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { renderNotesMarkdown } from './notesMarkdown';
import type { UpdaterHandle, UpdateState } from './updaterCore';

const MEGABYTE = 1_048_576;

/** Bytes as megabytes of 1,048,576 bytes with one decimal. */
export function megabytes(bytes: number): string {
  return (bytes / MEGABYTE).toFixed(1);
}

/** What the user reads about a failed step, by its kind. */
export function updateErrorText(t: TFunction, state: Extract<UpdateState, { phase: 'error' }>): string {
  switch (state.kind) {
    case 'stalled':
      return t('update.err.stalled');
    case 'timeout':
      return t('update.err.timeout');
    case 'signature':
      return t('update.err.signature');
    case 'network':
      return t('update.err.network');
    default:
      return t('update.failedMsg', { message: state.message });
  }
}

/** The update's release notes in a scroll box, or the general words when there are none. */
export function ReleaseNotes({ notes }: { notes: string }) {
  const { t } = useTranslation();
  if (notes.trim() === '') return <p className="update-notes-fallback">{t('update.fallbackNotes')}</p>;
  return (
    <div className="update-notes" data-testid="update-notes">
      {renderNotesMarkdown(notes)}
    </div>
  );
}

function DownloadProgress({ state }: { state: Extract<UpdateState, { phase: 'downloading' }> }) {
  const { t } = useTranslation();
  const received = megabytes(state.received);
  const unknownText = t('update.downloadingUnknown', { received });
  const known = state.pct !== null;
  return (
    <>
      <div
        className={known ? 'update-progress' : 'update-progress indeterminate'}
        role="progressbar"
        aria-label={t('update.downloadingTitle')}
        aria-valuemin={0}
        aria-valuemax={100}
        {...(known ? { 'aria-valuenow': state.pct ?? 0 } : { 'aria-valuetext': unknownText })}
      >
        <span className="update-progress-fill" style={known ? { width: `${state.pct}%` } : undefined} />
      </div>
      <p className="update-size" data-testid="update-size">
        {known && state.total !== null
          ? t('update.downloadingSize', { received, total: megabytes(state.total) })
          : unknownText}
      </p>
    </>
  );
}

export interface UpdateBodyProps {
  handle: UpdaterHandle;
  /** The required-update screen's form: nothing that postpones the update. */
  required?: boolean;
  /** The Later action; the dialog dismisses. */
  onLater?: () => void;
}

/** What the updater shows in each phase, inside the dialog or on the required-update screen. */
export function UpdateBody({ handle, required = false, onLater }: UpdateBodyProps) {
  const { t } = useTranslation();
  const { state } = handle;
  const later = onLater ?? handle.dismiss;
  switch (state.phase) {
    case 'checking':
      return (
        <p className="update-status" role="status">
          {t('update.checking')}
        </p>
      );
    case 'available':
      return (
        <>
          <p className="update-caption">{t('update.whatsNew')}</p>
          <ReleaseNotes notes={state.notes} />
          {!required && (
            <div className="dialog-actions">
              <button type="button" onClick={later}>
                {t('update.later')}
              </button>
              <button type="button" className="primary" onClick={handle.download}>
                {t('update.download')}
              </button>
            </div>
          )}
        </>
      );
    case 'downloading':
      return (
        <>
          <p className="update-status" role="status">
            {t('update.downloadingBody')}
          </p>
          <DownloadProgress state={state} />
          {!required && (
            <div className="dialog-actions">
              <button type="button" onClick={handle.cancel}>
                {t('common.cancel')}
              </button>
            </div>
          )}
        </>
      );
    case 'ready':
      return (
        <>
          <p className="update-caption">{t('update.readyBody')}</p>
          <ReleaseNotes notes={state.notes} />
          <div className="dialog-actions">
            {!required && (
              <button type="button" onClick={later}>
                {t('update.later')}
              </button>
            )}
            <button type="button" className="primary" autoFocus onClick={handle.install}>
              {t('update.installRestart')}
            </button>
          </div>
        </>
      );
    case 'installing':
      return (
        <p className="update-status" role="status">
          {t('update.installing')}
        </p>
      );
    case 'upToDate':
      if (required) return <p className="update-caption">{t('update.autoFailed', { hasError: 'false' })}</p>;
      return (
        <>
          <p className="update-caption">{t('update.upToDateBody')}</p>
          <div className="dialog-actions">
            <button type="button" className="primary" onClick={later}>
              {t('update.great')}
            </button>
          </div>
        </>
      );
    case 'error':
      return (
        <>
          <p className="update-error" role="alert" data-testid="update-error">
            {updateErrorText(t, state)}
          </p>
          <div className="dialog-actions">
            {!required && (
              <button type="button" onClick={later}>
                {t('common.dismiss')}
              </button>
            )}
            <button type="button" className="primary" onClick={handle.retry}>
              {t('error.tryAgain')}
            </button>
          </div>
        </>
      );
    default:
      return null;
  }
}
