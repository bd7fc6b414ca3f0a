import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '../test/reactRoot';
import { SWEEP_REFRESH_MS, sweepScopeKey, useSweepWatcher, type SweepRecord } from './sweep';

const view = useTestRoot();
afterEach(() => vi.useRealTimers());

describe('sweepScopeKey', () => {
  it('leaves out paging, order and the verdict filters', () => {
    const a = sweepScopeKey(
      { age_max: 21, offset: 200, limit: 200, sort_by: 'ca', interest27: 'interested' },
      'k',
      'loan',
    );
    const b = sweepScopeKey(
      { age_max: 21, loan27: 'interested', within_reach27: true, sort_dir: 'asc' },
      'k',
      'loan',
    );
    expect(a).toBe('loan|k|{"age_max":21}');
    expect(b).toBe(a);
    expect(sweepScopeKey({ age_max: 21 }, 'k', 'transfer')).not.toBe(a);
  });
});

function Watcher(props: { status: SweepRecord | null; matches: boolean; progress(): void; end(): void }) {
  useSweepWatcher(props.status, props.matches, props.progress, props.end);
  return null;
}

describe('useSweepWatcher', () => {
  const sweep = (state: SweepRecord['state']): SweepRecord => ({
    id: 1,
    kind: 'transfer',
    scope: 's',
    state,
  });

  it('refreshes every 15 seconds while the sweep of this scope runs, and once when it stops', () => {
    vi.useFakeTimers();
    const progress = vi.fn();
    const end = vi.fn();
    act(() => view.root.render(<Watcher status={sweep('running')} matches progress={progress} end={end} />));
    act(() => vi.advanceTimersByTime(SWEEP_REFRESH_MS * 2 + 10));
    expect(progress).toHaveBeenCalledTimes(2);
    act(() => view.root.render(<Watcher status={sweep('done')} matches progress={progress} end={end} />));
    act(() => vi.advanceTimersByTime(SWEEP_REFRESH_MS * 2));
    expect(progress).toHaveBeenCalledTimes(2);
    expect(end).toHaveBeenCalledTimes(1);
  });

  it('ignores a sweep of another scope', () => {
    vi.useFakeTimers();
    const progress = vi.fn();
    const end = vi.fn();
    act(() =>
      view.root.render(<Watcher status={sweep('running')} matches={false} progress={progress} end={end} />),
    );
    act(() => vi.advanceTimersByTime(SWEEP_REFRESH_MS * 2));
    act(() =>
      view.root.render(<Watcher status={sweep('done')} matches={false} progress={progress} end={end} />),
    );
    expect(progress).not.toHaveBeenCalled();
    expect(end).not.toHaveBeenCalled();
  });
});
