import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { appStore, COMPARE_LIMIT, useAppStore, type CompareEntry } from '../store';
import { CompareDialog } from './CompareDialog';
import { AddBox } from './CompareAddBox';
import { OPEN_COMPARE_EVENT, slotColour } from './compare';

/** The players picked for comparison: a chip each, the add box, and the button that compares them. */
export function CompareTray({ onOpenPlayer }: { onOpenPlayer: (uid: number) => void }) {
  const { t } = useTranslation();
  const compare = useAppStore((s) => s.compare) as CompareEntry[];
  const clearCompare = useAppStore((s) => s.clearCompare);
  const mode = useAppStore((s) => s.mode);
  const [dialog, setDialog] = useState(false);

  useEffect(() => {
    if (compare.length < 2) setDialog(false);
  }, [compare.length]);

  useEffect(() => {
    const open = () => setDialog(true);
    window.addEventListener(OPEN_COMPARE_EVENT, open);
    return () => window.removeEventListener(OPEN_COMPARE_EVENT, open);
  }, []);

  if (dialog && compare.length >= 2)
    return (
      <CompareDialog
        lens={mode}
        onClose={() => setDialog(false)}
        onOpenPlayer={(uid) => {
          setDialog(false);
          onOpenPlayer(uid);
        }}
      />
    );
  if (compare.length === 0) return null;
  return (
    <div className="compare-tray" role="region" aria-label={t('compare.title')}>
      <span className="compare-tray-title">{t('compare.label')}</span>
      {compare.map((entry, index) => {
        const name = entry.common_name || `#${entry.uid}`;
        return (
          <span key={entry.uid} className="compare-chip">
            <span className="compare-dot" style={{ background: slotColour(index, false) }} aria-hidden />
            <button type="button" className="compare-name" onClick={() => onOpenPlayer(entry.uid)}>
              {name}
            </button>
            <button
              type="button"
              className="compare-remove"
              aria-label={t('compare.remove', { name })}
              title={t('compare.remove', { name })}
              onClick={() => appStore.getState().toggleCompare(entry)}
            >
              ×
            </button>
          </span>
        );
      })}
      {compare.length < COMPARE_LIMIT && <AddBox compared={compare} />}
      <button type="button" className="compare-clear" onClick={clearCompare}>
        {t('compare.clear')}
      </button>
      <button type="button" className="primary" disabled={compare.length < 2} onClick={() => setDialog(true)}>
        {t('compare.open', { n: compare.length })}
      </button>
    </div>
  );
}
