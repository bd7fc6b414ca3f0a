import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

export type RowTag = 'wired' | 'fixed' | 'readonly' | 'live';

/**
 * The tags a user reads something from: a setting that cannot be changed, or one that takes effect live.
 * "wired" and "fixed" only say that the setting works, which every shown setting does.
 */
const SHOWN_TAGS: ReadonlySet<RowTag> = new Set<RowTag>(['readonly', 'live']);

export interface SettingsRowProps {
  label: ReactNode;
  tag?: RowTag;
  desc?: ReactNode;
  /** Lays the control under the text, for lists and path fields. */
  stacked?: boolean;
  disabled?: boolean;
  testId?: string;
  children?: ReactNode;
}

/** One setting: its label with an optional tag, an optional description, and its control. */
export function SettingsRow({
  label,
  tag,
  desc,
  stacked = false,
  disabled = false,
  testId,
  children,
}: SettingsRowProps) {
  const { t } = useTranslation();
  const className = ['settings-row', stacked ? 'stacked' : '', disabled ? 'disabled' : '']
    .filter(Boolean)
    .join(' ');
  return (
    <div className={className} aria-disabled={disabled || undefined} data-testid={testId}>
      <div className="settings-row-text">
        <div className="settings-row-label">
          {label}
          {tag && SHOWN_TAGS.has(tag) && (
            <span className="settings-tag" data-tag={tag}>
              {t(`settings.tags.${tag}`)}
            </span>
          )}
        </div>
        {desc && <div className="settings-row-desc">{desc}</div>}
      </div>
      {children !== undefined && <div className="settings-row-control">{children}</div>}
    </div>
  );
}

export interface SegmentOption<T extends string | number> {
  value: T;
  label: string;
  /** A coloured dot before the label. */
  dot?: string;
}

/** A row of buttons of which one is chosen. */
export function Segmented<T extends string | number>({
  value,
  options,
  onChange,
  label,
}: {
  value: T;
  options: readonly SegmentOption<T>[];
  onChange: (value: T) => void;
  label: string;
}) {
  return (
    <div className="settings-segmented" role="tablist" aria-label={label}>
      {options.map((option) => (
        <button
          key={String(option.value)}
          type="button"
          role="tab"
          aria-selected={option.value === value}
          className={option.value === value ? 'on' : undefined}
          onClick={() => onChange(option.value)}
        >
          {option.dot && <span className="settings-dot" style={{ background: option.dot }} />}
          {option.label}
        </button>
      ))}
    </div>
  );
}
