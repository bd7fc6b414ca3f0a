import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';

/**
 * The companion mod's view. The mod is paused in this version: the view says so, and only asks the back end
 * whether the mod runs (it never does now), ignoring a failed answer.
 */
export function TervaneView() {
  const { t } = useTranslation();
  useEffect(() => {
    invoke<boolean>('tervane_running').catch(() => undefined);
  }, []);
  return (
    <div className="tervane-tab">
      <h1>{t('tervane.title')}</h1>
      <span className="tervane-pill" role="status">
        {t('tervane.paused')}
      </span>
      <p className="tervane-body">{t('tervane.pausedBody')}</p>
    </div>
  );
}
