import type { LucideIcon, LucideProps } from 'lucide-react';
import type { ComponentType, ReactNode, SVGProps } from 'react';

/** What every icon takes from its caller: its size in pixels and the usual SVG attributes (class, style...). */
export type IconProps = Omit<SVGProps<SVGSVGElement>, 'children' | 'ref'> & { size?: number };

export type IconComponent = ComponentType<IconProps>;

/** The line width of the icon set; the few icons drawn finer or bolder name their own. */
export const ICON_STROKE = 1.8;

const DEFAULT_SIZE = 16;

/** One of the line icons of the lucide set, drawn with this page's stroke. */
export function fromLucide(Icon: LucideIcon, strokeWidth = ICON_STROKE, fill?: string): IconComponent {
  function Drawn({ size = DEFAULT_SIZE, ...rest }: IconProps) {
    const props = { ...rest, size, strokeWidth, focusable: 'false' } as LucideProps;
    if (fill) props.fill = fill;
    return <Icon {...props} />;
  }
  Drawn.displayName = Icon.displayName ?? 'Icon';
  return Drawn;
}

/**
 * A drawing of our own on the same 24 by 24 grid, in the current text colour. A filled drawing (brand marks)
 * has no stroke; a line drawing has no fill. Both are decorative unless the caller labels them.
 */
export function ownIcon(
  paths: ReactNode,
  look: { strokeWidth?: number; filled?: boolean } = {},
): IconComponent {
  const filled = look.filled ?? false;
  return function Drawn({ size = DEFAULT_SIZE, ...rest }: IconProps) {
    const labelled = rest['aria-label'] !== undefined || rest['aria-labelledby'] !== undefined;
    return (
      <svg
        width={size}
        height={size}
        viewBox="0 0 24 24"
        fill={filled ? 'currentColor' : 'none'}
        stroke={filled ? 'none' : 'currentColor'}
        strokeWidth={filled ? undefined : (look.strokeWidth ?? ICON_STROKE)}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden={labelled ? undefined : 'true'}
        focusable="false"
        {...rest}
      >
        {paths}
      </svg>
    );
  };
}
