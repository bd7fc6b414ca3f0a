import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { bucketRecScore } from '../data/recSortValue';
import type { PlayerFilter } from '../shared/filters';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { hideAbilityFilter, scoutFogFlag, usesAbilityFilter, withFogFlags } from './lensFog';
import { maskUnscoutedRows } from './maskRows';
import { classifyMatch, findPossibleMatches, possibleMatchBlocker } from './possibleMatches';
import { ScoutBanner } from './ScoutBanner';

const testRoot = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  resetAppStoreForTests();
});

afterEach(() => {
  setTransport(undefined);
});

describe('masking squad lists', () => {
  const rows = [
    { uid: 30, ca: 120, pa: 150, top_ip_pct: 70, rec_score: 88 },
    { uid: 10, ca: 140, pa: 160, top_ip_pct: 80, rec_score: 62, is_ours: true },
    { uid: 20, ca: 100, pa: 130, top_oop_proj_pct: 55, rec_score: null },
    { uid: 5, ca: 90, pa: 110, rec_score: 40, knowledge_level: 5 },
  ];

  it('leaves rows alone outside Scout', () => {
    expect(maskUnscoutedRows(rows, 'full')).toBe(rows);
    expect(maskUnscoutedRows(rows, 'moneyball', true)).toBe(rows);
  });

  it('puts the fully known first and the masked by uid, their figures empty and the score in its band', () => {
    const shown = maskUnscoutedRows(rows, 'scout');
    expect(shown.map((row) => row.uid)).toEqual([10, 5, 20, 30]);
    expect(shown[0]).toBe(rows[1]);
    expect(shown[3]).toMatchObject({
      ca: null,
      pa: null,
      top_ip_pct: null,
      top_oop_proj_pct: null,
      rec_score: 85,
    });
    expect(shown[2]!.rec_score).toBeNull();
  });

  it('keeps the order when asked, and the very list when everyone is known', () => {
    const shown = maskUnscoutedRows(rows, 'scout', true);
    expect(shown.map((row) => row.uid)).toEqual([30, 10, 20, 5]);
    expect(shown[0]!.ca).toBeNull();
    const known = [rows[1]!, rows[3]!];
    expect(maskUnscoutedRows(known, 'scout', true)).toBe(known);
  });

  it.each([
    [88, true, 85],
    [95, true, 95],
    [14.9, true, 0],
    [88, false, 88],
    [null, true, null],
  ])('buckets a score of %s (fog %s) to %s', (score, fog, expected) => {
    expect(bucketRecScore(score, fog)).toBe(expected);
  });
});

describe('the fog flags of a filter', () => {
  it('rewrites ability criteria when ability is hidden and flags the lens', () => {
    const filter: PlayerFilter = { ca_min: 120, gem_only: true, sort_by: 'top_ip_proj_pct', age_max: 21 };
    expect(hideAbilityFilter(filter)).toMatchObject({
      ca_min: null,
      gem_only: null,
      role_fit_current_only: true,
      sort_by: 'top_ip_pct',
      age_max: 21,
    });
    expect(withFogFlags(filter, 'scout', false)).toMatchObject({
      scout_fog: true,
      ability_fog: false,
      ca_min: 120,
    });
    expect(scoutFogFlag('scout', false)).toBe(true);
    expect(scoutFogFlag('full', true)).toBe(true);
    expect(scoutFogFlag('full', false)).toBe(false);
    expect(scoutFogFlag('moneyball', true)).toBe(false);
  });

  it.each([
    [{ ca_min: 1 }, true],
    [{ pa_max: 190 }, true],
    [{ gem_only: true }, true],
    [{ gem_only: false }, false],
    [{ sort_by: 'top_oop_proj_pct' }, true],
    [{ sort_by: 'value' }, false],
    [{}, false],
  ] as Array<[PlayerFilter, boolean]>)('judges %j as using ability: %s', (filter, uses) => {
    expect(usesAbilityFilter(filter)).toBe(uses);
  });
});

describe('possible matches', () => {
  const attrs = { Finishing: 14, Pace: 12 };

  it.each([
    [12, 'definite'],
    [15, 'possible'],
    [17, 'none'],
  ])('judges a 12..16 range against a minimum of %d as %s', (minimum, verdict) => {
    expect(
      classifyMatch({ attr_minimums: [['Finishing', minimum]] }, attrs, { Finishing: { lo: 12, hi: 16 } }),
    ).toBe(verdict);
  });

  it('never finds an unknown attribute definite, and judges the any-of group by its count', () => {
    expect(classifyMatch({ attr_minimums: [['Pace', 2]] }, attrs, { Pace: 'unknown' })).toBe('possible');
    expect(classifyMatch({ attr_minimums: [['Pace', 12]] }, attrs, {})).toBe('possible');
    expect(classifyMatch({ attr_minimums: [['Pace', 12]] }, attrs, { Pace: 'exact' })).toBe('definite');
    const anyOf: PlayerFilter = {
      attr_any_of: [
        ['Finishing', 13],
        ['Pace', 13],
      ],
      attr_any_min: 1,
    };
    expect(classifyMatch(anyOf, attrs, { Finishing: 'exact', Pace: 'exact' })).toBe('definite');
    expect(
      classifyMatch({ ...anyOf, attr_any_min: 2 }, attrs, { Finishing: 'exact', Pace: { lo: 11, hi: 13 } }),
    ).toBe('possible');
  });

  it('names the first condition it cannot judge', () => {
    const thresholds: PlayerFilter = { attr_minimums: [['Pace', 12]] };
    expect(possibleMatchBlocker(thresholds)).toBeNull();
    expect(possibleMatchBlocker({ ...thresholds, ca_min: 100, gem_only: true })).toBe('ability');
    expect(possibleMatchBlocker({ ...thresholds, gem_only: true })).toBe('gem');
    expect(possibleMatchBlocker({ ...thresholds, role_attr_weights: [['Pace', 3]], role_fit_min: 50 })).toBe(
      'role',
    );
    expect(possibleMatchBlocker({ attr_minimums: [['Professionalism', 12]] })).toBe('hidden');
  });

  it('asks for the unscouted players by name and ranks the definite first', async () => {
    const transport = new ScriptedTransport(async (command, args) => {
      if (command === 'db_query_players') {
        expect((args as { filter: PlayerFilter }).filter).toMatchObject({
          attr_minimums: [],
          scout_unknown_only: true,
          sort_by: 'name',
          limit: 300,
          scout_fog: true,
        });
        return [
          { uid: 1, common_name: 'One', age: 20 },
          { uid: 2, common_name: 'Two', age: 20 },
          { uid: 3, common_name: 'Three', age: 20 },
        ];
      }
      return [
        { uid: 1, attributes: [{ attr_key: 'Pace', true_value: 13, knowledge: 'unknown' }], positions: [] },
        { uid: 2, attributes: [{ attr_key: 'Pace', true_value: 15, knowledge: 'exact' }], positions: [] },
        { uid: 3, attributes: [{ attr_key: 'Pace', true_value: 5, knowledge: 'exact' }], positions: [] },
      ];
    });
    setTransport(transport);
    const found = await findPossibleMatches({ attr_minimums: [['Pace', 12]], q: 'x' }, (filter) =>
      withFogFlags(filter, 'scout', false),
    );
    expect(found.checked).toBe(3);
    expect(found.hits.map((hit) => [hit.row.uid, hit.verdict, hit.ranges])).toEqual([
      [2, 'definite', ['Pace 15']],
      [1, 'possible', ['Pace –']],
    ]);
  });
});

describe('the Scout banner', () => {
  function render() {
    act(() => testRoot.root.render(<ScoutBanner />));
  }
  const text = () => testRoot.container.textContent ?? '';
  const button = () => testRoot.container.querySelector('button');

  it('shows only in Scout, offering to populate a save without knowledge', () => {
    appStore.setState({ mode: 'full', connState: 'connected', scoutPopulated: false });
    render();
    expect(text()).toBe('');
    act(() => appStore.setState({ mode: 'scout' }));
    expect(testRoot.container.querySelector('[aria-label="Scouting knowledge"]')).not.toBeNull();
    expect(button()?.textContent).toBe('Populate now');
    act(() => appStore.setState({ scoutPopulated: true, scoutCount: 12 }));
    expect(text()).toBe('');
  });

  it('offers to read again when the last read found none, the button only with a save open', () => {
    appStore.setState({ mode: 'scout', connState: 'connected', scoutPopulated: true, scoutCount: 0 });
    render();
    expect(button()?.textContent).toBe('Read knowledge again');
    act(() => appStore.setState({ connState: 'idle' }));
    expect(text()).toContain('The last read found no scouting knowledge');
    expect(button()).toBeNull();
  });

  it('populates through the store, busy while it runs, and refreshes the knowledge epochs', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    appStore.setState({ mode: 'scout', connState: 'connected', scoutPopulated: false, knowledgeEpoch: 3 });
    render();
    act(() => button()!.click());
    expect(button()?.textContent).toBe('Reading knowledge…');
    expect(button()?.disabled).toBe(true);
    await act(async () => {
      transport.pending('scout_populate').answer.resolve({ count: 7 });
      await flushPromises();
    });
    expect(appStore.getState()).toMatchObject({
      scoutPopulated: true,
      scoutCount: 7,
      scoutPopulating: false,
      knowledgeEpoch: 4,
    });
  });

  it('only ends the wait when populating fails', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    appStore.setState({ mode: 'scout', connState: 'connected', scoutPopulated: true, scoutCount: 0 });
    const enrichEpoch = appStore.getState().enrichEpoch;
    render();
    act(() => button()!.click());
    await act(async () => {
      transport.pending('scout_populate').answer.reject('Football Manager is not running');
      await flushPromises();
    });
    expect(appStore.getState()).toMatchObject({
      scoutPopulated: true,
      scoutCount: 0,
      scoutPopulating: false,
    });
    expect(appStore.getState().enrichEpoch).toBe(enrichEpoch);
    expect(button()?.textContent).toBe('Read knowledge again');
  });
});
