import { Search } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useAppStore } from '../store';

/**
 * Above the views in the Scout lens: offers to store the scouting knowledge while the open save has none,
 * and to read it again when the last read found none.
 */
export function ScoutBanner() {
  const { t } = useTranslation();
  const mode = useAppStore((s) => s.mode);
  const populated = useAppStore((s) => s.scoutPopulated);
  const count = useAppStore((s) => s.scoutCount);
  const populating = useAppStore((s) => s.scoutPopulating);
  const connected = useAppStore((s) => s.connState === 'connected');
  const scoutPopulate = useAppStore((s) => s.scoutPopulate);
  if (mode !== 'scout') return null;
  if (!populated && !connected) return null;
  if (populated && count > 0) return null;
  const button = (label: string) => (
    <button type="button" className="primary" disabled={populating} onClick={() => void scoutPopulate()}>
      {populating ? t('scout.populateBusy') : t(label)}
    </button>
  );
  return (
    <section
      className="scout-banner"
      role="region"
      aria-label={t('scout.populateAria')}
      data-testid="scout-banner"
    >
      <Search size={16} aria-hidden="true" />
      {populated ? (
        <>
          <p>{t('scout.noneBody')}</p>
          {connected && button('scout.noneRetry')}
        </>
      ) : (
        <>
          <p>{t('scout.populateBody')}</p>
          {button('scout.populateNow')}
        </>
      )}
    </section>
  );
}
