import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

export type MenuEntry =
  | {
      kind: 'item';
      id: string;
      label: string;
      sub?: string;
      /** A key hint shown at the entry's end. */
      hint?: string;
      bold?: boolean;
      /** Absent: the entry is shown disabled, with the coming-soon tip. */
      onSelect?: (() => void) | undefined;
    }
  | { kind: 'separator' }
  | { kind: 'title'; label: string }
  | { kind: 'row'; id: string; content: ReactNode };

export interface HeaderMenuProps {
  /** The button's text and tip. */
  label: string;
  icon?: ReactNode;
  className?: string;
  entries: readonly MenuEntry[];
}

/**
 * A drop-down menu of the header. It closes after a choice, on Escape and on a press outside it; entries
 * whose action does not exist yet stay visible but disabled.
 */
export function HeaderMenu({ label, icon, className, entries }: HeaderMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const menuId = useId();

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: Event) => {
      if (root.current && event.target instanceof Node && !root.current.contains(event.target))
        setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div ref={root} className={['header-menu', className].filter(Boolean).join(' ')}>
      <button
        type="button"
        className="header-menu-button"
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((was) => !was)}
      >
        {icon}
        <span>{label}</span>
      </button>
      {open && (
        <div id={menuId} role="menu" aria-label={label} className="header-menu-list">
          {entries.map((entry, index) => {
            switch (entry.kind) {
              case 'separator':
                return <div key={`sep-${index}`} role="separator" className="menu-separator" />;
              case 'title':
                return (
                  <div key={`title-${index}`} role="presentation" className="menu-title">
                    {entry.label}
                  </div>
                );
              case 'row':
                return (
                  <div key={entry.id} className="menu-row" data-menu-row={entry.id}>
                    {entry.content}
                  </div>
                );
              case 'item': {
                const action = entry.onSelect;
                return (
                  <button
                    key={entry.id}
                    type="button"
                    role="menuitem"
                    data-menu-entry={entry.id}
                    className="menu-item"
                    disabled={!action}
                    title={action ? undefined : t('nav.comingSoon')}
                    onClick={() => {
                      setOpen(false);
                      action?.();
                    }}
                  >
                    <span className="menu-item-text">
                      {entry.bold ? <strong>{entry.label}</strong> : <span>{entry.label}</span>}
                      {entry.sub && <small className="menu-item-sub">{entry.sub}</small>}
                    </span>
                    {entry.hint && <kbd className="menu-item-hint">{entry.hint}</kbd>}
                  </button>
                );
              }
            }
          })}
        </div>
      )}
    </div>
  );
}
