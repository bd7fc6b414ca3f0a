import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { installRoleCatalogue, valueScore } from '../roles';
import { ScriptedTransport } from '../test/scriptedTransport';
import { attributeColumns } from './AttributesPanel';
import {
  eligibilityLabel,
  footText,
  homegrownPlace,
  homegrownWindowText,
  moraleBand,
  positionRating,
  shownEligibility,
} from './factsTables';
import {
  deriveProfileModel,
  freeAgentWorth,
  parseHiddenValues,
  profileCanonicalPlayer,
  recentChanges,
  retrainingHints,
  type PlayerProfile,
} from './profileModel';
import { computeValueScore } from './ProfileView';
import { fogForRow } from '../scout/fog';
import { profileRecord, TEST_ROLES } from './profileView.fixtures';
import { whatIf } from './RolePanel';

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  installRoleCatalogue(TEST_ROLES);
});
afterEach(() => installRoleCatalogue([]));

describe('the derived model of a profile', () => {
  const cases: Array<{
    name: string;
    lens: 'full' | 'scout' | 'moneyball';
    over?: Partial<PlayerProfile>;
    revealed?: number[];
    fog: boolean;
    exact: string[] | null;
  }> = [
    { name: 'Full', lens: 'full', fog: false, exact: null },
    {
      name: 'Scout, an own player',
      lens: 'scout',
      over: { is_ours: true },
      fog: false,
      exact: 'all' as never,
    },
    { name: 'Scout, a revealed player', lens: 'scout', revealed: [1001], fog: false, exact: [] },
    {
      name: 'Scout, an unrevealed player',
      lens: 'scout',
      fog: true,
      exact: 'fog' as never,
    },
    { name: 'Moneyball', lens: 'moneyball', fog: false, exact: [] },
  ];
  for (const c of cases) {
    it(`in ${c.name}`, () => {
      const profile = profileRecord(c.over);
      const model = deriveProfileModel(profile, c.lens, new Set(c.revealed ?? []));
      expect(model.fogApplies).toBe(c.fog);
      expect(model.summary.bestIpRoles[0]?.roleId).toBe('af');
      expect(model.phases.IP.map((f) => f.roleId)).toEqual(['af', 'w']);
      expect(model.phases.OOP.map((f) => f.roleId)).toEqual(['pr']);
      const exact = model.exactSet === null ? null : [...model.exactSet].sort();
      const computed = fogForRow(profile);
      if ((c.exact as unknown) === 'all') expect(exact).toHaveLength(profile.attributes.length);
      else if ((c.exact as unknown) === 'fog')
        expect(exact).toEqual(
          Object.keys(computed)
            .filter((key) => computed[key] === 'exact')
            .sort(),
        );
      else expect(exact).toEqual(c.exact);
      if (c.fog) {
        // The profile shows the same computed fog as the lists, never the stored masked ranges.
        expect(model.fog).toEqual(computed);
        expect(model.fog.Pace).not.toEqual({ lo: 12, hi: 17 });
        const interval = model.fitIntervals.get('af:STC')!;
        expect(interval.lo).toBeLessThan(interval.hi);
        expect(model.shownSummary.bestIpRoles[0]!.pct).toBeCloseTo((interval.lo + interval.hi) / 2, 2);
        expect(model.shownSummary.bestIpRoles[0]!.contributions).toEqual([]);
        expect(model.retrainHints).toEqual([]);
      } else {
        expect(model.fog).toEqual({});
        expect(model.fitIntervals.size).toBe(0);
        expect(model.shownSummary).toBe(model.summary);
      }
    });
  }

  it('in Full with the ability hidden: the same picture, projections stay in the model', () => {
    const model = deriveProfileModel(profileRecord(), 'full', new Set());
    expect(model.fogApplies).toBe(false);
    expect(model.phases.IP[0]!.projectedPct).toBeGreaterThanOrEqual(model.phases.IP[0]!.pct);
  });

  it('reads the AML slot at familiarity 10 with its factor', () => {
    const model = deriveProfileModel(profileRecord(), 'full', new Set());
    const winger = model.summary.allRoleFits.find((f) => f.roleId === 'w')!;
    expect(winger.slot).toBe('AML');
    expect(winger.pct).toBeCloseTo(Math.round(winger.attrPct * (10 / 18) * 100) / 100, 2);
  });
});

describe('the canonical record of a profile', () => {
  it('names the type by the GK familiarity, folds ST to STC and reads hidden values and traits', () => {
    const keeper = profileCanonicalPlayer(
      profileRecord({
        positions: [{ slot: 'GK', familiarity: 10 }],
        hidden_attrs_json: '{"professionalism": 21.4, "ambition": 0.2, "Flair": 12, "loyalty": "x"}',
        traits_json: '{"traits": ["Dives into tackles"]}',
      }),
    );
    expect(keeper.type).toBe('GK');
    expect(keeper.hidden).toEqual({ Professionalism: 20, Ambition: 1 });
    expect(keeper.traits).toEqual(['Dives into tackles']);
    const outfield = profileCanonicalPlayer(
      profileRecord({ hidden_attrs_json: 'not json', traits_json: '[1]' }),
    );
    expect(outfield.type).toBe('OUTFIELD');
    expect(outfield.positionFamiliarity).toEqual({ STC: 20, AML: 10 });
    expect(outfield.hidden).toEqual({});
    expect(outfield.traits).toEqual([]);
    expect(outfield.foot).toEqual({ left: 10, right: 10 });
    expect(outfield.contractExpiry).toMatch(/2030$/);
    expect(parseHiddenValues(undefined)).toEqual({});
  });
});

describe('retraining hints', () => {
  const fit = (roleId: string, slot: string, pct: number) => ({
    roleId,
    name: roleId,
    slot,
    phase: 'IP' as const,
    pct,
    attrPct: pct,
    stars: 0,
    familiarity: 20,
    contributions: [],
  });
  const summaryOf = (fits: ReturnType<typeof fit>[]) => ({
    allRoleFits: fits,
    bestRoles: fits.slice(0, 3),
    bestIpRoles: fits,
    bestOopRoles: [],
  });
  const canonical = profileCanonicalPlayer(
    profileRecord({
      positions: [
        { slot: 'ST', familiarity: 20 },
        { slot: 'AML', familiarity: 14 },
        { slot: 'DC', familiarity: 13 },
      ],
    }),
  );
  const current = summaryOf([fit('af', 'STC', 60)]);

  it('suggests roles 5 points or more above his best, only where he is below 14', () => {
    const natural = summaryOf([fit('cd', 'DC', 70), fit('w', 'AML', 68), fit('x', 'MC', 65)]);
    const hints = retrainingHints(canonical, current, false, () => natural);
    expect(hints.map((h) => h.slot)).toEqual(['DC', 'MC']);
    expect(hints[0]).toMatchObject({ calculatedPct: 70, currentBestPct: 60, currentBestName: 'af' });
  });

  it('stops at the first role within 5 points', () => {
    const natural = summaryOf([fit('cd', 'DC', 64.99), fit('x', 'MC', 80)]);
    expect(retrainingHints(canonical, current, false, () => natural)).toEqual([]);
  });

  it('gives none under fog or without a best role', () => {
    const natural = summaryOf([fit('cd', 'DC', 90)]);
    expect(retrainingHints(canonical, current, true, () => natural)).toEqual([]);
    expect(retrainingHints(canonical, summaryOf([]), false, () => natural)).toEqual([]);
  });
});

describe('the what-if of a position', () => {
  it("says he can't play there today where his familiarity is below 2", () => {
    const canonical = profileCanonicalPlayer(profileRecord());
    const answer = whatIf(canonical, 'DC', 'IP', null);
    expect(answer.natural?.text).toMatch(/^Centre-Back \d+\.\d%$/);
    expect(answer.real).toBeNull();
    expect(answer.familiarity).toBe(1);
    const striker = whatIf(canonical, 'ST', 'IP', null);
    expect(striker.real).toMatch(/^Advanced Forward/);
    expect(whatIf(canonical, 'GK', 'IP', null).natural).toBeNull();
  });
});

describe('the value score', () => {
  it('estimates a free agent from ability, age and headroom', () => {
    expect(freeAgentWorth(100, 100, 24)).toBe(1_500_000);
    expect(freeAgentWorth(100, 140, 20)).toBe(2_400_000);
    expect(freeAgentWorth(100, null, 30)).toBe(950_000);
    expect(freeAgentWorth(80, 80, 24)).toBe(550_000);
    expect(freeAgentWorth(1, 1, 40)).toBe(50_000);
    expect(freeAgentWorth(null, 150, 20)).toBeNull();
    expect(freeAgentWorth(0, 150, 20)).toBeNull();
  });

  it('ranks the player among peers with value and wage', () => {
    const peer = (uid: number, ca: number, value: number | null) => ({
      uid,
      ca,
      age: 25,
      value,
      wage: 1_000,
      contractExpiry: null,
    });
    const me = peer(1, 110, 1_000_000);
    // Ability by CA share: he beats one of three; the dear peer is worse value, the cheap able one better.
    const peers = [peer(2, 120, 3_000_000), peer(3, 130, 500_000), peer(4, 100, null), me];
    expect(valueScore(me, peers, new Map(), null)).toBe(50);
    expect(valueScore({ ...me, value: null }, peers, new Map(), null)).toBeNull();
    expect(valueScore(me, [me], new Map(), null)).toBe(50);
  });

  function peerTransport(attrs: Record<number, boolean>) {
    const transport = new ScriptedTransport(async (command, args) => {
      if (command === 'db_query_players')
        return [
          { uid: 1001, age: 22, ca: 140, value_native: 5_000_000, wage_native: 20_000 },
          { uid: 2, age: 25, ca: 120, value_native: 9_000_000, wage_native: 30_000 },
          { uid: 3, age: 25, ca: 150, value_native: 1_000_000, wage_native: 5_000 },
        ];
      if (command === 'db_query_player_stats_for') return [];
      if (command === 'db_query_moneyball_breakpoints') return { groups: [], ref_known: false };
      if (command === 'db_query_player_attrs')
        return ((args as Record<string, unknown>).uids as number[]).map((uid) => ({
          uid,
          attributes: attrs[uid] ? [{ attr_key: 'Pace', true_value: 10 }] : [],
        }));
      throw `Command ${command} not found`;
    });
    setTransport(transport);
    return transport;
  }

  it('asks for his positional peers and leaves out himself and peers without attributes', async () => {
    const transport = peerTransport({ 2: true, 3: false });
    const score = await computeValueScore(profileRecord(), null, {
      sex: 1,
      reach: null,
      abilityHidden: false,
      asOf: null,
    });
    const filter = (transport.calls[0]!.args as Record<string, unknown>).filter as Record<string, unknown>;
    expect(filter).toMatchObject({
      slots: ['STC'],
      limit: 200,
      sex: 1,
      sort_by: 'ca',
      sort_dir: 'desc',
      reach_threshold_x100: null,
    });
    expect((transport.calls[1]!.args as Record<string, unknown>).uids).toEqual([2, 3]);
    // Against the one peer left (dearer, less able) he is the better value.
    expect(score).toBe(100);
  });

  it('gives a free agent without a value his estimate, but not with the ability hidden', async () => {
    peerTransport({ 2: true, 3: true });
    const free = profileRecord({
      contract_type: 'Free Agent',
      value_native: null,
      wage_native: null,
      club_id: null,
    });
    expect(
      await computeValueScore(free, null, { sex: null, reach: null, abilityHidden: false, asOf: null }),
    ).not.toBeNull();
    expect(
      await computeValueScore(free, null, { sex: null, reach: null, abilityHidden: true, asOf: null }),
    ).toBeNull();
  });
});

describe('the facts tables', () => {
  it('reads unknown feet as right-footed', () => {
    expect(footText(null, null)).toBe('R');
    expect(footText(15, 14)).toBe('R/L');
    expect(footText(15, 9)).toBe('L');
  });

  it('bands morale', () => {
    expect([14, 15, 16].map((m) => moraleBand(m)?.text)).toEqual(['Very Good', 'Very Good', 'Very Good']);
    expect([18, 19].map((m) => moraleBand(m)?.text)).toEqual(['Superb', 'Superb']);
    expect(moraleBand(11)?.cls).toBe('morale-good');
    expect(moraleBand(8)?.cls).toBe('morale-mid');
    expect(moraleBand(7)?.cls).toBe('morale-bad');
    expect(moraleBand(21)).toBeNull();
    expect(moraleBand(null)).toBeNull();
  });

  it('gives windows to the known home-grown categories only, and names unnamed places as not in the save', () => {
    expect(homegrownWindowText(8)).toBeNull();
    expect(homegrownWindowText(9)).toBeNull();
    expect(homegrownWindowText(5)).toBe('3y, ages 15–21, loans excluded');
    expect(homegrownWindowText(6)).toBe('4y, ages 0–19');
    expect(homegrownPlace({ scope: 'club', entity_name: 'Club #1234' })).toBe(
      'Trained at a club not in this save',
    );
    expect(homegrownPlace({ scope: 'club', entity_name: 'Northfield' })).toBe('Trained at Northfield');
    expect(homegrownPlace({ scope: 'nation', entity_name: null })).toBe(
      'Trained in a nation not in this save',
    );
  });

  it('hides the eligibility row when every nation is ruled out, and shows five at most', () => {
    const entry = (verdict: string) => ({ verdict, reasons: [] as string[] });
    expect(shownEligibility([entry('NotEligible'), entry('NotEligible')])).toEqual([]);
    expect(shownEligibility(Array.from({ length: 7 }, () => entry('EligibleNow')))).toHaveLength(5);
    expect(eligibilityLabel({ verdict: 'EligibleNow', reasons: ['CappedForTarget'] })).toBe('Capped');
    expect(eligibilityLabel({ verdict: 'Other', reasons: [] })).toBe('Other');
  });

  it('rates a sweeper at the DC weights and a position without weights not at all', () => {
    localStorage.setItem('fmt_position_weights', JSON.stringify({ DC: { Tackling: 50, Heading: 500 } }));
    expect(positionRating('SW', { Tackling: 10, Heading: 20 })).toEqual({ position: 'DC', pct: 83.33 });
    installRoleCatalogue([]);
    expect(positionRating('MC', { Passing: 10 })).toBeNull();
    expect(positionRating('XX', {})).toBeNull();
  });
});

describe('the attributes panel', () => {
  it('chooses the goalkeeping column by the best position', () => {
    expect(attributeColumns('GK')[0].title).toBe('goalkeeping');
    expect(attributeColumns('DC')[0].title).toBe('technical');
  });

  it('sums the changes of the last 90 days up to the game date, across the turn of the year', () => {
    const day = (year: number, d: number) => year * 131072 + d * 256;
    const today = day(2026, 40);
    const changes = recentChanges(
      [
        { attr_key: 'Pace', old_value: 12, new_value: 13, date_packed: day(2026, 10) },
        { attr_key: 'Pace', old_value: 13, new_value: 15, date_packed: day(2026, 40) },
        { attr_key: 'Pace', old_value: 10, new_value: 12, date_packed: day(2025, 300) },
        { attr_key: 'Vision', old_value: 12, new_value: 11, date_packed: day(2026, 5) },
        { attr_key: 'Vision', old_value: 11, new_value: 12, date_packed: day(2026, 6) },
        { attr_key: 'Flair', old_value: 11, new_value: 9, date_packed: day(2026, 41) },
        { attr_key: 'Flair', old_value: 9, new_value: 8, date_packed: day(2025, 315) },
      ],
      today,
    );
    expect(Object.fromEntries(changes)).toEqual({ Pace: 3, Flair: -1 });
    expect(recentChanges([], null).size).toBe(0);
  });
});
