import { useTranslation } from 'react-i18next';
import { useAppStore, type CompareEntry } from '../store';

/** The players picked for comparison, each with a remove button; nothing while none is picked. */
export function CompareTray({ onOpenPlayer }: { onOpenPlayer: (uid: number) => void }) {
  const { t } = useTranslation();
  const compare = useAppStore((s) => s.compare) as CompareEntry[];
  const toggleCompare = useAppStore((s) => s.toggleCompare);
  const clearCompare = useAppStore((s) => s.clearCompare);
  if (compare.length === 0) return null;
  return (
    <div className="compare-tray" role="region" aria-label={t('profile.compare.title')}>
      <span className="compare-tray-title">{t('profile.compare.title')}</span>
      {compare.map((entry) => {
        const name = entry.common_name || `#${entry.uid}`;
        return (
          <span key={entry.uid} className="compare-chip">
            <button type="button" className="compare-name" onClick={() => onOpenPlayer(entry.uid)}>
              {name}
            </button>
            <button
              type="button"
              className="compare-remove"
              aria-label={t('profile.compare.remove', { name })}
              title={t('profile.compare.remove', { name })}
              onClick={() => toggleCompare(entry)}
            >
              ×
            </button>
          </span>
        );
      })}
      <button type="button" className="compare-clear" onClick={clearCompare}>
        {t('profile.compare.clear')}
      </button>
    </div>
  );
}
