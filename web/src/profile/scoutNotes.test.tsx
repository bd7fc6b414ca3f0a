import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n, initI18n } from '../i18n';
import { appStore, resetAppStoreForTests } from '../store';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { deriveNoteSeeds, noteDate, openSeeds, type ScoutNote, type SeedRole } from './scoutNotes';
import { ScoutNotesPanel, type ScoutNotesPanelProps } from './ScoutNotesPanel';

const testRoot = useTestRoot();
const noteOf = (args: unknown) => (args as { note: object }).note;
const day = (year: number, doy: number) => year * 131072 + doy * 256;
const t = (key: string, options: Record<string, unknown>) => String(i18n.t(key, options as never));

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  resetAppStoreForTests();
  appStore.setState({ readStatus: readStatus({ save_id: 'career', game_date_packed: day(2031, 60) }) });
});

const role = (values: Array<[string, number, number]>): SeedRole => ({
  name: 'Advanced Forward',
  contributions: values.map(([attr, value, weight]) => ({ attr, value, weight, points: value * weight })),
});
const grading = (perMetricPercentiles: Record<string, number>) => ({
  cohort: 7,
  cohortLabel: 'Strikers',
  perMetricPercentiles,
});
const seeds = (over: Partial<Parameters<typeof deriveNoteSeeds>[0]>) =>
  deriveNoteSeeds({ bestIp: null, mb: null, mode: 'full', fogExact: null, isOurs: false, ...over }, t);

const note = (over: Partial<ScoutNote> = {}): ScoutNote => ({
  id: 1,
  uid: 1001,
  player_name: 'Aaron Striker',
  kind: 'note',
  text: 'Quick feet',
  source: 'user',
  opponent_club_id: null,
  opponent_club_name: null,
  created_at: '2026-12-17T22:00:00.000Z',
  game_date_packed: day(2031, 32),
  ...over,
});

describe('The suggested notes', () => {
  it('take the three strongest and three weakest weighted attributes of the best role', () => {
    const result = seeds({
      bestIp: role([
        ['Finishing', 18, 60],
        ['Pace', 15, 60],
        ['Dribbling', 16, 20],
        ['Composure', 14, 60],
        ['Heading', 19, 0],
        ['Strength', 8, 60],
        ['Stamina', 10, 20],
      ]),
    });
    expect(result.map((s) => s.attr)).toEqual(['Finishing', 'Pace', 'Composure', 'Stamina', 'Strength']);
    expect(result[0]).toEqual({
      kind: 'pro',
      text: 'Key strength for a Advanced Forward: Finishing 18',
      attr: 'Finishing',
    });
    expect(result[3]!.text).toBe('Weak for a Advanced Forward: Stamina 10');
  });

  it('read 85 and 15 as high and low, with 84.6 the 85th percentile but not high', () => {
    const result = seeds({
      mb: grading({ goals_per90: 85, shots_per90: 84.6, pass_pct: 15, xa_per90: 15.4 }),
    });
    expect(result.map((s) => s.text)).toEqual([
      'Elite Goals /90 — 85th percentile among save Strikers',
      'Poor Pass completion — 15th percentile among save Strikers',
    ]);
    expect(seeds({ mb: grading({ shots_per90: 84.6 }) })).toEqual([]);
    expect(seeds({ mb: grading({ shots_per90: 15.4 }) })).toEqual([]);
  });

  it('reverse the fewer-is-better statistics: few fouls are a strength', () => {
    const result = seeds({ mb: grading({ fouls_per90: 3, offsides_per90: 92, mistakes: 50 }) });
    expect(result).toEqual([
      { kind: 'pro', text: 'Elite Fouls /90 — 97th percentile among save Strikers' },
      { kind: 'con', text: 'Poor Offsides /90 — 8th percentile among save Strikers' },
    ]);
  });

  it('write the ordinal through the plural rules and stop at four pros and four cons', () => {
    const result = seeds({
      bestIp: role([
        ['Finishing', 18, 60],
        ['Pace', 17, 60],
        ['Composure', 16, 60],
      ]),
      mb: grading({ goals_per90: 91, shots_per90: 92, npxg_per90: 93, xa_per90: 2.2, blocks_per90: 1 }),
    });
    expect(result.filter((s) => s.kind === 'pro').map((s) => s.text.split(' — ')[1] ?? s.text)).toEqual([
      'Key strength for a Advanced Forward: Finishing 18',
      'Key strength for a Advanced Forward: Pace 17',
      'Key strength for a Advanced Forward: Composure 16',
      '93rd percentile among save Strikers',
    ]);
    expect(result.filter((s) => s.kind === 'con').map((s) => s.text)).toEqual([
      'Poor Blocks /90 — 1st percentile among save Strikers',
      'Poor xA /90 — 2nd percentile among save Strikers',
    ]);
  });

  it('use only the attributes the lens knows, and none in Moneyball', () => {
    const best = role([
      ['Finishing', 18, 60],
      ['Pace', 17, 60],
    ]);
    expect(seeds({ bestIp: best, mode: 'scout', fogExact: new Set(['Pace']) }).map((s) => s.attr)).toEqual([
      'Pace',
    ]);
    expect(seeds({ bestIp: best, mode: 'scout', fogExact: new Set(), isOurs: true })).toHaveLength(2);
    expect(seeds({ bestIp: best, mode: 'moneyball', mb: grading({ goals_per90: 99 }) })).toEqual([
      { kind: 'pro', text: 'Elite Goals /90 — 99th percentile among save Strikers' },
    ]);
  });

  it('hide a suggestion whose text equals a note', () => {
    const result = seeds({ bestIp: role([['Finishing', 18, 60]]) });
    expect(openSeeds(result, [note({ text: result[0]!.text })])).toEqual([]);
    expect(openSeeds(result, [note({ text: `${result[0]!.text} ` })])).toHaveLength(1);
  });

  it('date a note by its game date, else by its time stamp', () => {
    expect(noteDate(note())).toBe('1 Feb 2031');
    for (const game_date_packed of [null, 0, day(1800, 10), day(2300, 10)])
      expect(noteDate(note({ game_date_packed }))).toBe('2026-12-17');
  });
});

describe('The scout notes panel', () => {
  function render(over: Partial<ScoutNotesPanelProps> = {}) {
    const props: ScoutNotesPanelProps = {
      uid: 1001,
      playerName: 'Aaron Striker',
      mode: 'full',
      isOurs: false,
      fogExact: null,
      bestIp: role([['Finishing', 18, 60]]),
      mb: null,
      notes: [],
      onChanged: () => {},
      ...over,
    };
    act(() => testRoot.root.render(<ScoutNotesPanel {...props} />));
  }
  const q = (selector: string) => testRoot.container.querySelector(selector) as HTMLElement;
  const type = (input: HTMLInputElement, value: string) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    act(() => {
      setter.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
  };
  const addButton = () =>
    [...testRoot.container.querySelectorAll('.scoutnote-add button')].find(
      (b) => b.textContent === 'Add',
    ) as HTMLButtonElement;

  it('counts no notes and one note, and shows the empty line', () => {
    scriptedBackEnd({});
    render();
    expect(q('.panel-head').textContent).toContain('0 notes');
    expect(testRoot.container.textContent).toContain(
      'No notes yet — add scouting impressions, pros and cons.',
    );
    render({ notes: [note({ opponent_club_name: 'Rivals FC', source: 'derived' })] });
    expect(q('.panel-head').textContent).toContain('1 note');
    expect(q('.scoutnote-meta').textContent).toContain('derived');
    expect(q('.scoutnote-meta').textContent).toContain('vs Rivals FC');
    expect(q('.scoutnote-meta').textContent).toContain('1 Feb 2031');
  });

  it('adds the trimmed text, keeps a text of only spaces disabled, and empties the box on success', async () => {
    const changed = vi.fn();
    const transport = scriptedBackEnd({ db_add_scout_note: (args) => ({ id: 9, ...noteOf(args) }) });
    render({ onChanged: changed });
    const box = q('.scoutnote-add input') as HTMLInputElement;
    type(box, '   ');
    expect(addButton().disabled).toBe(true);
    act(() => box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await act(flushPromises);
    expect(transport.calls).toHaveLength(0);
    type(box, '  Strong in the air  ');
    expect(addButton().disabled).toBe(false);
    act(() => addButton().click());
    await act(flushPromises);
    expect((transport.calls[0]!.args as { note: object }).note).toMatchObject({
      uid: 1001,
      player_name: 'Aaron Striker',
      kind: 'note',
      text: 'Strong in the air',
      source: 'user',
      opponent_club_id: null,
      game_date_packed: day(2031, 60),
    });
    expect(changed).toHaveBeenCalledTimes(1);
    expect(box.value).toBe('');
  });

  it('adds a suggestion as derived, and deletes a note', async () => {
    const changed = vi.fn();
    const transport = scriptedBackEnd({ db_add_scout_note: () => ({}), db_delete_scout_note: () => null });
    render({ onChanged: changed, notes: [note({ id: 4 })] });
    const chip = q('.suggest-chip') as HTMLButtonElement;
    expect(chip.textContent).toBe('+ Key strength for a Advanced Forward: Finishing 18');
    act(() => chip.click());
    await act(flushPromises);
    expect((transport.calls[0]!.args as { note: object }).note).toMatchObject({
      kind: 'pro',
      source: 'derived',
      opponent_club_id: null,
    });
    act(() => (q('.scoutnote-x') as HTMLButtonElement).click());
    await act(flushPromises);
    expect(transport.calls[1]).toMatchObject({ command: 'db_delete_scout_note', args: { id: 4 } });
    expect(changed).toHaveBeenCalledTimes(2);
  });

  it('asks nothing for a one-character opponent query and searches two characters after 180 ms', async () => {
    const transport = scriptedBackEnd({
      db_query_club_directory: () =>
        Array.from({ length: 8 }, (_, i) => ({
          id: i + 1,
          name: `Club ${i + 1}`,
          league_name: i ? 'League' : null,
        })),
      db_add_scout_note: () => ({}),
    });
    render();
    const box = q('.scoutnote-opp input') as HTMLInputElement;
    type(box, ' a ');
    await act(() => new Promise((resolve) => setTimeout(resolve, 220)));
    expect(transport.calls).toHaveLength(0);
    type(box, 'ab');
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(transport.calls).toHaveLength(0);
    await act(() => new Promise((resolve) => setTimeout(resolve, 120)));
    expect(transport.calls[0]!.args).toEqual({ q: 'ab', sex: null, competition: null, scoutFog: false });
    const rows = testRoot.container.querySelectorAll('.scoutnote-oppdrop button');
    expect(rows).toHaveLength(6);
    expect(rows[0]!.textContent).toContain('—');
    act(() => (rows[1] as HTMLButtonElement).click());
    expect(q('.scoutnote-opp').textContent).toContain('vs Club 2');
    type(q('.scoutnote-add input') as HTMLInputElement, 'Poor game');
    act(() => addButton().click());
    await act(flushPromises);
    expect((transport.calls[1]!.args as { note: object }).note).toMatchObject({ opponent_club_id: 2 });
  });
});
