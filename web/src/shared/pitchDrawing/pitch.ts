/**
 * A football pitch in perspective, as SVG path strings for a 1280 by 800 drawing. Pitch coordinates are in
 * metres: x runs across the screen from -52.5 to 52.5, y into it from 0 (far touchline) to 68 (near touchline).
 */

export const DRAWING_WIDTH = 1280;
export const DRAWING_HEIGHT = 800;

const HALF_LENGTH = 52.5;
const WIDTH = 68;
const CENTRE_Y = WIDTH / 2;
const CIRCLE_RADIUS = 9.15;
const PENALTY_DEPTH = 16.5;
const PENALTY_HALF_WIDTH = 20.16;
const GOAL_AREA_DEPTH = 5.5;
const GOAL_AREA_HALF_WIDTH = 9.16;
const PENALTY_SPOT_DISTANCE = 11;
const GOAL_DEPTH = 2;
const GOAL_HALF_WIDTH = 3.66;
const CORNER_RADIUS = 1;
const SPOT_RADIUS = 0.3;
const STRIPE_WIDTH = (2 * HALF_LENGTH) / 12;

export interface Point {
  x: number;
  y: number;
}

/**
 * The perspective that puts the near touchline from 40 to 1240 at height 770 and the far one from 250 to
 * 1030 at height 440, both centred on 640: the scale falls with depth from 80/7 to 52/7 units per metre.
 */
export function project(x: number, y: number): Point {
  const depth = 1360 / 7 - y;
  const scale = 70720 / 49 / depth;
  return { x: 640 + scale * x, y: -1210 / 7 + 82.5 * scale };
}

function coordinate(value: number): string {
  return value.toFixed(1);
}

/** Pitch points as one projected SVG subpath; a closed shape ends in "Z". */
export function polylinePath(points: readonly Point[], closed = false): string {
  const commands = points.map((point, index) => {
    const drawn = project(point.x, point.y);
    return `${index === 0 ? 'M' : 'L'}${coordinate(drawn.x)} ${coordinate(drawn.y)}`;
  });
  return commands.join('') + (closed ? 'Z' : '');
}

/** How many straight pieces draw an arc: 72 for a full circle, never fewer than 8. */
export function arcSegments(from: number, to: number): number {
  return Math.max(8, Math.ceil((Math.abs(to - from) / (2 * Math.PI)) * 72));
}

/** Points of an arc in the pitch plane, sampled in equal angle steps (both ends included). */
export function arcPoints(cx: number, cy: number, radius: number, from: number, to: number): Point[] {
  const steps = arcSegments(from, to);
  const points: Point[] = [];
  for (let i = 0; i <= steps; i++) {
    const angle = from + ((to - from) * i) / steps;
    points.push({ x: cx + radius * Math.cos(angle), y: cy + radius * Math.sin(angle) });
  }
  return points;
}

function arcPath(cx: number, cy: number, radius: number, from: number, to: number, closed = false): string {
  return polylinePath(arcPoints(cx, cy, radius, from, to), closed);
}

function rectangle(x0: number, y0: number, x1: number, y1: number): Point[] {
  return [
    { x: x0, y: y0 },
    { x: x1, y: y0 },
    { x: x1, y: y1 },
    { x: x0, y: y1 },
  ];
}

/** A box standing on a goal line (side -1 left, 1 right), open on the goal line itself. */
function boxOnGoalLine(side: -1 | 1, depth: number, halfWidth: number, beyond = false): Point[] {
  const goalLine = side * HALF_LENGTH;
  const inner = beyond ? goalLine + side * depth : goalLine - side * depth;
  return [
    { x: goalLine, y: CENTRE_Y - halfWidth },
    { x: inner, y: CENTRE_Y - halfWidth },
    { x: inner, y: CENTRE_Y + halfWidth },
    { x: goalLine, y: CENTRE_Y + halfWidth },
  ];
}

const SIDES = [-1, 1] as const;

export interface PitchPaths {
  surface: string;
  stripes: string;
  lines: string;
  goals: string;
  spots: string;
}

export function buildPitchPaths(): PitchPaths {
  const full = 2 * Math.PI;
  const surface = polylinePath(rectangle(-HALF_LENGTH, 0, HALF_LENGTH, WIDTH), true);

  const stripes = [0, 1, 2, 3, 4, 5]
    .map((k) => {
      const left = -HALF_LENGTH + 2 * STRIPE_WIDTH * k;
      return polylinePath(rectangle(left, 0, left + STRIPE_WIDTH, WIDTH), true);
    })
    .join('');

  // Only the part of each penalty arc outside the penalty area, either side of the line to the centre.
  const arcHalfAngle = Math.acos((PENALTY_DEPTH - PENALTY_SPOT_DISTANCE) / CIRCLE_RADIUS);
  const lines = [
    surface,
    polylinePath([
      { x: 0, y: 0 },
      { x: 0, y: WIDTH },
    ]),
    arcPath(0, CENTRE_Y, CIRCLE_RADIUS, 0, full, true),
    ...SIDES.map((side) => polylinePath(boxOnGoalLine(side, PENALTY_DEPTH, PENALTY_HALF_WIDTH))),
    ...SIDES.map((side) => polylinePath(boxOnGoalLine(side, GOAL_AREA_DEPTH, GOAL_AREA_HALF_WIDTH))),
    ...SIDES.map((side) => {
      const spotX = side * (HALF_LENGTH - PENALTY_SPOT_DISTANCE);
      const towardCentre = side === -1 ? 0 : Math.PI;
      return arcPath(
        spotX,
        CENTRE_Y,
        CIRCLE_RADIUS,
        towardCentre - arcHalfAngle,
        towardCentre + arcHalfAngle,
      );
    }),
    // Each corner's quarter circle turns from the goal line into the pitch.
    arcPath(-HALF_LENGTH, 0, CORNER_RADIUS, 0, Math.PI / 2),
    arcPath(HALF_LENGTH, 0, CORNER_RADIUS, Math.PI / 2, Math.PI),
    arcPath(HALF_LENGTH, WIDTH, CORNER_RADIUS, Math.PI, (3 * Math.PI) / 2),
    arcPath(-HALF_LENGTH, WIDTH, CORNER_RADIUS, (3 * Math.PI) / 2, full),
  ].join('');

  const goals = SIDES.map((side) =>
    polylinePath(boxOnGoalLine(side, GOAL_DEPTH, GOAL_HALF_WIDTH, true)),
  ).join('');

  const spots = [0, -(HALF_LENGTH - PENALTY_SPOT_DISTANCE), HALF_LENGTH - PENALTY_SPOT_DISTANCE]
    .map((x) => arcPath(x, CENTRE_Y, SPOT_RADIUS, 0, full, true))
    .join('');

  return { surface, stripes, lines, goals, spots };
}

/** Computed once: every screen that shows the pitch draws these same strings. */
export const PITCH_PATHS: PitchPaths = buildPitchPaths();
