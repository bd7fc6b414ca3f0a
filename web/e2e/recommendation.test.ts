import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { ROLE_RECORDS } from '../src/roles/catalogueData';
import { callCommand } from './backend';
import { fullLensSession, rowSelector } from './playerView';
import { readSave } from './storedSave';

// The recommendation pass scores a stored save with the page's Moneyball engine: three strikers of the reference
// league with a season each, every other player without one, and the scores stored are those of the formulas.

const session = fullLensSession(3000);

function sql(file: string, text: string): string[][] {
  const out = execFileSync('sqlite3', ['-cmd', '.timeout 10000', '-separator', '|', file, text], {
    encoding: 'utf8',
  });
  return out
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => line.split('|'));
}

// Only the poacher weighs anything in possession, so a striker's best in-possession role is the poacher and his
// season is graded as one.
const USER_WEIGHTS = Object.fromEntries(
  ROLE_RECORDS.filter((role) => role.phase === 'IP').map((role) => [
    role.id,
    role.id === 'Poacher' ? { Finishing: 100 } : {},
  ]),
);

// 1,800 minutes each. Per 90: npxg 0.3 / 0.5 / 0.7, shots 1.5 / 2 / 2.5, goals 0.25 / 0.6 / 0.4; on target
// 1/3, 1/2, 0.3; xG per shot 0.2, 0.25, 0.28; conversion 1/6, 0.3, 0.16. Among three, the breakpoints put the
// lowest at the 0th percentile, the middle at the 34th and the highest at the 67th.
const SEASONS = [
  { npxg: 6, xg: 6, shots: 30, sot: 10, goals: 5 },
  { npxg: 10, xg: 10, shots: 40, sot: 20, goals: 12 },
  { npxg: 14, xg: 14, shots: 50, sot: 15, goals: 8 },
];
// Poacher weights: npxg 10, shots 6, on target 5, xG per shot 6, goals 5, conversion 4 (36); the aerial rate
// lacks attempts and offsides were not recorded.
const EXPECTED_S = [
  (10 * 0 + 6 * 0 + 5 * 34 + 6 * 0 + 5 * 0 + 4 * 34) / 36,
  (10 * 34 + 6 * 34 + 5 * 67 + 6 * 34 + 5 * 67 + 4 * 67) / 36,
  (10 * 67 + 6 * 67 + 5 * 0 + 6 * 67 + 5 * 34 + 4 * 0) / 36,
].map((s) => Math.round(s * 10) / 10);

const round1 = (value: number) => Math.round(value * 10) / 10;

describe('the recommendation pass', () => {
  it('stores the recommendation scores of the formulas for a save with a reference league', async () => {
    await session.game.stop();
    const file = readSave(session.backend.dataDir);
    // Three strikers of one league with a reputation, of one sex: the managed club's league, whose reputation
    // the pass scores against (the page takes the reference league's only for a save without a club).
    const [league] = sql(
      file,
      `SELECT p.native_competition_id FROM player p JOIN player_managed m ON m.uid = p.uid
         JOIN league l ON l.id = p.native_competition_id
        WHERE m.best_position_short LIKE 'ST%' AND l.reputation > 0 AND p.in_save = 1
          AND p.native_competition_id = (
            SELECT native_competition_id FROM player
             WHERE native_club_id = (SELECT managed_club_id FROM save_meta ORDER BY last_read_at DESC, rowid DESC LIMIT 1)
               AND native_competition_id IS NOT NULL
             GROUP BY native_competition_id ORDER BY count(*) DESC LIMIT 1)
        GROUP BY p.native_competition_id, p.sex HAVING count(*) >= 3 LIMIT 1`,
    );
    expect(league).toBeDefined();
    const leagueId = Number(league![0]);
    const strikers = sql(
      file,
      `SELECT p.uid FROM player p JOIN player_managed m ON m.uid = p.uid
        WHERE m.best_position_short LIKE 'ST%' AND p.native_competition_id = ${leagueId} AND p.in_save = 1
        ORDER BY p.uid LIMIT 3`,
    ).map((row) => Number(row[0]));
    expect(strikers).toHaveLength(3);
    const inserts = strikers
      .map((uid, i) => {
        const s = SEASONS[i]!;
        return `INSERT INTO player_stats (uid, apps, minutes, npxg, xg, shots, shots_on_target, goals)
                VALUES (${uid}, 20, 1800, ${s.npxg}, ${s.xg}, ${s.shots}, ${s.sot}, ${s.goals});`;
      })
      .join('\n');
    const topColumns = sql(file, "SELECT name FROM pragma_table_info('player')")
      .map((row) => row[0]!)
      .filter((name) => name.startsWith('top_'));
    sql(
      file,
      `BEGIN; DELETE FROM player_stats; ${inserts}
       UPDATE player SET ${topColumns.map((c) => `${c} = NULL`).join(', ')}, rec_score = NULL, rec_low_conf = NULL;
       COMMIT;`,
    );
    await callCommand(session.backend, 'db_set_reference_league', { leagueId });
    await session.page.evaluate((weights) => {
      window.localStorage.setItem('fmt_role_weights', JSON.stringify(weights));
      // The pass after the read left its mark with the same reference league: the one below is this pass's.
      for (const key of Object.keys(window.localStorage))
        if (key.startsWith('fmt_recpass.')) window.localStorage.removeItem(key);
    }, USER_WEIGHTS);

    await session.page.reload();
    await session.page.waitForSelector('.lens-choice h1', { timeout: 60_000 });
    await session.page
      .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
      .first()
      .click();
    await session.page.waitForSelector(rowSelector, { timeout: 30_000 });

    // The pass marks the save with the reference league it scored against once it has stored every page.
    const reference = Number(sql(file, `SELECT reputation FROM league WHERE id = ${leagueId}`)[0]![0]);
    const marker = () =>
      session.page.evaluate(() => {
        const key = Object.keys(window.localStorage).find((k) => k.startsWith('fmt_recpass.'));
        return key ? (JSON.parse(window.localStorage.getItem(key)!) as { refRep: number | null }) : null;
      });
    await expect
      .poll(async () => (await marker())?.refRep, { timeout: 120_000, interval: 500 })
      .toBe(reference);

    const rows = sql(
      file,
      `SELECT uid, top_ip_attr_pct, top_ip_role, rec_score, rec_low_conf FROM player
        WHERE uid IN (${strikers.join(', ')}) ORDER BY uid`,
    );
    rows.forEach(([uid, attrA, role, score, lowConf], i) => {
      expect(Number(uid)).toBe(strikers[i]);
      expect(role).toBe('Poacher');
      // More than 1,500 minutes: the attribute fit counts 0.4, the league-adjusted production 0.6.
      expect(Number(score)).toBeCloseTo(round1(0.4 * Number(attrA) + 0.6 * EXPECTED_S[i]!), 6);
      expect(lowConf).toBe('0');
    });

    // Without a season the attribute fit alone, at low confidence; without a fit no score.
    const others = sql(
      file,
      `SELECT top_ip_attr_pct, rec_score, rec_low_conf FROM player
        WHERE uid NOT IN (${strikers.join(', ')}) AND top_ip_attr_pct IS NOT NULL LIMIT 50`,
    );
    expect(others.length).toBeGreaterThan(0);
    for (const [attrA, score, lowConf] of others) {
      expect(Number(score)).toBeCloseTo(round1(Math.min(100, Math.max(0, Number(attrA)))), 6);
      expect(lowConf).toBe('1');
    }
    expect(
      sql(file, 'SELECT count(*) FROM player WHERE top_ip_attr_pct IS NULL AND rec_score IS NOT NULL'),
    ).toEqual([['0']]);

    expect(session.pageErrors).toEqual([]);
  }, 240_000);
});
