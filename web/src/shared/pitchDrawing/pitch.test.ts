import { describe, expect, it } from 'vitest';
import { PITCH_PATHS, arcPoints, arcSegments, polylinePath, project } from './pitch';

/** Every point of a path string, as numbers. */
function pointsOf(path: string): Array<[number, number]> {
  return [...path.matchAll(/[ML](-?[\d.]+) (-?[\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
}

function subpaths(path: string): string[] {
  return path.split(/(?=M)/).filter(Boolean);
}

describe('pitch projection', () => {
  it.each([
    ['far-left corner', -52.5, 0, 250, 440],
    ['far-right corner', 52.5, 0, 1030, 440],
    ['near-left corner', -52.5, 68, 40, 770],
    ['near-right corner', 52.5, 68, 1240, 770],
    ['centre spot', 0, 34, 640, 570],
  ])('draws the %s at the fixed place', (_name, x, y, px, py) => {
    const point = project(x, y);
    expect(point.x).toBeCloseTo(px, 9);
    expect(point.y).toBeCloseTo(py, 9);
  });

  it('shrinks a metre from 80/7 units at the near touchline to 52/7 at the far one', () => {
    expect(project(1, 68).x - project(0, 68).x).toBeCloseTo(80 / 7, 9);
    expect(project(1, 0).x - project(0, 0).x).toBeCloseTo(52 / 7, 9);
  });
});

describe('path text', () => {
  it('writes M then L with one-decimal coordinates, and Z only for closed shapes', () => {
    const corners = [
      { x: -52.5, y: 0 },
      { x: 52.5, y: 68 },
    ];
    expect(polylinePath(corners)).toBe('M250.0 440.0L1240.0 770.0');
    expect(polylinePath(corners, true)).toBe('M250.0 440.0L1240.0 770.0Z');
  });

  it('rounds to the nearest tenth', () => {
    // x = 0.01 m at the near touchline lands 0.114 units right of the middle.
    expect(polylinePath([{ x: 0.01, y: 68 }])).toBe('M640.1 770.0');
  });
});

describe('arc sampling', () => {
  it.each([
    ['a full circle', 2 * Math.PI, 72],
    ['a quarter', Math.PI / 2, 18],
    ['a very small angle', 0.01, 8],
    ['a penalty arc of about 106 degrees', 2 * Math.acos(5.5 / 9.15), 22],
  ])('draws %s with the right number of pieces', (_name, sweep, segments) => {
    expect(arcSegments(1, 1 + sweep)).toBe(segments);
    expect(arcSegments(1 + sweep, 1)).toBe(segments);
    expect(arcPoints(0, 34, 9.15, 0, sweep)).toHaveLength(segments + 1);
  });

  it('starts and ends the arc on its two angles', () => {
    const points = arcPoints(-52.5, 0, 1, 0, Math.PI / 2);
    expect(points[0]!.x).toBeCloseTo(-51.5, 12);
    expect(points[0]!.y).toBeCloseTo(0, 12);
    expect(points.at(-1)!.x).toBeCloseTo(-52.5, 12);
    expect(points.at(-1)!.y).toBeCloseTo(1, 12);
  });
});

describe('pitch markings', () => {
  it('draws the surface as the closed pitch outline', () => {
    expect(PITCH_PATHS.surface).toBe('M250.0 440.0L1030.0 440.0L1240.0 770.0L40.0 770.0Z');
  });

  it('draws six closed stripes, every other band of 8.75 metres from the left goal line', () => {
    const stripes = subpaths(PITCH_PATHS.stripes);
    expect(stripes).toHaveLength(6);
    expect(stripes.every((stripe) => stripe.endsWith('Z'))).toBe(true);
    expect(stripes[0]).toBe(
      `M250.0 440.0L${(640 + (52 / 7) * -43.75).toFixed(1)} 440.0L${(640 + (80 / 7) * -43.75).toFixed(1)} 770.0L40.0 770.0Z`,
    );
  });

  it('draws three filled spots: the centre and both penalty spots', () => {
    const spots = subpaths(PITCH_PATHS.spots);
    expect(spots).toHaveLength(3);
    const centres = spots.map((spot) => {
      const points = pointsOf(spot);
      const xs = points.map(([x]) => x);
      return (Math.min(...xs) + Math.max(...xs)) / 2;
    });
    expect(centres[0]).toBeCloseTo(640, 0);
    expect(centres[1]).toBeCloseTo(project(-41.5, 34).x, 0);
    expect(centres[2]).toBeCloseTo(project(41.5, 34).x, 0);
  });

  it('draws both goals behind the goal lines and nothing of the lines beyond them', () => {
    const goals = pointsOf(PITCH_PATHS.goals);
    expect(Math.min(...goals.map(([x]) => x))).toBeLessThan(project(-52.5, 37.66).x);
    expect(subpaths(PITCH_PATHS.goals)).toHaveLength(2);
    // Only the goals reach past the goal lines: every other line stays within the outline's width.
    const lines = pointsOf(PITCH_PATHS.lines);
    expect(Math.min(...lines.map(([x]) => x))).toBeGreaterThanOrEqual(40);
    expect(Math.max(...lines.map(([x]) => x))).toBeLessThanOrEqual(1240);
  });

  it.each([
    ['left', 0, -36, -32.35],
    ['right', 1, 36, 32.35],
  ])(
    'ends the %s penalty arc on the penalty-area line and bulges towards the centre',
    (_side, index, edge, tip) => {
      const arcs = subpaths(PITCH_PATHS.lines).filter((path) => pointsOf(path).length === 23);
      expect(arcs).toHaveLength(2);
      const points = pointsOf(arcs[index]!);
      const reach = Math.sqrt(9.15 ** 2 - 5.5 ** 2);
      const ends = [points[0]!, points.at(-1)!].sort((a, b) => a[1] - b[1]);
      const expectedEnds = [project(edge, 34 - reach), project(edge, 34 + reach)];
      ends.forEach(([x, y], i) => {
        expect(x).toBeCloseTo(expectedEnds[i]!.x, 0);
        expect(y).toBeCloseTo(expectedEnds[i]!.y, 0);
      });
      expect(points[11]![0]).toBeCloseTo(project(tip, 34).x, 0);
    },
  );

  it('draws the lines as thirteen pieces: outline, halfway line, centre circle and the markings of both halves', () => {
    expect(subpaths(PITCH_PATHS.lines)).toHaveLength(1 + 1 + 1 + 2 + 2 + 2 + 4);
  });
});
