import { ToggleGroup } from 'radix-ui';
import { useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isLens, type Lens } from '../store';
import { LENS_TEXTS } from './lensRequest';

export interface LensSwitchProps {
  lens: Lens;
  onLens: (lens: Lens) => void;
  /** The "next" look; the classic one has a caption and a sliding thumb. */
  next: boolean;
}

const NEXT_ORDER: readonly Lens[] = ['full', 'scout', 'moneyball'];
/** The classic switch puts Scout first, with Full in the middle. */
export const CLASSIC_ORDER: readonly Lens[] = ['scout', 'full', 'moneyball'];

/**
 * The header's lens switch. Choosing the current lens again is no request at all: the group then reports an
 * empty value, which is ignored.
 */
export function LensSwitch({ lens, onLens, next }: LensSwitchProps) {
  const { t, i18n } = useTranslation();
  const group = useRef<HTMLDivElement>(null);
  const [thumb, setThumb] = useState<{ left: number; width: number } | null>(null);

  useLayoutEffect(() => {
    if (next || !group.current) return;
    const root = group.current;
    const measure = () => {
      const item = root.querySelector<HTMLElement>(`[data-lens="${lens}"]`);
      if (item) setThumb({ left: item.offsetLeft, width: item.offsetWidth });
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(root);
    return () => observer.disconnect();
    // The language changes the labels' widths, so the thumb is measured again.
  }, [next, lens, i18n.language]);

  const choose = (value: string) => {
    if (isLens(value) && value !== lens) onLens(value);
  };

  const items = (next ? NEXT_ORDER : CLASSIC_ORDER).map((entry) => (
    <ToggleGroup.Item
      key={entry}
      value={entry}
      data-lens={entry}
      className="lens-item"
      title={t(LENS_TEXTS[entry].hint)}
    >
      <span className="lens-dot" aria-hidden="true" />
      {t(LENS_TEXTS[entry].label)}
    </ToggleGroup.Item>
  ));

  if (next) {
    return (
      <ToggleGroup.Root
        type="single"
        value={lens}
        onValueChange={choose}
        className="lens-switch next"
        data-segment="lens"
        aria-label={t('common.mode')}
      >
        {items}
      </ToggleGroup.Root>
    );
  }
  return (
    <div className="lens-switch classic">
      <span className="lens-caption" id="lens-switch-caption">
        {t('common.mode')}
      </span>
      <ToggleGroup.Root
        ref={group}
        type="single"
        value={lens}
        onValueChange={choose}
        className="lens-group"
        aria-labelledby="lens-switch-caption"
      >
        {thumb && (
          <span
            className="lens-thumb"
            data-testid="lens-thumb"
            aria-hidden="true"
            style={{ left: thumb.left, width: thumb.width }}
          />
        )}
        {items}
      </ToggleGroup.Root>
    </div>
  );
}
