import { useEffect } from 'react';
import { useAppStore } from '../store';
import { countFeature } from '../usage';

/**
 * Counts, for the usage statistics, the views and lenses the user works in (on entering the app and at each
 * change) and every player profile opened.
 */
export function useFeatureCounts(): void {
  const inApp = useAppStore((s) => s.phase === 'app');
  const view = useAppStore((s) => s.view);
  const lens = useAppStore((s) => s.mode);
  const selectedUid = useAppStore((s) => s.selectedUid);
  useEffect(() => {
    if (inApp) countFeature(`view_${view}`);
  }, [inApp, view]);
  useEffect(() => {
    if (inApp) countFeature(`mode_${lens}`);
  }, [inApp, lens]);
  useEffect(() => {
    if (inApp && selectedUid !== null) countFeature('tessary');
  }, [inApp, selectedUid]);
}
