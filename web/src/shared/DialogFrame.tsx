import { Dialog } from 'radix-ui';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

export interface DialogFrameProps {
  title: string;
  /** The dialog's own class, beside `dialog`. */
  className: string;
  width?: number;
  /** Shows the × in the corner. */
  closeButton?: boolean;
  /** Called when the dialog is dismissed (Esc, a click outside, the ×). */
  onClose: () => void;
  /** Sees Escape before the dialog does; preventing its default keeps the dialog open. */
  onEscapeKeyDown?: (event: KeyboardEvent) => void;
  children: ReactNode;
}

/** The page's modal: overlay, titled box and, where asked, the close button in its corner. */
export function DialogFrame({
  title,
  className,
  width,
  closeButton = false,
  onClose,
  onEscapeKeyDown,
  children,
}: DialogFrameProps) {
  const { t } = useTranslation();
  return (
    <Dialog.Root open onOpenChange={(isOpen) => !isOpen && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className={`dialog ${className}`}
          {...(width !== undefined ? { style: { width } } : {})}
          aria-describedby={undefined}
          {...(onEscapeKeyDown ? { onEscapeKeyDown } : {})}
        >
          <Dialog.Title>{title}</Dialog.Title>
          {closeButton && (
            <Dialog.Close className="dialog-close" aria-label={t('common.close')}>
              ×
            </Dialog.Close>
          )}
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
