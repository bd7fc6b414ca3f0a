import { describe, expect, it } from 'vitest';
import {
  candidateFilter,
  reachVerdict,
  shownCandidates,
  type ReachCandidate,
  type ReachContext,
  type UpgradeSettings,
} from './backroom';

const CLUB: ReachContext = { clubRep: 4000, leagueRep: 5000, leagueTier: 3, leagueNationId: 7 };

describe('The reach verdict', () => {
  it.each<[string, ReachCandidate, ReachContext, string | null]>([
    ['employer 5000 against 4000', { employer_reputation: 5000 }, CLUB, 'likely'],
    ['employer 5500 against 4000', { employer_reputation: 5500 }, CLUB, 'stretch'],
    ['employer 6100 against 4000', { employer_reputation: 6100 }, CLUB, 'unlikely'],
    ['employer 8200 above the ceiling', { employer_reputation: 8200 }, { ...CLUB, clubRep: 7000 }, 'stretch'],
    ['employer 9000 at a club of 9000', { employer_reputation: 9000 }, { ...CLUB, clubRep: 9000 }, 'likely'],
    [
      'a top-tier employer of the same nation against tier 3',
      { employer_reputation: 100, employer_league_tier: 1, employer_league_nation_id: 7 },
      CLUB,
      'unlikely',
    ],
    [
      'a tier-2 employer of the same nation against tier 3',
      { employer_reputation: 100, employer_league_tier: 2, employer_league_nation_id: 7 },
      CLUB,
      'likely',
    ],
    [
      'a top-tier employer of another nation',
      { employer_reputation: 100, employer_league_tier: 1, employer_league_nation_id: 8 },
      CLUB,
      'likely',
    ],
    [
      'a league far above the club’s, tiers unknown',
      { employer_reputation: 100, employer_league_reputation: 6100 },
      CLUB,
      'unlikely',
    ],
    ['own reputation at the club’s', { reputation: 4000 }, CLUB, 'likely'],
    ['own reputation 6000', { reputation: 6000 }, CLUB, 'stretch'],
    ['own reputation 6001', { reputation: 6001 }, CLUB, 'unlikely'],
    ['no reputation at all', {}, CLUB, null],
    ['no managed club', { employer_reputation: 100 }, { ...CLUB, clubRep: null }, null],
    ['a managed club of reputation 0', { employer_reputation: 100 }, { ...CLUB, clubRep: 0 }, null],
  ])('judges %s', (_, candidate, context, verdict) => {
    expect(reachVerdict(candidate, context)).toBe(verdict);
  });
});

const SETTINGS: UpgradeSettings = { realistic: true, coachesOnly: false, prefersRole: false, floor: null };

describe('The backroom candidate search', () => {
  it('asks for one more than the rounded best fit, whole numbers only', () => {
    expect(candidateFilter('scout', false, 61.5, SETTINGS, null).fit_min).toBe(63);
    expect(candidateFilter('scout', false, 61.49, SETTINGS, null).fit_min).toBe(62);
    expect(candidateFilter('scout', false, 100, SETTINGS, null).fit_min).toBe(101);
    expect(candidateFilter('scout', false, null, SETTINGS, null).fit_min).toBe(0);
  });

  it('adds the reach, coaching, preferred-job and floor conditions as set', () => {
    const filter = candidateFilter(
      'goalkeeping',
      true,
      50,
      { realistic: true, coachesOnly: true, prefersRole: true, floor: { key: 'adaptability', value: 12 } },
      4000,
    );
    expect(filter).toMatchObject({
      role: 'goalkeeping',
      fit_min: 51,
      hireable_only: true,
      limit: 120,
      offset: 0,
      reach_managed_club_rep: 4000,
      hide_managers: true,
      job_in: [2, 22, 26, 34],
      preferred_job_ordinal: 5,
      preferred_job_min: 10,
      attr_minimums: [['adaptability', 12]],
    });
  });

  it('leaves out the reach without a managed club and the coaches outside coaching', () => {
    const filter = candidateFilter('scout', false, 50, { ...SETTINGS, coachesOnly: true }, null);
    expect(filter).not.toHaveProperty('reach_managed_club_rep');
    expect(filter).not.toHaveProperty('hide_managers');
    expect(filter).not.toHaveProperty('job_in');
  });

  it('shows signable people of other clubs within reach, eight at most', () => {
    const rows = [
      { uid: 1, hireable: true, club_id: 9, employer_reputation: 100 },
      { uid: 2, hireable: false, club_id: 3, employer_reputation: 100 },
      { uid: 3, hireable: true, club_id: 5, employer_reputation: 100 },
      { uid: 4, hireable: true, club_id: 3, employer_reputation: 5500 },
      ...Array.from({ length: 10 }, (_, i) => ({ uid: 10 + i, hireable: true, club_id: null })),
    ];
    const shown = shownCandidates(rows, 9, true, CLUB);
    expect(shown.map((row) => row.uid)).toEqual([3, 10, 11, 12, 13, 14, 15, 16]);
    expect(shownCandidates(rows, 9, false, CLUB).map((row) => row.uid)).toContain(4);
  });
});
