import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { connectMemory } from '../connect';
import { i18n, initI18n } from '../i18n';
import { setFlagOn } from '../prefs';
import { LoadingScreen as FrameLoadingScreen } from '../shell/frameSlots';
import { appStore, resetAppStoreForTests, type ReadProgress } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { LoadingScreen } from './LoadingScreen';
import { FLAVOUR_KEYS, SPLASH_REASSURANCES, barPercent, countLine, stepStates } from './loadingModel';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  resetAppStoreForTests();
  connectMemory.setState({ compat: null, lastCompat: { pid: null, at: 0 } });
});

afterEach(() => {
  vi.useRealTimers();
  act(() => setFlagOn('ui.next.system', true));
});

const byTestId = (id: string) => view.container.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const steps = () => [...view.container.querySelectorAll<HTMLElement>('[data-testid="loading-step"]')];

function render(progress: ReadProgress | null, edition: string | null = null, startIndex = 0) {
  act(() =>
    view.root.render(<LoadingScreen progress={progress} edition={edition} startIndex={startIndex} />),
  );
}

describe('the loading screen', () => {
  it.each([
    {
      progress: { phase: 'scan', done: 3_221_225_472, total: 6_442_450_944 },
      active: 1,
      bar: 39,
      count: '3.0 / 6.0 GB scanned',
      bold: '3.0',
    },
    {
      progress: { phase: 'scope', done: 536_870_912, total: 2_147_483_648 },
      active: 0,
      bar: 8,
      count: '0.5 / 2.0 GB scanned',
      bold: '0.5',
    },
    {
      progress: { phase: 'ingest', done: 12_345, total: 20_000 },
      active: 2,
      bar: 63,
      count: '12,345 / 20,000 players',
      bold: '12,345',
    },
    {
      progress: { phase: 'ingest', done: 0, total: 0 },
      active: 2,
      bar: 52,
      count: 'Writing players, attributes & positions to your local database…',
      bold: null,
    },
    {
      progress: { phase: 'stats', done: 1, total: 1 },
      active: 3,
      bar: 92,
      count: 'Sweeping match & season stats (this one takes a moment)…',
      bold: null,
    },
    {
      progress: { phase: 'resolve', done: 0, total: 0 },
      active: 4,
      bar: 98,
      count: 'Resolving nationalities & eligibility…',
      bold: null,
    },
    {
      progress: { phase: 'checkpoint', done: 5, total: 10 },
      active: 0,
      bar: 1,
      count: 'Working…',
      bold: null,
    },
    { progress: null, active: 0, bar: 0, count: 'Attaching to the FM process…', bold: null },
  ])('$progress.phase $progress.done/$progress.total: step $active, bar $bar %, "$count"', (c) => {
    render(c.progress);
    expect(steps().map((s) => s.dataset['state'])).toEqual(
      [0, 1, 2, 3, 4].map((i) => (i < c.active ? 'done' : i === c.active ? 'active' : 'waiting')),
    );
    expect(byTestId('loading-bar')?.getAttribute('aria-valuenow')).toBe(String(c.bar));
    expect(byTestId('loading-count')?.textContent).toBe(c.count);
    expect(byTestId('loading-count')?.querySelector('b')?.textContent ?? null).toBe(c.bold);
  });

  it('fills each band from its start to its end, done capped at total', () => {
    const bands: Array<[string, number, number]> = [
      ['connecting', 0, 2],
      ['scope', 2, 26],
      ['scan', 26, 52],
      ['ingest', 52, 70],
      ['finalize', 70, 76],
      ['stats', 76, 92],
      ['knowledge', 92, 98],
      ['resolve', 98, 100],
    ];
    for (const [phase, start, end] of bands) {
      expect([phase, barPercent({ phase, done: 0, total: 10 })]).toEqual([phase, start]);
      expect([phase, barPercent({ phase, done: 30, total: 10 })]).toEqual([phase, end]);
    }
    // 52 + 18 * 0.25 = 56.5 rounds up.
    expect(barPercent({ phase: 'ingest', done: 1, total: 4 })).toBe(57);
    expect(stepStates({ phase: 'finalize', done: 0, total: 0 })).toEqual([
      'done',
      'done',
      'active',
      'waiting',
      'waiting',
    ]);
    expect(countLine({ phase: 'scan', done: 0, total: 0 }).key).toBe('loading.phase.scan');
  });

  it.each([
    {
      look: 'classic',
      next: false,
      lines: [
        'Working out national-team eligibility for dual-nationals…',
        'Bigger databases take a little longer — hang tight.',
        'FM keeps running while we read — your save is never modified.',
      ],
    },
    {
      look: 'new',
      next: true,
      lines: [
        'Polishing the last details…',
        'Almost there…',
        'Reading every player’s true attributes, not the scouted guesses…',
      ],
    },
  ])(
    'in the $look look counts the time since it appeared and moves to its next line every 3.5 seconds',
    ({ next, lines }) => {
      act(() => setFlagOn('ui.next.system', next));
      vi.useFakeTimers();
      render({ phase: 'scan', done: 1, total: 2 }, null, 9);
      const at = () => [byTestId('loading-flavour')?.textContent, byTestId('loading-elapsed')?.textContent];
      const [ninth, tenth, first] = lines;
      expect(at()).toEqual([ninth, '· 0:00']);
      act(() => vi.advanceTimersByTime(3_000));
      expect(at()).toEqual([ninth, '· 0:03']);
      act(() => vi.advanceTimersByTime(1_000));
      expect(at()).toEqual([tenth, '· 0:04']);
      // After the last line the cycle starts again at the first.
      act(() => vi.advanceTimersByTime(3_000));
      expect(at()).toEqual([first, '· 0:07']);
      // New progress does not restart the clock.
      render({ phase: 'ingest', done: 1, total: 2 }, null, 9);
      act(() => vi.advanceTimersByTime(58_000));
      expect(at()[1]).toBe('· 1:05');
    },
  );

  it('shows the product mark above its title, hidden from assistive technology', () => {
    render(null);
    const mark = view.container.querySelector<HTMLImageElement>('img.brand-mark')!;
    expect(mark.getAttribute('aria-hidden')).toBe('true');
    expect(mark.nextElementSibling?.textContent).toBe('Reading your save');
  });

  it('has a text for every reassurance line of both looks', () => {
    expect(SPLASH_REASSURANCES).toHaveLength(FLAVOUR_KEYS.length);
    for (const key of [...SPLASH_REASSURANCES, ...FLAVOUR_KEYS]) expect(i18n.exists(key)).toBe(true);
  });

  it('names the game from the last game status until the read announces its edition', () => {
    const attach = () => steps()[0]?.textContent;
    act(() => view.root.render(<FrameLoadingScreen progress={null} />));
    expect(attach()).toBe('Attach to Football Manager');
    act(() =>
      connectMemory.setState({
        compat: { active: { edition: 'fm26' } } as never,
      }),
    );
    expect(attach()).toBe('Attach to FM 2026');
    act(() => appStore.setState({ loadEdition: 'fm27' }));
    expect(attach()).toBe('Attach to FM27');
    act(() => appStore.setState({ loadEdition: null }));
    expect(attach()).toBe('Attach to FM 2026');
  });
});
