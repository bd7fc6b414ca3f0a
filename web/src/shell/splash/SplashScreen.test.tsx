import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../../i18n';
import { setFlagOn } from '../../prefs';
import { useTestRoot } from '../../test/reactRoot';
import { PitchBackdrop } from '../../shared/pitchDrawing/PitchBackdrop';
import { SplashScreen, type SplashHandover, type SplashScreenProps } from './SplashScreen';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
});

function setSystemLook(look: 'next' | 'classic') {
  window.localStorage.setItem('fmt_flag.ui.next.system', look === 'next' ? '1' : '0');
}

function show(props: SplashScreenProps) {
  act(() => view.root.render(<SplashScreen {...props} />));
}

const splash = () => view.container.querySelector('[data-testid="splash-screen"]');

describe('SplashScreen', () => {
  it.each<[string, 'next' | 'classic', SplashHandover['progress']]>([
    ['the classic look', 'classic', null],
    ['a read in progress', 'next', { phase: 'scan', done: 1, total: 4 }],
    ['a read that has not counted anything yet', 'next', { phase: 'connecting', done: 0, total: 0 }],
  ])('hands over to the loading screen for %s', (_case, look, progress) => {
    setSystemLook(look);
    const renderLoading = vi.fn((handover: SplashHandover) => <p data-testid="loading">{handover.status}</p>);
    show({ status: 'Loading…', version: '1.16.0', progress, renderLoading });
    expect(splash()).toBeNull();
    expect(view.container.textContent).toBe('Loading…');
    expect(renderLoading).toHaveBeenLastCalledWith({ status: 'Loading…', version: '1.16.0', progress });
  });

  it('draws the splash in the new look without progress, and in every look while no loading screen is given', () => {
    setSystemLook('next');
    const renderLoading = vi.fn(() => null);
    show({ status: 'Loading…', renderLoading });
    expect(splash()).not.toBeNull();
    expect(renderLoading).not.toHaveBeenCalled();

    setSystemLook('classic');
    show({ status: 'Loading…', progress: { phase: 'scan', done: 1, total: 2 } });
    expect(splash()).not.toBeNull();
  });

  it('switches to the loading screen when the look is switched while it shows', () => {
    setSystemLook('next');
    show({ renderLoading: () => <p>loading screen</p> });
    expect(splash()).not.toBeNull();
    act(() => setFlagOn('ui.next.system', false));
    expect(splash()).toBeNull();
    expect(view.container.textContent).toBe('loading screen');
  });

  it('shows the word mark, the status as a live status and the version with its spoken label', () => {
    setSystemLook('next');
    show({ status: 'Loading…', version: '1.16.0' });
    expect(splash()!.textContent).toContain('FM Tessary');
    const status = view.container.querySelector('[role="status"]');
    expect(status?.textContent).toBe('Loading…');
    const version = view.container.querySelector('.splash-version');
    expect(version?.textContent).toBe('v1.16.0');
    expect(version?.getAttribute('aria-label')).toBe('Version 1.16.0');
    expect(view.container.querySelector('[data-testid="pitch-backdrop"]')).not.toBeNull();
  });

  it.each<[string, SplashScreenProps, boolean, boolean]>([
    ['neither', {}, false, false],
    ['a status only', { status: 'Loading…' }, true, false],
    ['a version only', { version: '1.16.0' }, false, true],
    ['an empty status and version', { status: '', version: '' }, false, false],
  ])('with %s, draws only the lines it was given', (_case, props, hasStatus, hasVersion) => {
    setSystemLook('next');
    show(props);
    expect(view.container.querySelector('[role="status"]') !== null).toBe(hasStatus);
    expect(view.container.querySelector('.splash-version') !== null).toBe(hasVersion);
  });
});

describe('PitchBackdrop', () => {
  it('lies behind the content, ignores the pointer and is hidden from assistive technology', () => {
    act(() => view.root.render(<PitchBackdrop />));
    const layer = view.container.querySelector<HTMLElement>('[data-testid="pitch-backdrop"]')!;
    expect(layer.style.pointerEvents).toBe('none');
    const svg = layer.querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 1280 800');
    expect(svg.getAttribute('preserveAspectRatio')).toBe('xMidYMax meet');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    expect(svg.getAttribute('focusable')).toBe('false');
    expect(svg.querySelectorAll('path')).toHaveLength(5);
    for (const stroked of svg.querySelectorAll('g path')) {
      expect(stroked.getAttribute('vector-effect')).toBe('non-scaling-stroke');
    }
  });
});
