import { act } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../../i18n';
import { useTestRoot } from '../../test/reactRoot';
import { NationFlag, type NationFlagProps } from './NationFlag';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

function draw(props: NationFlagProps): HTMLElement {
  act(() => view.root.render(<NationFlag {...props} />));
  const drawn = view.container.firstElementChild;
  if (!(drawn instanceof HTMLElement)) throw new Error('nothing drawn');
  return drawn;
}

describe('NationFlag', () => {
  it.each<[string, NationFlagProps, string]>([
    ['code', { code: 'de', nationId: 765, nation: 'France' }, 'de'],
    ['nation id', { nationId: 58439, nation: 'France' }, 'tz'],
    ['name', { nation: 'Curaçao' }, 'cw'],
  ])('shows the picture chosen by %s', (_by, props, code) => {
    const flag = draw(props);
    expect(flag.tagName).toBe('IMG');
    expect(flag.getAttribute('src')).toMatch(new RegExp(`/${code}\\.svg`));
    expect(flag.getAttribute('loading')).toBe('lazy');
  });

  it('names the picture and its tooltip after the nation', () => {
    const flag = draw({ nation: 'Scotland' });
    expect(flag.getAttribute('alt')).toBe('Scotland');
    expect(flag.getAttribute('title')).toBe('Scotland');
  });

  it.each([
    [20, 20, 15, 2],
    [18, 18, 14, 2],
    [10, 10, 8, 2],
  ])('draws size %i as a %i by %i box with corners of %i pixels', (size, width, height, radius) => {
    const flag = draw({ code: 'br', size });
    expect(flag.style.width).toBe(`${width}px`);
    expect(flag.style.height).toBe(`${height}px`);
    expect(flag.style.borderRadius).toBe(`${radius}px`);
  });

  it('draws square corners when not rounded, 18 pixels wide by default', () => {
    const flag = draw({ code: 'br', rounded: false });
    expect(flag.style.borderRadius).toBe('0px');
    expect(flag.style.width).toBe('18px');
  });

  it.each<[string, NationFlagProps, string]>([
    ['a name without a flag', { nation: 'St. Lucia' }, 'St. Lucia'],
    ['a code without a picture', { code: 'eu', nation: 'Europe' }, 'Europe'],
    ['nothing to go by', {}, 'Unknown nation'],
  ])('shows the placeholder for %s, named %j', (_case, props, name) => {
    const flag = draw(props);
    expect(flag.tagName).toBe('SPAN');
    expect(flag.getAttribute('role')).toBe('img');
    expect(flag.getAttribute('aria-label')).toBe(name);
    expect(flag.textContent).toBe('◌');
    expect(view.container.querySelector('img')).toBeNull();
  });

  it('gives the placeholder the tooltip of a named nation only', () => {
    expect(draw({ nation: 'Atlantis' }).getAttribute('title')).toBe('Atlantis');
    expect(draw({}).getAttribute('title')).toBeNull();
  });

  it.each([
    [10, '8px', '10px', '8px'],
    [40, '18px', '40px', '30px'],
  ])('sizes the placeholder of size %i with a %s glyph in a %s by %s box', (size, font, width, height) => {
    const flag = draw({ nation: 'Atlantis', size });
    expect(flag.style.fontSize).toBe(font);
    expect(flag.style.width).toBe(width);
    expect(flag.style.height).toBe(height);
  });
});
