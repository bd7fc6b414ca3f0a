import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { appInfo } from '../shared/appInfo';
import { AppLogo } from '../shared/images';

/** Shown until the shell has told the page its version, and kept when it never does. */
export const UNKNOWN_VERSION = '0.0.1';

export interface AboutDialogProps {
  onClose: () => void;
  /** Closes the dialog and starts an update check; absent until the updater is there. */
  onCheckUpdates?: (() => void) | undefined;
}

export function AboutDialog({ onClose, onCheckUpdates }: AboutDialogProps) {
  const { t } = useTranslation();
  const [version, setVersion] = useState(UNKNOWN_VERSION);

  useEffect(() => {
    let live = true;
    void appInfo().then((info) => {
      if (live && info.appVersion) setVersion(info.appVersion);
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  return (
    <div className="about-backdrop" data-testid="about-backdrop" onClick={onClose}>
      <div
        className="about-panel"
        role="dialog"
        aria-modal="true"
        aria-label={t('nav.aboutAria')}
        onClick={(event) => event.stopPropagation()}
      >
        <AppLogo height={56} className="about-logo" />
        <p className="about-tagline">{t('about.tagline')}</p>
        <p className="about-version" data-testid="about-version">
          {t('about.version', { version })}
        </p>
        <div className="about-actions">
          {onCheckUpdates && (
            <button type="button" onClick={onCheckUpdates}>
              {t('about.checkUpdates')}
            </button>
          )}
          <button type="button" onClick={onClose}>
            {t('common.close')}
          </button>
        </div>
      </div>
    </div>
  );
}
