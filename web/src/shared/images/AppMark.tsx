import type { CSSProperties } from 'react';
import { BRAND, BRAND_GREEN } from './brand';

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
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      className={className ? `brand-mark ${className}` : 'brand-mark'}
      style={{ ...glowStyle, ...style }}
      role={label ? 'img' : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : 'true'}
      focusable="false"
    >
      <rect x="2" y="2" width="9" height="9" rx="2.2" fill={BRAND_GREEN} />
      <rect x="13" y="2" width="9" height="9" rx="2.2" fill={BRAND_GREEN} fillOpacity="0.6" />
      <rect x="2" y="13" width="9" height="9" rx="2.2" fill={BRAND_GREEN} fillOpacity="0.6" />
      <rect x="13" y="13" width="9" height="9" rx="2.2" fill={BRAND_GREEN} fillOpacity="0.28" />
    </svg>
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
    <span
      className={className ? `app-logo ${className}` : 'app-logo'}
      role="img"
      aria-label={BRAND.brand}
      style={{ display: 'inline-flex', alignItems: 'center', gap: height * 0.25 }}
    >
      <AppMark size={height} />
      <span aria-hidden="true">
        <WordMark size={Math.round(height * 0.6)} />
      </span>
    </span>
  );
}
