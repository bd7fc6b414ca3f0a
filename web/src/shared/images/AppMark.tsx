import type { CSSProperties } from 'react';
import { BRAND, BRAND_GREEN } from './brand';
import { LOGO_LARGE_IMAGE, MARK_GREEN_IMAGE } from './pictures';

export interface AppMarkProps {
  /** Width and height in pixels. */
  size?: number;
  /** A soft green halo around the mark, for the large screens that show it alone. */
  glow?: boolean;
  className?: string | undefined;
  style?: CSSProperties | undefined;
  /** Names the mark for assistive technology; without it the mark is decorative. */
  label?: string | undefined;
}

/** The product mark: four mosaic tiles in the brand's green, the brightest at the top left. */
export function AppMark({ size = 18, glow = false, className, style, label }: AppMarkProps) {
  const glowStyle: CSSProperties = glow ? { filter: `drop-shadow(0 0 18px ${BRAND_GREEN}66)` } : {};
  return (
    <img
      src={MARK_GREEN_IMAGE}
      width={size}
      height={size}
      className={className ? `brand-mark ${className}` : 'brand-mark'}
      style={{ ...glowStyle, ...style }}
      alt={label ?? ''}
      aria-hidden={label ? undefined : 'true'}
      draggable={false}
    />
  );
}

export interface WordMarkProps {
  /** Font size in pixels. */
  size?: number;
  className?: string | undefined;
}

/** "FM Tessary" as the product writes it: "FM " in the accent green, "Tessary" in the light text colour. */
export function WordMark({ size = 48, className }: WordMarkProps) {
  return (
    <span
      className={className ? `word-mark ${className}` : 'word-mark'}
      style={{
        fontSize: size,
        fontWeight: 600,
        letterSpacing: '-0.02em',
        lineHeight: 1.1,
        whiteSpace: 'pre',
      }}
    >
      <span style={{ color: BRAND_GREEN }}>{BRAND.brandFm}</span>
      <span style={{ color: '#e8edf2' }}>{BRAND.brandTessary}</span>
    </span>
  );
}

/** The large product logo: the mark beside the word mark, read out as the product's name. */
export function AppLogo({ height = 64, className }: { height?: number; className?: string | undefined }) {
  return (
    <img
      src={LOGO_LARGE_IMAGE}
      className={className ? `app-logo ${className}` : 'app-logo'}
      alt={BRAND.brand}
      height={height}
      width={Math.round((height * 720) / 188)}
      draggable={false}
    />
  );
}
