import { Popover } from 'radix-ui';
import { useTranslation } from 'react-i18next';
import { AppIcons } from '../shared/icons';
import type { Suggestion } from './suggestions';

export interface SuggestionsPopoverProps {
  open: boolean;
  /** Opening it, or closing it by a click outside (which drops a pending suggestion). */
  onOpenChange(open: boolean): void;
  presets: readonly Suggestion[];
  /** A reach record exists: the suggestions are scoped to players within reach. */
  reach: boolean;
  pending: Suggestion | null;
  pendingCount: number;
  onPick(suggestion: Suggestion): void;
  onApply(suggestion: Suggestion, combine: boolean): void;
  onBack(): void;
}

/** The classic toolbar's "Suggestions": a popover listing them, or asking how to apply the picked one. */
export function SuggestionsPopover({
  open,
  onOpenChange,
  presets,
  reach,
  pending,
  pendingCount,
  onPick,
  onApply,
  onBack,
}: SuggestionsPopoverProps) {
  const { t } = useTranslation();
  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <Popover.Trigger asChild>
        <button type="button" className="btn btn-ghost" aria-pressed={open}>
          <AppIcons.bulb size={14} aria-hidden="true" /> {t('sug.group')}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          className="fmt-sug-popover"
          data-testid="suggestions-popover"
          align="start"
          sideOffset={4}
          style={{ width: 280 }}
        >
          {pending ? (
            <div className="fmt-sug-ask" role="group">
              <strong>{t('sug.ask', { icon: pending.icon, label: pending.label })}</strong>
              <p>{t('sug.askText', { n: pendingCount })}</p>
              <div className="fmt-sug-ask-buttons">
                <button
                  type="button"
                  className="btn btn-primary btn-sm"
                  onClick={() => onApply(pending, true)}
                >
                  {t('sug.combine')}
                </button>
                <button
                  type="button"
                  className="btn btn-ghost btn-sm"
                  onClick={() => onApply(pending, false)}
                >
                  {t('sug.replace')}
                </button>
              </div>
              <button type="button" className="btn btn-link btn-sm" onClick={onBack}>
                {t('sug.back')}
              </button>
            </div>
          ) : (
            <>
              <div className="fmt-sug-head">{t('sug.heading', { reach })}</div>
              <ul className="fmt-sug-list">
                {presets.map((s) => (
                  <li key={s.id}>
                    <button type="button" className="fmt-sug-item" onClick={() => onPick(s)}>
                      <span className="fmt-sug-icon" aria-hidden="true">
                        {s.icon}
                      </span>
                      <span className="fmt-sug-label">{s.label}</span>
                      <span className="fmt-sug-desc">{s.desc}</span>
                    </button>
                  </li>
                ))}
              </ul>
              <p className="fmt-sug-foot">{t('sug.tip', { filters: t('players.toolbar.filters') })}</p>
            </>
          )}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
