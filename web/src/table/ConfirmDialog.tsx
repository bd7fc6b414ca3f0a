import { Dialog } from 'radix-ui';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';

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
    <Dialog.Root open onOpenChange={(isOpen) => !isOpen && onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className="dialog confirm-dialog"
          style={{ width: next ? 440 : 380 }}
          aria-describedby={undefined}
        >
          <Dialog.Title>{title}</Dialog.Title>
          <div className="confirm-message">{message}</div>
          <footer className="dialog-footer">
            {next ? <span className="dialog-hint">{t('table.confirm.escHint')}</span> : null}
            {next ? [cancel, confirm] : [confirm, cancel]}
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
