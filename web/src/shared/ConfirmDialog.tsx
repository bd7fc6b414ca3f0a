import type { ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';
import { DialogFrame } from './DialogFrame';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  tone?: 'default' | 'danger';
  onConfirm: () => void;
  onCancel: () => void;
}

/** The page's confirmation: closing it any other way than by its confirm button cancels. */
export function ConfirmDialog({
  open,
  title,
  message,
  confirmLabel,
  cancelLabel,
  tone = 'default',
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.overlays');
  if (!open) return null;
  const confirm = (
    <button
      key="confirm"
      type="button"
      className={tone === 'danger' ? 'primary danger' : 'primary'}
      data-tone={tone}
      onClick={onConfirm}
    >
      {confirmLabel ?? t('table.confirm.confirm')}
    </button>
  );
  const cancel = (
    <button key="cancel" type="button" onClick={onCancel}>
      {cancelLabel ?? t('table.confirm.cancel')}
    </button>
  );
  return (
    <DialogFrame title={title} className="confirm-dialog" width={next ? 440 : 380} onClose={onCancel}>
      <div className="confirm-message">{message}</div>
      <footer className="dialog-footer">
        {next ? <span className="dialog-hint">{t('table.confirm.escHint')}</span> : null}
        {next ? [cancel, confirm] : [confirm, cancel]}
      </footer>
    </DialogFrame>
  );
}

export interface ConfirmRequest {
  title: string;
  message: ReactNode;
  confirmLabel?: string;
  onConfirm: () => void;
  onCancel?: () => void;
}

/** Asks for a confirmation in a modal of its own, calling back once on confirm or on cancel. */
export function confirmDialog({ title, message, confirmLabel, onConfirm, onCancel }: ConfirmRequest): void {
  const host = document.createElement('div');
  document.body.append(host);
  const root = createRoot(host);
  let settled = false;
  const close = (confirmed: boolean) => {
    if (settled) return;
    settled = true;
    // Unmounted after the click that closed it has finished.
    setTimeout(() => {
      root.unmount();
      host.remove();
    }, 0);
    if (confirmed) onConfirm();
    else onCancel?.();
  };
  root.render(
    <ConfirmDialog
      open
      title={title}
      message={message}
      {...(confirmLabel !== undefined ? { confirmLabel } : {})}
      onConfirm={() => close(true)}
      onCancel={() => close(false)}
    />,
  );
}
