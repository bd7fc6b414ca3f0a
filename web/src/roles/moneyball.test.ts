import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport, type InvokeArgs } from '../ipc';
import { installMoneyballEngine } from '../data/moneyballEngine';
import { REC_PAGE_SIZE, RecPassRunner, type RecInputRow } from '../moneyball/recPass';
import { installRoleCatalogue } from './catalogue';
import { resetSaveContextForTests } from '../store/saveContext';
import { ScriptedTransport, scriptedBackEnd } from '../test/scriptedTransport';
import {
  breakpointSet,
  clearMoneyballCaches,
  installPageMoneyballEngine,
  moneyballGrading,
  rowPerformances,
} from './moneyball';
import { PERCENTILE_METRICS } from './moneyballEngine';

const commands = (transport: ScriptedTransport) => transport.calls.map((c) => c.command);

// Every metric of the strikers spread over 0..1 in steps of 0.1, in both distributions.
const spread = Array.from({ length: 11 }, (_, i) => i / 10);
const strikerGroup = {
  cohort: 7,
  base: Object.fromEntries(PERCENTILE_METRICS.map((m) => [m, spread])),
  adjusted: Object.fromEntries(PERCENTILE_METRICS.map((m) => [m, spread])),
};
const answer = (refRep: unknown) => ({
  groups: [strikerGroup],
  ref_known: typeof refRep === 'number' && refRep > 0,
});

beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
  clearMoneyballCaches();
  installRoleCatalogue([]);
});
afterEach(() => {
  setTransport(undefined);
  installMoneyballEngine(null);
});

describe('breakpoints', () => {
  it('asks once for concurrent requests of one context and keeps the answer', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    const first = breakpointSet(1, 6000);
    const second = breakpointSet(1, 6000);
    const other = breakpointSet(0, 6000);
    expect(transport.calls.map((c) => c.args)).toEqual([
      { ctxSex: 1, refRep: 6000 },
      { ctxSex: 0, refRep: 6000 },
    ]);
    transport.pending('db_query_moneyball_breakpoints').answer.resolve(answer(6000));
    transport.pending('db_query_moneyball_breakpoints').answer.resolve(answer(6000));
    expect(await first).toBe(await second);
    expect(await first).toMatchObject({ refRep: 6000, refKnown: true });
    expect((await other).groups).toHaveLength(1);
    await breakpointSet(1, 6000);
    expect(transport.calls).toHaveLength(2);
  });

  it('forgets a failed call so the next request asks again', async () => {
    let fail = true;
    const transport = scriptedBackEnd({
      db_query_moneyball_breakpoints: (args) => {
        if (fail) throw 'database is locked';
        return answer((args as { refRep: unknown }).refRep);
      },
    });
    await expect(breakpointSet(null, null)).rejects.toBe('database is locked');
    fail = false;
    expect(await breakpointSet(null, null)).toEqual({
      groups: [strikerGroup],
      refRep: null,
      refKnown: false,
    });
    expect(commands(transport)).toEqual(['db_query_moneyball_breakpoints', 'db_query_moneyball_breakpoints']);
  });
});

describe('the profile grading', () => {
  const context = { attrA: 60, bestRole: 'Poacher', bestPositionShort: 'ST', leagueRep: 6000 };
  const stats = { apps: 20, minutes: 1800, npxg: 9, goals: 10, shots: 40, shots_on_target: 20, xg: 10 };

  it('grades once per player and inputs', async () => {
    const transport = scriptedBackEnd({
      db_query_moneyball_breakpoints: (args) => answer((args as { refRep: unknown }).refRep),
    });
    const grading = await moneyballGrading(5, stats, context, 6000, 1);
    expect(grading).toMatchObject({
      cohort: 7,
      archetypeId: 'st_poacher',
      recommendation: { basis: 'blend' },
    });
    expect(await moneyballGrading(5, stats, context, 6000, 1)).toBe(grading);
    expect(await moneyballGrading(5, stats, { ...context, attrA: 70 }, 6000, 1)).not.toBe(grading);
    expect(commands(transport)).toEqual(['db_query_moneyball_breakpoints']);
  });

  it('gives none while the save has no breakpoint groups', async () => {
    scriptedBackEnd({ db_query_moneyball_breakpoints: () => ({ groups: [], ref_known: true }) });
    expect(await moneyballGrading(5, stats, context, 6000, 1)).toBeNull();
  });
});

describe('performance grades of list rows', () => {
  it('grades each row with statistics on them alone, and scores those with a score', async () => {
    const transport = scriptedBackEnd({
      db_query_moneyball_breakpoints: (args) => answer((args as { refRep: unknown }).refRep),
      db_query_player_stats_for: () => [
        { uid: 1, apps: 30, minutes: 2700, npxg: 15, goals: 15, shots: 90, shots_on_target: 40, xg: 16 },
        { uid: 2, apps: 0, minutes: 0 },
      ],
    });
    const result = await rowPerformances(
      [
        { uid: 1, best_position_short: 'ST' },
        { uid: 2, best_position_short: 'ST' },
        { uid: 3, best_position_short: 'ST' },
      ],
      1,
    );
    expect(transport.calls[0]!.args).toEqual({ ctxSex: 1, refRep: null });
    expect(result.grades.get(1)).toMatch(/^[A-F]/);
    expect(result.grades.get(2)).toBeNull();
    expect(result.grades.has(3)).toBe(false);
    expect([...result.scores.keys()]).toEqual([1]);
  });

  it('asks nothing for no rows', async () => {
    const transport = scriptedBackEnd({});
    expect(await rowPerformances([], 1)).toEqual({ grades: new Map(), scores: new Map() });
    expect(transport.calls).toHaveLength(0);
  });
});

describe('the recommendation pass with the page engine', () => {
  const row = (uid: number, over: Partial<RecInputRow> = {}): RecInputRow => ({
    uid,
    top_ip_attr_pct: 60,
    top_ip_role: 'Poacher',
    best_position_short: 'ST',
    league_reputation: 6000,
    sex: 1,
    ...over,
  });

  it('stores the recommendation of the formulas, then stores nothing for the same inputs', async () => {
    installPageMoneyballEngine();
    const rows = [row(1), row(2, { league_reputation: 1500 }), row(3)];
    const transport = scriptedBackEnd({
      db_query_moneyball_breakpoints: (args) => answer((args as { refRep: unknown }).refRep),
      db_query_rec_inputs_page: (args: InvokeArgs) => {
        const offset = (args as { offset: number }).offset;
        return rows.slice(offset, offset + REC_PAGE_SIZE);
      },
      // Per 90: npxg 0.5, shots 3, goals 0.5; sot 0.5, xg per shot 0.2, conversion ≈ 0.167; 2 offsides.
      db_query_player_stats_for: () =>
        [1, 2].map((uid) => ({
          uid,
          apps: 20,
          minutes: 1800,
          npxg: 10,
          xg: 12,
          goals: 10,
          shots: 60,
          shots_on_target: 30,
          offsides: 20,
          headers_att: 10,
          headers_won: 5,
        })),
      db_store_rec_scores: (args) => (args as { rows: unknown[] }).rows.length,
    });
    const runner = new RecPassRunner();
    const inputs = { refRep: 6000, sex: 1, saveId: 'career', lastReadAt: 100 };
    expect(await runner.run(inputs)).toBe(3);
    const stored = transport.calls.find((c) => c.command === 'db_store_rec_scores')!.args as {
      rows: Array<{ uid: number; rec_score: number | null; rec_low_conf: boolean | null }>;
    };
    // Poacher over the spread: npxg 50·10, shots 100·6, sot 50·5, xg/shot 20·6, goals 50·5, conversion 20·4 and
    // offsides (fewer is better, at 100) 0·1 over 37 weights, the aerial rate short of attempts: S' = 48.6, and
    // 0.4 · 60 + 0.6 · 48.6 = 53.2.
    expect(stored.rows[0]).toEqual({ uid: 1, rec_score: 53.2, rec_low_conf: false });
    // A league of a quarter the reputation halves npxg, shots and goals per 90 (0.25, 1.5, 0.25): npxg and goals
    // fall to 30, shots stay at 100: S' = 1500 / 37 = 40.5, and 24 + 0.6 · 40.5 = 48.3.
    expect(stored.rows[1]).toEqual({ uid: 2, rec_score: 48.3, rec_low_conf: false });
    // No statistics: the attribute fit alone.
    expect(stored.rows[2]).toEqual({ uid: 3, rec_score: 60, rec_low_conf: true });

    const before = transport.calls.length;
    expect(await runner.run(inputs)).toBe(0);
    expect(await new RecPassRunner().run(inputs)).toBe(0);
    expect(transport.calls.length).toBe(before);
  });
});
