import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';

/** How long a message stays unless it is clicked away. */
export const MESSAGE_TOAST_MS = 7_000;

/** One message to show; a new `id` with the same text shows it afresh. */
export interface ToastMessage {
  id: number;
  text: string;
}

export interface MessageToastProps {
  message: ToastMessage | null;
  onDismiss(): void;
}

/** A one-line message at the bottom centre of the window, above the view; a click or seven seconds dismiss it. */
export function MessageToast({ message, onDismiss }: MessageToastProps) {
  const { t } = useTranslation();
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  // A new message starts the time again.
  const id = message?.id ?? null;
  useEffect(() => {
    if (id === null) return undefined;
    const timer = setTimeout(() => dismiss.current(), MESSAGE_TOAST_MS);
    return () => clearTimeout(timer);
  }, [id]);
  if (message === null) return null;
  return createPortal(
    <div
      className="fmt-message-toast"
      role="status"
      data-testid="message-toast"
      title={t('players.toolbar.dismiss')}
      onClick={onDismiss}
    >
      {message.text}
    </div>,
    document.body,
  );
}
