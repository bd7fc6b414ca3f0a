import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { useTestRoot } from '../../test/reactRoot';
import { AppIcons } from './AppIcons';
import type { IconComponent, IconProps } from './iconKit';
import { SettingsIcons } from './SettingsIcons';

const view = useTestRoot();

function drawSvg(Icon: IconComponent, props: IconProps = {}): SVGSVGElement {
  act(() => view.root.render(<Icon {...props} />));
  const svg = view.container.querySelector('svg');
  if (!svg) throw new Error('no svg drawn');
  return svg;
}

const APP_ICON_NAMES = (
  'analysis player team nation staff reload filter export settings heart twitch discord search ' +
  'check x plus back warn cols rows pos contract attr gen compare bulb feedback folder assistant ' +
  'menu more ext star starOff caret tactics trash'
).split(' ');

const SETTINGS_ICON_NAMES =
  'image database palette shield download sliders scan reset lock trash pencil info refresh coin'.split(' ');

// Icons drawn as solid shapes rather than lines.
const FILLED = new Set(['twitch', 'discord', 'more']);

const STROKES: Record<string, string> = {
  check: '2.4',
  x: '1.9',
  plus: '2',
  back: '1.9',
  starOff: '1.6',
  caret: '2',
};

const ALL = [
  ...Object.entries(AppIcons).map(([name, Icon]) => ['AppIcons', name, Icon] as const),
  ...Object.entries(SettingsIcons).map(([name, Icon]) => ['SettingsIcons', name, Icon] as const),
];

describe('icon sets', () => {
  it('hold exactly the named icons', () => {
    expect(Object.keys(AppIcons).sort()).toEqual([...APP_ICON_NAMES].sort());
    expect(Object.keys(SettingsIcons).sort()).toEqual([...SETTINGS_ICON_NAMES].sort());
  });

  it.each(ALL)(
    '%s.%s draws on the 24 grid in the current colour, at the caller size, hidden from readers',
    (_set, name, Icon) => {
      const svg = drawSvg(Icon, { size: 22, className: 'probe', style: { opacity: 0.5 } });
      expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
      expect(svg.getAttribute('width')).toBe('22');
      expect(svg.getAttribute('height')).toBe('22');
      expect(svg.classList.contains('probe')).toBe(true);
      expect(svg.style.opacity).toBe('0.5');
      expect(svg.getAttribute('aria-hidden')).toBe('true');
      expect(svg.querySelector('path, circle, rect, line, polyline, polygon, ellipse')).not.toBeNull();
      if (FILLED.has(name)) {
        expect(svg.getAttribute('fill')).toBe('currentColor');
        expect(svg.getAttribute('stroke')).toBe('none');
      } else {
        expect(svg.getAttribute('stroke')).toBe('currentColor');
        expect(svg.getAttribute('stroke-width')).toBe(_set === 'AppIcons' ? (STROKES[name] ?? '1.8') : '1.8');
        expect(svg.getAttribute('stroke-linecap')).toBe('round');
        expect(svg.getAttribute('stroke-linejoin')).toBe('round');
        expect(svg.getAttribute('fill')).toBe(name === 'star' ? 'currentColor' : 'none');
      }
    },
  );

  it.each([
    ['own drawing', AppIcons.pos],
    ['lucide drawing', AppIcons.search],
  ])('lets a caller name an icon instead of hiding it (%s)', (_kind, Icon) => {
    const svg = drawSvg(Icon, { 'aria-label': 'Position', role: 'img' });
    expect(svg.getAttribute('aria-hidden')).toBeNull();
    expect(svg.getAttribute('aria-label')).toBe('Position');
  });
});
