import type { TFunction } from 'i18next';
import { Dialog } from 'radix-ui';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';
import { AppIcons } from '../shared/icons';
import { openCommunity } from '../shared/links';
import { UpdateBody } from './UpdateBody';
import type { UpdaterHandle, UpdateState } from './updaterCore';
import { useUpdater } from './useUpdater';

function titleOf(t: TFunction, state: UpdateState): string {
  switch (state.phase) {
    case 'available':
      return t('update.availableTitle', { version: state.version });
    case 'downloading':
      return t('update.downloadingTitle');
    case 'ready':
    case 'installing':
      return t('update.readyTitle', { version: state.version });
    case 'upToDate':
      return t('update.upToDateTitle');
    case 'error':
      return t('update.failedTitle');
    default:
      return '';
  }
}

export interface UpdateDialogProps {
  /** Receives the updater's handle once, after the dialog is first shown, so other screens can start a check. */
  onHandle?: (handle: UpdaterHandle) => void;
}

/** The automatic updater and its dialog: hidden while idle or checking, a modal in every other phase. */
export function UpdateDialog({ onHandle }: UpdateDialogProps) {
  const handle = useUpdater(true);
  const latest = useRef(handle);
  latest.current = handle;
  const handed = useRef(false);
  useEffect(() => {
    if (handed.current || !onHandle) return;
    handed.current = true;
    // The frame keeps one handle for the page's life; it always acts on this dialog's current state.
    onHandle({
      get state() {
        return latest.current.state;
      },
      checkNow: () => latest.current.checkNow(),
      download: () => latest.current.download(),
      install: () => latest.current.install(),
      retry: () => latest.current.retry(),
      cancel: () => latest.current.cancel(),
      dismiss: () => latest.current.dismiss(),
    });
  }, [onHandle]);
  return <UpdateDialogView handle={handle} />;
}

/** The dialog for one updater's state. */
export function UpdateDialogView({ handle }: { handle: UpdaterHandle }) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.system');
  const { state } = handle;
  if (state.phase === 'idle' || state.phase === 'checking') return null;
  const installing = state.phase === 'installing';
  const title = titleOf(t, state);
  const ExportIcon = AppIcons.export;
  const ReloadIcon = AppIcons.reload;
  const DiscordIcon = AppIcons.discord;

  const body = (
    <>
      <UpdateBody handle={handle} onLater={handle.dismiss} />
      {state.phase === 'available' && (
        <p className="update-discord">
          <DiscordIcon size={15} aria-hidden="true" />
          <button type="button" className="link-button" onClick={() => void openCommunity('update')}>
            {t('discord.updateNote')}
          </button>
        </p>
      )}
    </>
  );

  return (
    <Dialog.Root open onOpenChange={(open) => !open && !installing && handle.dismiss()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className={next ? 'dialog update-dialog next' : 'dialog update-dialog classic'}
          data-testid="update-dialog"
          data-phase={state.phase}
          aria-describedby={undefined}
        >
          {!installing && (
            <Dialog.Close className="dialog-close" aria-label={t('update.dismissAria')}>
              ×
            </Dialog.Close>
          )}
          {next ? (
            <div className="update-next">
              <span className="update-next-icon" aria-hidden="true">
                <ExportIcon size={22} />
              </span>
              <div className="update-next-column">
                {state.phase === 'available' && (
                  <p className="update-eyebrow">{t('nextShell.update.eyebrow')}</p>
                )}
                <Dialog.Title>{title}</Dialog.Title>
                {body}
              </div>
            </div>
          ) : (
            <>
              <div className="update-head">
                <ReloadIcon size={18} className="update-head-icon" aria-hidden="true" />
                <Dialog.Title>{title}</Dialog.Title>
              </div>
              {body}
            </>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
