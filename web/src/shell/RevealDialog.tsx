import { TriangleAlert } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { RichText } from '../i18n';

export interface RevealDialogProps {
  /** Keeps the Scout lens. */
  onStay: () => void;
  /** Moves to the Full lens; `dontAsk` when the user asked not to be asked again this session. */
  onReveal: (dontAsk: boolean) => void;
}

/** Asks before the Full lens shows attributes the scouts have not uncovered. */
export function RevealDialog({ onStay, onReveal }: RevealDialogProps) {
  const { t } = useTranslation();
  const [dontAsk, setDontAsk] = useState(false);
  const stay = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    stay.current?.focus();
  }, []);

  return (
    <div className="dialog-backdrop reveal-backdrop" data-testid="reveal-backdrop" onClick={onStay}>
      <div
        className="reveal-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="reveal-title"
        style={{ width: 420 }}
        onClick={(event) => event.stopPropagation()}
      >
        <h2 id="reveal-title">
          <TriangleAlert size={18} aria-hidden="true" />
          {t('scout.title')}
        </h2>
        <p>
          <RichText k="scout.body" components={{ b: <b /> }} />
        </p>
        <label className="reveal-dont-ask">
          <input type="checkbox" checked={dontAsk} onChange={(event) => setDontAsk(event.target.checked)} />
          {t('scout.dontAsk')}
        </label>
        <div className="dialog-actions">
          <button ref={stay} type="button" onClick={onStay}>
            {t('scout.stay')}
          </button>
          <button type="button" className="primary" onClick={() => onReveal(dontAsk)}>
            {t('scout.reveal')}
          </button>
        </div>
      </div>
    </div>
  );
}
