import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';
import { DialogFrame } from './DialogFrame';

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
    <DialogFrame
      title={title}
      className="prompt-dialog"
      width={next ? 480 : 400}
      closeButton
      onClose={onCancel}
    >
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
    </DialogFrame>
  );
}
