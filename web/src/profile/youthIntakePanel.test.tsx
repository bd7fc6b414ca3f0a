import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { YouthIntakePanel, type IntakeCohortRow } from './YouthIntakePanel';

const year = (y: number, counts: Partial<IntakeCohortRow>): IntakeCohortRow => ({
  year: y,
  total: 0,
  still_here: 0,
  left_club: 0,
  gone: 0,
  baseline: 0,
  first_seen_read_at: 1,
  ...counts,
});

beforeAll(async () => {
  await initI18n();
});
afterEach(() => setTransport(undefined));

describe('Youth intake panel', () => {
  const test = useTestRoot();
  async function shown(answer: () => unknown) {
    const transport = new ScriptedTransport(async () => answer());
    setTransport(transport);
    act(() => test.root.render(<YouthIntakePanel />));
    await act(flushPromises);
    return transport;
  }

  it('counts each year, labels a year of first-read players as such and hides a gone count of 0', async () => {
    const transport = await shown(() => [
      year(2031, { total: 5, still_here: 2, left_club: 1, gone: 2, baseline: 1 }),
      year(2030, { total: 12, still_here: 12, baseline: 12 }),
    ]);
    expect(transport.calls.map((c) => c.command)).toEqual(['db_query_intake_cohorts']);
    const lines = [...test.container.querySelectorAll('.intake-row')].map((row) =>
      [...row.children].map((c) => c.textContent),
    );
    expect(test.container.querySelector('h3')!.textContent).toBe('Youth intake');
    expect(test.container.textContent).toContain('17 youth players first seen at this club.');
    expect(lines).toEqual([
      ['2031', '2 still here', '1 moved on', '2 no longer in the save', '5'],
      ['Already at the club when you started tracking', '12 still here', '0 moved on', '12'],
    ]);
  });

  it('shows nothing for an empty answer or a failed call', async () => {
    await shown(() => []);
    expect(test.container.innerHTML).toBe('');
    test.remount();
    await shown(() => {
      throw 'no such table: intake_cohort';
    });
    expect(test.container.innerHTML).toBe('');
  });
});
