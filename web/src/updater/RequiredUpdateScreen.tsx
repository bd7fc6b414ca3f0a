import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { DOWNLOAD_URL, MAKER_SITE_NAME, openExternal } from '../shared/links';
import { UpdateBody } from './UpdateBody';
import { useUpdater } from './useUpdater';

export interface RequiredUpdateScreenProps {
  /** The newest version, when the maker named it. */
  latest?: string | undefined;
}

/**
 * Shown instead of everything else while the running version may no longer be used: checks at once, downloads
 * what it finds straight away, and installs when the user says so. Nothing here dismisses it.
 */
export function RequiredUpdateScreen({ latest }: RequiredUpdateScreenProps) {
  const { t } = useTranslation();
  const handle = useUpdater(false, true);
  const { state } = handle;

  useEffect(() => {
    if (state.phase === 'available') handle.download();
  }, [state.phase, handle]);

  const fromSite = state.phase === 'upToDate' || state.phase === 'error';
  const hasVersion = latest !== undefined && latest !== '';
  return (
    <section className="required-update" data-testid="required-update">
      <div className="required-update-box">
        <h1>{t('update.requiredTitle')}</h1>
        <p>
          {t('update.requiredBody', { hasVersion: hasVersion ? 'true' : 'false', version: latest ?? '' })}
        </p>
        <UpdateBody handle={handle} required />
        {state.phase !== 'installing' &&
          (fromSite ? (
            <button type="button" className="primary" onClick={() => void openExternal(DOWNLOAD_URL)}>
              {t('update.downloadFromSite', { site: MAKER_SITE_NAME })}
            </button>
          ) : (
            <button
              type="button"
              className="link-button required-update-trouble"
              onClick={() => void openExternal(DOWNLOAD_URL)}
            >
              {t('update.troubleLink', { site: MAKER_SITE_NAME })}
            </button>
          ))}
      </div>
    </section>
  );
}
