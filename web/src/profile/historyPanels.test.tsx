import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { installRoleCatalogue } from '../roles';
import { appStore, resetAppStoreForTests } from '../store';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd, type BackEndScript } from '../test/scriptedTransport';
import { profileRecord, TEST_ROLES } from './profileView.fixtures';
import { PlayerProfileView } from './ProfileView';
import type { PlayerProgression } from './progression';
import { deriveProfileModel } from './profileModel';

const testRoot = useTestRoot();
const day = (year: number, doy: number) => year * 131072 + doy * 256;

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  resetAppStoreForTests();
  appStore.setState({ readStatus: readStatus({ save_id: 'career', game_date_packed: day(2031, 60) }) });
  installRoleCatalogue(TEST_ROLES);
});
afterEach(() => installRoleCatalogue([]));

const text = () => testRoot.container.textContent ?? '';
const panel = () => testRoot.container.querySelector('[data-testid="progression-panel"]');

async function show(script: BackEndScript, mode: 'full' | 'scout' | 'moneyball' = 'full', over = {}) {
  const transport = scriptedBackEnd({
    db_query_player_tessary: () => profileRecord(over),
    db_list_scout_notes: () => [],
    db_query_players: () => [],
    db_query_player_stats_for: () => [],
    db_query_player_attrs: () => [],
    db_query_player_progression: () => null,
    ...script,
  });
  act(() =>
    testRoot.root.render(
      <PlayerProfileView
        uid={1001}
        mode={mode}
        onNav={() => {}}
        hasPrev={false}
        hasNext={false}
        onOpenClub={() => {}}
        onOpenNation={() => {}}
      />,
    ),
  );
  await act(async () => {
    await flushPromises();
  });
  return transport;
}

const history = (over: Partial<PlayerProgression> = {}): PlayerProgression => ({
  tracked: true,
  tracked_since: day(2030, 182),
  scalars: [],
  attrs: [],
  ...over,
});

describe('The Progression panel', () => {
  it('is absent while there is no answer, and after a failed call', async () => {
    await show({});
    expect(text()).toContain('Aaron Striker');
    expect(panel()).toBeNull();
    await show({
      db_query_player_progression: () => {
        throw 'no such table: player_history';
      },
    });
    expect(panel()).toBeNull();
  });

  it('reads tracked since the enrolment date with no chart for a single snapshot', async () => {
    await show({
      db_query_player_progression: () =>
        history({
          scalars: [
            {
              date_packed: day(2030, 182),
              ca: 140,
              pa: 160,
              value_native: 1,
              reputation_world: 1,
              reputation_current: 1,
            },
          ],
        }),
    });
    expect(panel()?.textContent).toContain('tracked since 1 Jul 2030 · re-read the save to update');
    expect(panel()?.textContent).toContain('No changes observed yet');
    expect(panel()?.querySelector('svg')).toBeNull();
  });

  it('draws ability and value charts with their dates and lists a recent change', async () => {
    await show({
      db_query_player_progression: () =>
        history({
          scalars: [
            {
              date_packed: day(2030, 182),
              ca: 140,
              pa: 160,
              value_native: 5_000_000,
              reputation_world: 1,
              reputation_current: 1,
            },
            {
              date_packed: day(2031, 32),
              ca: 144,
              pa: 160,
              value_native: 6_000_000,
              reputation_world: 1,
              reputation_current: 1,
            },
          ],
          attrs: [{ date_packed: day(2031, 32), attr_key: 'Finishing', old_value: 15, new_value: 16 }],
        }),
    });
    const charts = panel()!.querySelectorAll('svg');
    expect(charts).toHaveLength(3);
    expect(charts[0]!.textContent).toContain('1 Jul 2030');
    expect(charts[0]!.textContent).toContain('1 Feb 2031');
    const rows = [...panel()!.querySelectorAll('.prog-recent .prog-row')].map((r) => r.textContent);
    expect(rows[0]).toContain('▲');
    expect(rows[0]).toContain('Finishing');
    expect(rows[0]).toContain('15 → 16');
    expect(rows.some((r) => r!.includes('Ability') && r!.includes('140 → 144'))).toBe(true);
  });

  it('in the Scout lens hides ability and the attributes not known exactly', async () => {
    const keys = profileRecord().attributes.map((a) => a.attr_key);
    await show(
      {
        db_query_player_progression: () =>
          history({
            scalars: [
              {
                date_packed: day(2030, 182),
                ca: 140,
                pa: 160,
                value_native: 5_000_000,
                reputation_world: 1,
                reputation_current: 1,
              },
              {
                date_packed: day(2031, 32),
                ca: 144,
                pa: 160,
                value_native: 6_000_000,
                reputation_world: 1,
                reputation_current: 1,
              },
            ],
            attrs: keys.map((attr_key, i) => ({
              date_packed: day(2031, 10 + i),
              attr_key,
              old_value: 4,
              new_value: 5,
            })),
          }),
      },
      'scout',
    );
    const exact = deriveProfileModel(profileRecord(), 'scout', new Set()).exactSet!;
    expect(exact.size).toBeLessThan(keys.length);
    const shown = panel()!.textContent!;
    expect(shown).not.toContain('Ability over time');
    expect(shown).toContain('Value over time');
    const options = [...panel()!.querySelectorAll('option')].map((o) => o.value);
    expect(options).toEqual(keys.filter((key) => exact.has(key)));
    const recent = [...panel()!.querySelectorAll('.prog-row')].length;
    expect(recent).toBe(Math.min(10, exact.size + 1));
  });

  it('hints at shortlisting for an untracked player without snapshots', async () => {
    await show({ db_query_player_progression: () => history({ tracked: false, tracked_since: null }) });
    expect(panel()?.textContent).toContain('not tracked');
    expect(panel()?.textContent).toContain('add him to a shortlist to start tracking');
  });
});
