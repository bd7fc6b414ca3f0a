import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';

export interface ColumnPickerItem {
  id: string;
  label: string;
  checked: boolean;
  locked?: boolean;
  /** Shown but not offered (dimmed, with its title as the reason). */
  disabled?: boolean;
  onToggle: () => void;
  tag?: ReactNode;
  note?: string;
  title?: string;
}

export interface ColumnPickerSection {
  heading?: string;
  items: ColumnPickerItem[];
}

export interface WithheldColumn {
  label: string;
  reason: string;
}

export interface ColumnPickerProps {
  title: string;
  alwaysShown?: readonly string[];
  sections: readonly ColumnPickerSection[];
  withheld?: readonly WithheldColumn[];
  footer?: ReactNode;
  onReset?: () => void;
  onClose: () => void;
  openerRef?: RefObject<HTMLElement | null>;
}

export interface PickerPlacement {
  left: number;
  top: number;
  width: number;
  maxHeight: number;
}

interface OpenerRect {
  left: number;
  right: number;
  bottom: number;
}

/** Where the picker opens: under its opener (aligned to its end edge), else at the window's top right. */
export function pickerPlacement(
  windowWidth: number,
  windowHeight: number,
  opener: OpenerRect | null,
  rightToLeft = false,
): PickerPlacement {
  const width = Math.min(320, windowWidth - 16);
  let left: number;
  let top: number;
  if (opener === null) {
    left = windowWidth - width - 16;
    top = 120;
  } else {
    left = rightToLeft ? opener.left : opener.right - width;
    top = opener.bottom + 6;
  }
  left = Math.min(Math.max(left, 8), windowWidth - width - 8);
  if (windowHeight - top - 12 < 300) top = Math.max(8, windowHeight - 312);
  const maxHeight = Math.max(240, windowHeight - top - 12);
  return { left, top, width, maxHeight };
}

function placementNow(openerRef?: RefObject<HTMLElement | null>): PickerPlacement {
  const opener = openerRef?.current ?? null;
  const rtl = opener ? getComputedStyle(opener).direction === 'rtl' : document.dir === 'rtl';
  return pickerPlacement(
    window.innerWidth,
    window.innerHeight,
    opener ? opener.getBoundingClientRect() : null,
    rtl,
  );
}

/**
 * What both forms of the picker keep: the title's id, the panel, its placement by the opener (placed again
 * when the window resizes), and the newest `onClose` for listeners added once.
 */
function usePickerPanel(openerRef: RefObject<HTMLElement | null> | undefined, onClose: () => void) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState(() => placementNow(openerRef));
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useLayoutEffect(() => {
    const onResize = () => setPlacement(placementNow(openerRef));
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [openerRef]);

  return { titleId, panel, placement, closeRef };
}

/** A key listener that closes on Escape and keeps the key from everything below the picker. */
function closeOnEscape(closeRef: RefObject<() => void>) {
  return (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    closeRef.current();
  };
}

/** One checkbox line of a column picker. */
function PickerItem({ item }: { item: ColumnPickerItem }) {
  const { t } = useTranslation();
  return (
    <label
      className={item.disabled ? 'fmt-colpicker-item disabled' : 'fmt-colpicker-item'}
      title={item.title}
    >
      <input
        type="checkbox"
        checked={item.locked ? true : item.checked}
        disabled={item.locked || item.disabled}
        onChange={item.onToggle}
      />
      <span>{item.label}</span>
      {item.tag}
      {item.locked ? (
        <small>{t('table.picker.alwaysOn')}</small>
      ) : item.note ? (
        <small>{item.note}</small>
      ) : null}
    </label>
  );
}

/** The picker's sections, each a labelled group of checkbox lines. */
function PickerSections({ sections }: { sections: readonly ColumnPickerSection[] }) {
  return sections.map((section, index) => (
    <div
      key={section.heading ?? index}
      role="group"
      aria-label={section.heading}
      className="fmt-colpicker-group"
    >
      {section.heading ? <h3>{section.heading}</h3> : null}
      {section.items.map((item) => (
        <PickerItem key={item.id} item={item} />
      ))}
    </div>
  ));
}

/** The column picker overlay of the data tables. */
export function ColumnPicker({
  title,
  alwaysShown,
  sections,
  withheld = [],
  footer,
  onReset,
  onClose,
  openerRef,
}: ColumnPickerProps) {
  const { t } = useTranslation();
  const { titleId, panel, placement, closeRef } = usePickerPanel(openerRef, onClose);

  useEffect(() => {
    const first = panel.current?.querySelector<HTMLElement>('input:not(:disabled), button:not(:disabled)');
    first?.focus();
    const onKey = closeOnEscape(closeRef);
    window.addEventListener('keydown', onKey, true);
    const opener = openerRef?.current ?? null;
    return () => {
      window.removeEventListener('keydown', onKey, true);
      if (opener && opener.isConnected) opener.focus();
    };
  }, [openerRef]);

  return createPortal(
    <div className="fmt-colpicker-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={panel}
        className="fmt-colpicker"
        role="dialog"
        aria-labelledby={titleId}
        style={{
          left: placement.left,
          top: placement.top,
          width: placement.width,
          maxHeight: placement.maxHeight,
        }}
      >
        <header className="fmt-colpicker-head">
          <h2 id={titleId}>{title}</h2>
          <button
            type="button"
            className="dialog-close"
            aria-label={t('table.picker.close')}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        {alwaysShown && alwaysShown.length > 0 ? (
          <p className="fmt-colpicker-always">
            {t('table.picker.alwaysShown', { cols: alwaysShown.join(t('table.footer.hiddenJoin')) })}
          </p>
        ) : null}
        <PickerSections sections={sections} />
        {withheld.length > 0 ? (
          <div role="group" aria-label={t('table.picker.withheld')} className="fmt-colpicker-group withheld">
            <h3>{t('table.picker.withheld')}</h3>
            {withheld.map((entry) => (
              <p key={entry.label} className="fmt-colpicker-withheld">
                <span>{entry.label}</span> <small>{entry.reason}</small>
              </p>
            ))}
          </div>
        ) : null}
        <footer className="fmt-colpicker-foot">
          <span>{footer}</span>
          {onReset ? (
            <button type="button" onClick={onReset}>
              {t('table.picker.reset')}
            </button>
          ) : null}
        </footer>
      </div>
    </div>,
    document.body,
  );
}

export interface ColumnPickerPopoverProps {
  title: string;
  /** A line under the head, before the sections. */
  note?: ReactNode;
  sections: readonly ColumnPickerSection[];
  onReset?: () => void;
  onClose: () => void;
  openerRef?: RefObject<HTMLElement | null>;
}

/**
 * The column picker as a light popover under its opener: the lists without the overlay's backdrop. A mouse
 * press outside it (other than on the opener, which opens it) or Escape closes it.
 */
export function ColumnPickerPopover({
  title,
  note,
  sections,
  onReset,
  onClose,
  openerRef,
}: ColumnPickerPopoverProps) {
  const { t } = useTranslation();
  const { titleId, panel, placement, closeRef } = usePickerPanel(openerRef, onClose);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (target && panel.current?.contains(target)) return;
      if (target && openerRef?.current?.contains(target)) return;
      closeRef.current();
    };
    const onKey = closeOnEscape(closeRef);
    document.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [openerRef]);

  return createPortal(
    <div
      ref={panel}
      className="fmt-colpicker fmt-colpicker-popover"
      role="dialog"
      aria-labelledby={titleId}
      style={{
        left: placement.left,
        top: placement.top,
        width: placement.width,
        maxHeight: placement.maxHeight,
      }}
    >
      <header className="fmt-colpicker-head">
        <h2 id={titleId}>{title}</h2>
        {onReset ? (
          <button type="button" className="link-button" onClick={onReset}>
            {t('table.picker.reset')}
          </button>
        ) : null}
      </header>
      {note ? <p className="fmt-colpicker-note">{note}</p> : null}
      <PickerSections sections={sections} />
    </div>,
    document.body,
  );
}
