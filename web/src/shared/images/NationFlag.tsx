import type { CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { flagImage } from './flagImages';
import { chooseFlagCode } from './flags';

export interface NationFlagProps {
  /** The nation's name: the flag's tooltip and alternative text, and the last way to find its flag. */
  nation?: string | null | undefined;
  /** The game's nation id; wins over the name. */
  nationId?: number | null | undefined;
  /** A flag code; wins over both. */
  code?: string | null | undefined;
  /** Width in pixels; the height is three quarters of it. */
  size?: number;
  className?: string | undefined;
  rounded?: boolean;
}

/** Placeholder glyph for a nation without a flag picture. */
export const NO_FLAG_GLYPH = '◌';

function boxStyle(size: number, rounded: boolean): CSSProperties {
  return {
    display: 'inline-block',
    width: size,
    height: Math.round(size * 0.75),
    borderRadius: rounded ? 2 : 0,
    flexShrink: 0,
    verticalAlign: 'middle',
  };
}

/** A nation's flag, or a quiet placeholder of the same size when there is no picture for it. */
export function NationFlag({
  nation,
  nationId,
  code,
  size = 18,
  className,
  rounded = true,
}: NationFlagProps) {
  const { t } = useTranslation();
  const chosen = chooseFlagCode({ code, nationId, nation });
  const src = chosen ? flagImage(chosen) : undefined;
  const name = nation ?? '';
  const classes = className ? `nation-flag ${className}` : 'nation-flag';

  if (src) {
    return (
      <img
        className={classes}
        src={src}
        alt={name}
        title={name || undefined}
        loading="lazy"
        data-flag={chosen}
        style={{
          ...boxStyle(size, rounded),
          objectFit: 'cover',
          outline: '1px solid rgba(255, 255, 255, 0.08)',
          outlineOffset: -1,
        }}
      />
    );
  }

  return (
    <span
      className={`${classes} nation-flag-none`}
      role="img"
      aria-label={name || t('common.unknownNation')}
      title={name || undefined}
      style={{
        ...boxStyle(size, rounded),
        background: 'var(--bg-3)',
        color: 'var(--text-faint)',
        fontSize: Math.max(8, size * 0.45),
        lineHeight: `${Math.round(size * 0.75)}px`,
        textAlign: 'center',
        overflow: 'hidden',
      }}
    >
      <span aria-hidden="true">{NO_FLAG_GLYPH}</span>
    </span>
  );
}
