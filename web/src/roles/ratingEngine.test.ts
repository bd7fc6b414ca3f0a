import { afterEach, describe, expect, it } from 'vitest';
import { evaluatePlayer, summaryFor, uninstallRatingEngineForTests } from '../data/engineGlue';
import { attributeLabel } from '../data/attributeLabels';
import { installScoutRatingEngine } from '../scout';
import { SCORED_KEYS } from './catalogueData';
import type { RoleSummary } from './roleModel';

afterEach(() => uninstallRatingEngineForTests());

describe('the installed rating engine', () => {
  it('gives the glue real summaries, style fits and the attribute names', () => {
    installScoutRatingEngine();
    const attributes = SCORED_KEYS.map((attr_key) => ({ attr_key, true_value: 12 }));
    const player = evaluatePlayer(
      { uid: 5, age: 22, ca: 120, pa: 150, is_ours: false, knowledge_level: 1 },
      {
        attributes: [...attributes, { attr_key: 'Finishing', true_value: 18 }],
        positions: [
          { slot: 'ST', familiarity: 20 },
          { slot: 'AML', familiarity: 9 },
        ],
      },
    );
    const summary = summaryFor(player, false) as RoleSummary;
    expect(summary.allRoleFits.length).toBeGreaterThan(10);
    expect(summary.bestRoles[0]!.pct).toBeGreaterThan(50);
    expect(summary.bestIpPosition).toBe('STC');
    expect(summary.styleFits).toHaveLength(10);
    const fogged = summaryFor(player, true) as RoleSummary;
    expect(fogged.allRoleFits.every((fit) => fit.contributions.length === 0)).toBe(true);
    expect(fogged.styleFits).toEqual([]);
    expect(attributeLabel('FreeKicks')).toBe('Free Kick Taking');
    expect(attributeLabel('OffTheBall')).toBe('Off the Ball');
  });
});
