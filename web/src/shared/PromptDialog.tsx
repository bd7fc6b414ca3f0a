import { Dialog } from 'radix-ui';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';

export interface PromptDialogProps {
  open: boolean;
  title: string;
  label?: string;
  placeholder?: string;
  defaultValue?: string;
  confirmLabel?: string;
  allowEmpty?: boolean;
  onSubmit: (text: string) => void;
  onCancel: () => void;
}

/** A one-line prompt; submits the trimmed text. */
export function PromptDialog({
  open,
  title,
  label,
  placeholder,
  defaultValue = '',
  confirmLabel,
  allowEmpty = false,
  onSubmit,
  onCancel,
}: PromptDialogProps) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.overlays');
  const [text, setText] = useState(defaultValue);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    setText(defaultValue);
    // On the next tick, once the dialog has mounted its input.
    const timer = setTimeout(() => {
      input.current?.focus();
      input.current?.select();
    }, 0);
    return () => clearTimeout(timer);
  }, [open, defaultValue]);

  if (!open) return null;

  const trimmed = text.trim();
  const canSubmit = allowEmpty || trimmed !== '';
  const submit = () => {
    if (canSubmit) onSubmit(trimmed);
  };

  const confirmButton = (
    <button key="confirm" type="submit" className="primary" disabled={!canSubmit}>
      {confirmLabel ?? t('common.ok')}
    </button>
  );
  const cancelButton = (
    <button key="cancel" type="button" onClick={onCancel}>
      {t('common.cancel')}
    </button>
  );

  return (
    <Dialog.Root open onOpenChange={(isOpen) => !isOpen && onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className="dialog prompt-dialog"
          style={{ width: next ? 480 : 400 }}
          aria-describedby={undefined}
        >
          <Dialog.Title>{title}</Dialog.Title>
          <Dialog.Close className="dialog-close" aria-label={t('common.close')}>
            ×
          </Dialog.Close>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              submit();
            }}
          >
            <label>
              {label ? <span className="prompt-label">{label}</span> : null}
              <input
                ref={input}
                value={text}
                {...(placeholder ? { placeholder } : {})}
                onChange={(event) => setText(event.target.value)}
              />
            </label>
            <footer className="dialog-footer">
              {next ? <span className="dialog-hint">{t('nextShell.dialog.promptHint')}</span> : null}
              {next ? [cancelButton, confirmButton] : [confirmButton, cancelButton]}
            </footer>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
