import type { ReactNode, SVGProps } from 'react';

type IconProps = Omit<SVGProps<SVGSVGElement>, 'children'> & { size?: number };

/** A line drawing on a 24 by 24 grid in the current text colour; decorative, so hidden from readers. */
function lineIcon(paths: ReactNode) {
  return function Icon({ size = 16, ...rest }: IconProps) {
    return (
      <svg
        width={size}
        height={size}
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth={1.8}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        focusable="false"
        {...rest}
      >
        {paths}
      </svg>
    );
  };
}

export const MinimizeIcon = lineIcon(<path d="M5 12h14" />);
export const MaximizeIcon = lineIcon(<rect x="5" y="5" width="14" height="14" rx="1" />);
export const CloseIcon = lineIcon(<path d="M6 6l12 12M18 6L6 18" />);
export const BackIcon = lineIcon(<path d="M15 5l-7 7 7 7" />);
export const AnalysisIcon = lineIcon(
  <>
    <path d="M4 17a8 8 0 0 1 16 0" />
    <path d="M12 17l4-5" />
  </>,
);
export const PlayerIcon = lineIcon(
  <>
    <circle cx="12" cy="8" r="4" />
    <path d="M4 21a8 8 0 0 1 16 0" />
  </>,
);
export const TeamIcon = lineIcon(
  <>
    <circle cx="9" cy="8" r="3.5" />
    <circle cx="17" cy="9" r="2.5" />
    <path d="M2 20a7 7 0 0 1 14 0M16 14a5 5 0 0 1 6 6" />
  </>,
);
export const StaffIcon = lineIcon(
  <>
    <rect x="5" y="4" width="14" height="17" rx="2" />
    <path d="M9 4h6v3H9zM8 11h8M8 15h8" />
  </>,
);
export const NationIcon = lineIcon(
  <>
    <circle cx="12" cy="12" r="9" />
    <path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18" />
  </>,
);
export const TacticsIcon = lineIcon(
  <>
    <rect x="3" y="4" width="18" height="16" rx="1" />
    <path d="M12 4v16M8 9l2 2m0-2l-2 2M15 14l2 2m0-2l-2 2" />
  </>,
);
export const MenuIcon = lineIcon(<path d="M4 6h16M4 12h16M4 18h16" />);

/** The product's small mark: a pitch outline with its centre circle, in the brand's accent colour. */
export function BrandMark({ size = 18 }: { size?: number }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      className="brand-mark"
      aria-hidden="true"
      focusable="false"
    >
      <rect x="2" y="4" width="20" height="16" rx="2" fill="none" stroke="currentColor" strokeWidth="1.8" />
      <path d="M12 4v16" stroke="currentColor" strokeWidth="1.8" />
      <circle cx="12" cy="12" r="3" fill="none" stroke="currentColor" strokeWidth="1.8" />
    </svg>
  );
}

export const CommunityIcon = lineIcon(
  <>
    <path d="M4 5h16v11H9l-5 4z" />
    <path d="M9 10h.01M15 10h.01" />
  </>,
);
