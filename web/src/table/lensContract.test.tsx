import { act } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';
import { i18n, initI18n } from '../i18n';
import type { PlayerListRow } from '../data/playerTypes';
import type { EnrichmentRecord } from '../scout/enrichment';
import type { Lens } from '../store/lens';
import { useTestRoot } from '../test/reactRoot';
import { buildRowRecord, sealedRecordsFor } from './cellRecords';
import { effectiveColumns, filterColumnsOf, pickerWithheld, sortLock } from './columnLens';
import {
  ContractError,
  LENS_SCHEMAS,
  assertFieldAllowed,
  cellModel,
  checkRecord,
  fieldClass,
  sealRecord,
  type Cell,
  type CellRecord,
} from './lensContract';
import { ValueCell, cellAccessibleName, cellText, reasonText } from './ValueCell';

beforeAll(async () => {
  await initI18n();
});

const t = i18n.t.bind(i18n);

/** A record that passes for the lens: every cell unavailable, then the given cells. */
function record(lens: Lens, cells: Record<string, unknown> = {}, meta: Record<string, unknown> = {}) {
  const dto: Record<string, unknown> = { id: 1, name: 'A', ...meta };
  for (const field of LENS_SCHEMAS[lens].cells)
    dto[field] = { state: 'unavailable', reasonCode: 'unavailable.notRead' };
  return Object.assign(dto, cells);
}

function thrown(run: () => unknown): ContractError {
  try {
    run();
  } catch (error) {
    if (error instanceof ContractError) return error;
    throw error;
  }
  throw new Error('nothing thrown');
}

describe('checking a record', () => {
  it.each([
    {
      name: 'a valid Full record',
      lens: 'full',
      dto: record('full', { ca: { state: 'exact', value: 120, tier: 1 } }),
      findings: [],
    },
    {
      name: 'a Scout record carrying CA',
      lens: 'scout',
      dto: record('scout', { ca: { state: 'exact', value: 120 } }),
      findings: ['forbidden key ca', 'withheld field present ca'],
    },
    {
      name: 'a Moneyball cell with a score',
      lens: 'moneyball',
      dto: record('moneyball', { goals: { state: 'exact', value: 3, score: 90 } }),
      findings: ['forbidden key goals.score', 'score outside Full recommendation goals'],
    },
    {
      name: 'a Full recommendation with its score and low confidence',
      lens: 'full',
      dto: record('full', { recommendation: { state: 'exact', value: 'B', score: 70, lowConf: true } }),
      findings: [],
    },
    {
      name: 'a range the wrong way round',
      lens: 'scout',
      dto: record('scout', { pace: { state: 'range', lo: 12, hi: 9, reasonCode: 'scout.range' } }),
      findings: ['bad range pace'],
    },
    {
      name: 'an unknown cell without a reason',
      lens: 'scout',
      dto: record('scout', { pace: { state: 'unknown' } }),
      findings: ['missing reasonCode pace'],
    },
    {
      name: 'a withheld value, a toned neutral field and an odd state',
      lens: 'full',
      dto: record('full', {
        gem: { state: 'withheld', reasonCode: 'full.abilityHidden', value: true },
        wage: { state: 'exact', value: 1, tier: 2 },
        apps: { state: 'maybe' },
      }),
      findings: ['value carried on withheld gem', 'tone on neutral field wage', 'invalid state apps=maybe'],
    },
    {
      name: 'unknown keys, reasons and tones, and low confidence off the recommendation',
      lens: 'full',
      dto: record('full', {
        pace: { state: 'exact', value: 12, colour: 'red', tone: 'superb', lowConf: true },
        goals: { state: 'unavailable', reasonCode: 'because' },
        pa: 7,
        extra: { state: 'exact' },
      }),
      findings: [
        'cell not an object pa',
        'unknown cell key pace.colour',
        'unknown tone pace',
        'lowConf outside an exact recommendation pace',
        'unknown reasonCode goals=because',
        'key not in full schema extra',
      ],
    },
    {
      name: 'a missing cell and a range carrying a value',
      lens: 'scout',
      dto: (() => {
        const dto = record('scout', {
          pace: { state: 'range', lo: 9, hi: 12, value: 10, reasonCode: 'scout.range' },
        });
        delete dto['wage'];
        return dto;
      })(),
      findings: ['range carries exact value pace', 'missing cell wage'],
    },
    { name: 'an array', lens: 'full', dto: [1], findings: ['dto is not an object'] },
    { name: 'null', lens: 'full', dto: null, findings: ['dto is not an object'] },
  ] as Array<{ name: string; lens: Lens; dto: unknown; findings: string[] }>)(
    '$name',
    ({ lens, dto, findings }) => {
      expect(checkRecord(dto, lens)).toEqual(findings);
    },
  );

  it('finds accessors, functions, depth and a foreign prototype', () => {
    const dto = record(
      'full',
      { apps: { state: 'exact', value: 1 } },
      { club: { a: { b: { c: { d: 1 } } } } },
    );
    Object.defineProperty(dto, 'name', { get: () => 'x', enumerable: true });
    (dto as Record<string, unknown>)['own'] = () => true;
    expect(checkRecord(dto, 'full')).toEqual([
      'accessor at name',
      'too deep at club.a.b.c.d',
      'function at own',
    ]);
    class Row {}
    expect(checkRecord(Object.assign(new Row(), record('full')), 'full')).toEqual([
      'dto is not a plain object',
    ]);
  });

  it('refuses an unknown lens', () => {
    expect(thrown(() => checkRecord({}, 'fog')).message).toBe('E_LENS: unknown lens fog');
  });
});

describe('sealing and drawing', () => {
  it('seals a frozen copy and refuses a record with findings', () => {
    const dto = record('scout', { pace: { state: 'exact', value: 14, tier: 1 } });
    const sealed = sealRecord(dto, 'scout');
    expect(sealed).not.toBe(dto);
    expect(Object.isFrozen(sealed.pace)).toBe(true);
    expect(() => {
      (sealed.pace as Cell).value = 20;
    }).toThrow(TypeError);
    const copy = { ...sealed, pace: { ...sealed.pace } } as CellRecord;
    expect(thrown(() => cellModel(copy, 'pace')).message).toBe(
      'E_UNSEALED: renderCell needs a DTO that passed seal()',
    );
    const refused = thrown(() => sealRecord(record('scout', { pace: { state: 'unknown' } }), 'scout'));
    expect(refused.name).toBe('ContractError');
    expect(refused.code).toBe('E_DTO');
    expect(refused.message).toBe('E_DTO: scout DTO rejected: missing reasonCode pace');
  });

  it('models cells: withheld with the lens’s reason, ranges, tones and their sources', () => {
    const sealed = sealRecord(
      record('scout', {
        pace: { state: 'range', lo: 9, hi: 13 },
        abilityBand: { state: 'exact', value: 'good', tier: 1 },
        recommendation: { state: 'exact', value: 'B+' },
        avgRating: { state: 'exact', value: 7.1, tone: 'outstanding' },
      }),
      'scout',
    );
    expect(cellModel(sealed, 'ca')).toEqual({
      field: 'ca',
      kind: 'int',
      state: 'withheld',
      value: null,
      tone: null,
      reason: 'scout.ability',
    });
    expect(cellModel(sealed, 'pace')).toMatchObject({ state: 'range', lo: 9, hi: 13, reason: 'scout.range' });
    expect(cellModel(sealed, 'abilityBand')).toMatchObject({ tone: 'very-good', toneSource: 'proposed' });
    expect(cellModel(sealed, 'recommendation')).toMatchObject({ tone: 'very-good', toneSource: 'proposed' });
    expect(cellModel(sealed, 'avgRating')).toMatchObject({ tone: 'outstanding', toneSource: 'desktop' });
    expect(thrown(() => cellModel(sealed, 'output')).message).toBe('E_FIELD: output is not a scout cell');
  });

  it('tells field classes and refuses operations on withheld and foreign fields', () => {
    expect(fieldClass('moneyball', 'pace')).toBe('withheld');
    expect(fieldClass('moneyball', 'verdict')).toBe('cell');
    expect(fieldClass('scout', 'club')).toBe('meta');
    expect(fieldClass('full', 'output')).toBe('absent');
    expect(thrown(() => assertFieldAllowed('sort', 'ca', 'scout')).message).toBe(
      'E_WITHHELD: sort on ca is not available in scout',
    );
    expect(thrown(() => assertFieldAllowed('sort', 'verdict', 'full')).message).toBe(
      'E_FIELD: verdict is not part of the full schema',
    );
  });

  const drawn = useTestRoot();

  it('draws a market value of 300,000,000 as "Not for sale" with the club’s refusal as its tip', () => {
    const row: PlayerListRow = { uid: 5, age: 24, value_native: 300_000_000, common_name: 'Keeper' };
    const sealed = sealedRecordsFor([row], 'moneyball').get(5)!;
    const model = cellModel(sealed, 'marketValue');
    expect(model).toMatchObject({ state: 'exact', notForSale: true, reason: 'supplied.notForSale' });
    act(() => drawn.root.render(<ValueCell model={model} label="Value" />));
    const cell = drawn.container.querySelector('.fmt-vc')!;
    expect(cell.textContent).toBe('Not for sale');
    expect(cell.getAttribute('title')).toBe('The club will not sell.');
    expect(cell.getAttribute('aria-label')).toBe('Value: Not for sale');
    expect(cell.getAttribute('data-state')).toBe('exact');
    expect(cell.hasAttribute('data-band')).toBe(false);
  });

  it('words the other states and the low-confidence note', () => {
    const sealed = sealRecord(
      record('full', {
        recommendation: { state: 'exact', value: 'C', score: 31, lowConf: true },
        topRoleFit: { state: 'exact', value: 71.456 },
        wonderkid: { state: 'exact', value: false },
      }),
      'full',
    );
    const rec = cellModel(sealed, 'recommendation');
    expect(cellAccessibleName(t, 'Rec', rec)).toBe(
      'Rec: C. Low confidence: attributes only or a thin sample',
    );
    expect(cellText(t, cellModel(sealed, 'topRoleFit'))).toBe('71.46%');
    expect(cellText(t, cellModel(sealed, 'wonderkid'))).toBe('No');
    expect(cellAccessibleName(t, 'Goals', cellModel(sealed, 'goals'))).toBe(
      'Goals: not available. Not read from the game.',
    );
    const scout = sealRecord(
      record('scout', { pace: { state: 'range', lo: 9, hi: 13, reasonCode: 'scout.range' } }),
      'scout',
    );
    expect(cellAccessibleName(t, 'Pace', cellModel(scout, 'pace'))).toBe(
      'Pace: between 9 and 13. Your scouts know this only as a range.',
    );
    expect(cellText(t, cellModel(scout, 'ca'))).toBe('—');
  });
});

describe('row records', () => {
  const enrichment = (
    pct: number,
    pace = 15,
    knowledge: EnrichmentRecord['knowledge'] = {},
  ): EnrichmentRecord => ({
    attrs: { Pace: pace },
    knowledge,
    canonical: null,
    summary: {
      bestRoles: [],
      bestIpRoles: [{ roleId: 'r', slot: 'ST', pct, name: 'Poacher' }],
      bestOopRoles: [],
      allRoleFits: [],
    },
  });
  const prospect: PlayerListRow = {
    uid: 7,
    age: 19,
    ca: 120,
    pa: 165,
    value_native: 4_000_000,
    wage_native: 5_000,
    rec_score: 62,
    rec_low_conf: true,
    avg_rating: 7.2,
    minutes: 1600,
    reputation_world: 6_500,
    knowledge_level: 3,
    common_name: 'Kid',
  };

  it('builds every lens’s record so that it seals', () => {
    for (const lens of ['full', 'scout', 'moneyball'] as const) {
      for (const hideAbility of [false, true]) {
        const built = buildRowRecord(prospect, lens, { hideAbility, enrichment: enrichment(72.5) });
        expect(checkRecord(built, lens)).toEqual([]);
        expect(Object.keys(built).slice(6)).toEqual(LENS_SCHEMAS[lens].cells);
      }
    }
  });

  it('holds back ability in Full when the user hides it', () => {
    const built = buildRowRecord(prospect, 'full', { hideAbility: true });
    expect(built.ca).toEqual({ state: 'withheld', reasonCode: 'full.abilityHidden' });
    expect(built.abilityBand).toEqual({ state: 'withheld', reasonCode: 'full.abilityHidden' });
    expect(built.gem).toEqual({ state: 'withheld', reasonCode: 'full.abilityHidden' });
    // With ability hidden the prospect tags judge as Scout does: by reputation.
    expect(built.wonderkid).toEqual({ state: 'exact', value: true });
    expect(
      buildRowRecord({ ...prospect, is_ours: true }, 'full', { hideAbility: true }).abilityBand,
    ).toMatchObject({
      state: 'exact',
      value: 'good',
    });
  });

  it('shows Scout the fogged figures of a player it does not know', () => {
    const built = buildRowRecord(prospect, 'scout', {
      enrichment: { ...enrichment(72.5), knowledge: { Pace: { lo: 13, hi: 17 } } },
    });
    expect(built.abilityBand).toEqual({ state: 'withheld', reasonCode: 'scout.bandOwnOnly' });
    expect(built.gem).toEqual({ state: 'withheld', reasonCode: 'scout.notKnownExactly' });
    expect(built.pace).toEqual({ state: 'range', lo: 13, hi: 17, reasonCode: 'scout.range' });
    // A fogged recommendation sorts by its grade's threshold, and carries no score.
    expect(built.recommendation).toEqual({ state: 'exact', value: 'B', sortKey: 60, lowConf: true });
    const unknownPace = buildRowRecord(prospect, 'scout', {
      enrichment: enrichment(50, 12, { Pace: 'unknown' }),
    });
    expect(unknownPace.pace).toEqual({ state: 'unknown', reasonCode: 'unknown.notScouted' });
  });

  it('gives Moneyball its figures and explains the missing ones', () => {
    const built = buildRowRecord(prospect, 'moneyball', { grade: 'B+' });
    expect(built.output).toMatchObject({ state: 'exact' });
    expect(built.verdict).toMatchObject({ state: 'exact', value: 'fair', sortKey: 200_049 });
    expect(built.performanceGrade).toEqual({ state: 'exact', value: 'B+', sortKey: 9 });
    const unrated = buildRowRecord({ uid: 1, age: 30 }, 'moneyball');
    expect(unrated).toMatchObject({
      output: { reasonCode: 'unavailable.noRatedApps' },
      efficiency: { reasonCode: 'unavailable.noRatedApps' },
      verdict: { reasonCode: 'unavailable.minutes' },
      performanceGrade: { reasonCode: 'unavailable.noGrade' },
      marketValue: { reasonCode: 'unavailable.noValue' },
      wage: { reasonCode: 'unavailable.noWage' },
      contractExpiry: { reasonCode: 'unavailable.noWage' },
      avgRating: { reasonCode: 'unavailable.noRatedApps' },
    });
    const unsellable = buildRowRecord(
      { uid: 1, age: 30, avg_rating: 7, value_native: 300_000_000 },
      'moneyball',
    );
    expect(unsellable.efficiency).toEqual({ state: 'unavailable', reasonCode: 'supplied.notForSale' });
  });

  it('leaves a row whose record breaks the contract out of the sealed map', () => {
    const enriched = new Map<number, unknown>([
      [7, enrichment(50, 14, { Pace: { lo: 12, hi: 16 } })],
      // A scouted range the wrong way round cannot be sealed.
      [8, enrichment(50, 14, { Pace: { lo: 16, hi: 12 } })],
    ]);
    const sealed = sealedRecordsFor([prospect, { ...prospect, uid: 8 }], 'scout', { enriched });
    expect([...sealed.keys()]).toEqual([7]);
    expect(cellModel(sealed.get(7)!, 'pace')).toMatchObject({ state: 'range', lo: 12, hi: 16 });
  });
});

describe('columns and the lens', () => {
  it.each([
    { column: 'ca', lens: 'scout', key: 'ca', lock: 'scout.ability' },
    { column: 'role', lens: 'moneyball', key: null, lock: 'mb.fit' },
    { column: 'a:Finishing', lens: 'moneyball', key: 'attr', lock: 'mb.attr' },
    { column: 'a:Pace', lens: 'moneyball', key: 'attr', lock: 'mb.attr' },
    { column: 'club', lens: 'moneyball', key: 'club', lock: 'lens' },
    { column: 'nat', lens: 'moneyball', key: 'pos', lock: null },
    { column: 'verdict', lens: 'full', key: null, lock: 'lens' },
    { column: 'role', lens: 'full', key: null, lock: null },
  ] as const)('sorting $column in $lens: $lock', ({ column, lens, key, lock }) => {
    expect(sortLock(column, lens, key)).toBe(lock);
  });

  it('words a refused sort', () => {
    expect(reasonText(t, 'mb.fit')).toBe(
      'Role suitability is calculated from attributes, which Moneyball does not read. Switch to Full or Scout.',
    );
    expect(t('table.sortLocked', { mode: 'Moneyball' })).toBe('Not sortable in Moneyball.');
    expect(reasonText(t, 'unavailable.noValue')).toBe('FM holds no market value for this player.');
  });

  it('lists the withheld columns for the picker', () => {
    expect(pickerWithheld('full', false)).toEqual([]);
    expect(pickerWithheld('full', true).map((e) => e.reason)).toEqual([
      'full.abilityHidden',
      'full.abilityHidden',
    ]);
    expect(pickerWithheld('moneyball', false).map((e) => [t(e.labelKey), e.reason])).toEqual([
      ['Ability (CA)', 'mb.ability'],
      ['Potential (PA)', 'mb.ability'],
      ['Rec', 'mb.rec'],
      ['Top role', 'mb.fit'],
      ['Attributes', 'mb.attr'],
    ]);
  });

  it('adds role attributes and filter columns and drops ability outside Full', () => {
    expect(
      effectiveColumns({
        visible: ['player', 'ca', 'a:Pace', 'value'],
        roleAttributes: ['Pace', 'Finishing', 'Composure'],
        roleExcluded: ['a:Composure'],
        lens: 'scout',
        hideAbility: false,
        filterColumns: filterColumnsOf({ release_clause_max: 10 }),
      }),
    ).toEqual({
      effective: ['player', 'a:Pace', 'value', 'a:Finishing', 'clause'],
      roleDomain: ['a:Finishing', 'a:Composure'],
      addedRole: ['a:Finishing'],
      forcedHidden: ['ca'],
      addedFilter: ['clause'],
    });
    expect(effectiveColumns({ visible: ['ca', 'pa'], lens: 'full', hideAbility: false }).effective).toEqual([
      'ca',
      'pa',
    ]);
    expect(filterColumnsOf({ has_release_clause: false })).toEqual([]);
  });
});
