import { BRAND_GREEN } from '../images';
import { DRAWING_HEIGHT, DRAWING_WIDTH, PITCH_PATHS } from './pitch';

/**
 * The faint pitch behind the boot, connect, loading and lens-choice screens. It fills its screen, stays
 * behind the content and lets the pointer through; lines keep their width however far the drawing is scaled.
 */
export function PitchBackdrop() {
  return (
    <div
      className="pitch-backdrop"
      data-testid="pitch-backdrop"
      style={{
        position: 'absolute',
        inset: 0,
        zIndex: 0,
        pointerEvents: 'none',
        boxSizing: 'border-box',
        padding: 'clamp(8px, 2vh, 24px) clamp(8px, 3vw, 40px) 0',
      }}
    >
      <svg
        width="100%"
        height="100%"
        viewBox={`0 0 ${DRAWING_WIDTH} ${DRAWING_HEIGHT}`}
        preserveAspectRatio="xMidYMax meet"
        aria-hidden="true"
        focusable="false"
        style={{ display: 'block' }}
      >
        <path d={PITCH_PATHS.surface} fill={BRAND_GREEN} fillOpacity={0.025} stroke="none" />
        <path d={PITCH_PATHS.stripes} fill={BRAND_GREEN} fillOpacity={0.018} stroke="none" />
        <g
          fill="none"
          stroke={BRAND_GREEN}
          strokeOpacity={0.32}
          strokeWidth={1.5}
          strokeLinejoin="round"
          strokeLinecap="round"
        >
          <path d={PITCH_PATHS.lines} vectorEffect="non-scaling-stroke" />
          <path d={PITCH_PATHS.goals} strokeOpacity={0.45} vectorEffect="non-scaling-stroke" />
        </g>
        <path d={PITCH_PATHS.spots} fill={BRAND_GREEN} fillOpacity={0.45} stroke="none" />
      </svg>
    </div>
  );
}
