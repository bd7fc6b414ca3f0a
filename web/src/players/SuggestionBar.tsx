import { useTranslation } from 'react-i18next';
import type { Suggestion } from './suggestions';

export interface SuggestionBarProps {
  presets: readonly Suggestion[];
  /** A reach record exists: the suggestions are scoped to players within reach. */
  reach: boolean;
  pending: Suggestion | null;
  pendingCount: number;
  onPick(suggestion: Suggestion): void;
  onApply(suggestion: Suggestion, combine: boolean): void;
  onBack(): void;
  orderNote?: string | null;
}

/** The row of suggestions under the toolbar, and the question a suggestion asks when filters are active. */
export function SuggestionBar({
  presets,
  reach,
  pending,
  pendingCount,
  onPick,
  onApply,
  onBack,
  orderNote,
}: SuggestionBarProps) {
  const { t } = useTranslation();
  return (
    <div className="fmt-ps-sugs">
      <span className="fmt-ps-sugs-head" title={t('sug.tip', { filters: t('players.toolbar.filters') })}>
        {t('sug.heading', { reach })}
      </span>
      <div role="group" aria-label={t('sug.group')} className="fmt-ps-sugs-list">
        {presets.map((s) => (
          <button
            key={s.id}
            type="button"
            className="fmt-chip-btn"
            title={s.desc}
            aria-pressed={pending?.id === s.id}
            onClick={() => onPick(s)}
          >
            <span aria-hidden="true">{s.icon}</span> {s.label}
          </button>
        ))}
      </div>
      {orderNote && (
        <span className="fmt-ps-sugs-note">
          <span aria-hidden="true">💡</span> {orderNote}
        </span>
      )}
      {pending && (
        <div className="fmt-ps-sugs-ask" role="group">
          <strong>{t('sug.ask', { icon: pending.icon, label: pending.label })}</strong>{' '}
          <span>{t('sug.askText', { n: pendingCount })}</span>{' '}
          <button type="button" className="btn btn-primary btn-sm" onClick={() => onApply(pending, true)}>
            {t('sug.combine')}
          </button>
          <button type="button" className="btn btn-ghost btn-sm" onClick={() => onApply(pending, false)}>
            {t('sug.replace')}
          </button>
          <button type="button" className="btn btn-link btn-sm" onClick={onBack}>
            {t('sug.back')}
          </button>
        </div>
      )}
    </div>
  );
}
