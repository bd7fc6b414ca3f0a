import { afterEach, describe, expect, it } from 'vitest';
import { catalogueRole } from './catalogue';
import {
  WEIGHT_KEYS,
  exportWeights,
  importWeights,
  positionWeights,
  readWeights,
  resetAllWeights,
  resetWeights,
  roleAttributeWeights,
  setWeight,
} from './weightStore';

afterEach(() => localStorage.clear());

describe('the weight store', () => {
  it('drops stored entries that are not objects and weights that are not finite numbers', () => {
    localStorage.setItem(
      'fmt_role_weights',
      JSON.stringify({ Poacher: { Finishing: 70.4, Pace: 'fast', Heading: null }, Winger: 5, Libero: [1] }),
    );
    expect(readWeights('roles')).toEqual({ Poacher: { Finishing: 70 } });
    localStorage.setItem('fmt_role_weights', '{not json');
    expect(readWeights('roles')).toEqual({});
  });

  it('rounds and clamps on every write, starting an override from the role as it counts now', () => {
    setWeight('roles', 'Poacher', 'Pace', 240.6);
    const weights = roleAttributeWeights(catalogueRole('Poacher'));
    expect(weights.Pace).toBe(100);
    expect(weights.Finishing).toBe(60);
    expect(weights.Technique).toBe(20);
    setWeight('roles', 'Poacher', 'Pace', -33.5);
    expect(readWeights('roles').Poacher!.Pace).toBe(-33);
    setWeight('roles', 'Poacher', 'Pace', Number.NaN);
    expect(readWeights('roles').Poacher!.Pace).toBe(-33);
  });

  it('resets one role or all of them to the defaults', () => {
    setWeight('roles', 'Poacher', 'Pace', 50);
    setWeight('roles', 'Winger', 'Pace', 50);
    resetWeights('roles', 'Poacher');
    expect(Object.keys(readWeights('roles'))).toEqual(['Winger']);
    resetAllWeights('roles');
    expect(localStorage.getItem('fmt_role_weights')).toBeNull();
  });

  it('keeps the position weights apart from the role weights', () => {
    setWeight('positions', 'DC', 'Tackling', 90);
    expect(positionWeights('DC').Tackling).toBe(90);
    expect(readWeights('roles')).toEqual({});
    expect(positionWeights('STC').Finishing).toBe(60);
  });
});

describe('export and import', () => {
  it('exports every role with each weighted key and reads it back unchanged', () => {
    setWeight('roles', 'Poacher', 'Professionalism', 40);
    const text = exportWeights('roles');
    expect(text).toContain('\n  "v": 1,\n  "scale": "-100..100",');
    const exported = JSON.parse(text) as { weights: Record<string, Record<string, number>> };
    expect(Object.keys(exported.weights)).toHaveLength(79);
    expect(Object.keys(exported.weights.Poacher!)).toEqual(WEIGHT_KEYS);
    expect(exported.weights.Poacher!.Professionalism).toBe(40);
    expect(exported.weights.Goalkeeper!.Handling).toBe(60);
    resetAllWeights('roles');
    expect(importWeights('roles', text)).toEqual({ ok: true, count: 79 });
    expect(roleAttributeWeights(catalogueRole('Poacher')).Professionalism).toBe(40);
    expect(exportWeights('roles')).toBe(text);
  });

  it('marks a position export with its kind and takes back only the known positions', () => {
    const exported = JSON.parse(exportWeights('positions')) as Record<string, unknown>;
    expect(Object.keys(exported)).toEqual(['v', 'kind', 'scale', 'weights']);
    expect(exported.kind).toBe('positions');
    expect(importWeights('positions', JSON.stringify({ DC: { Tackling: 5 }, XX: { Tackling: 5 } }))).toEqual({
      ok: true,
      count: 1,
    });
    expect(readWeights('positions')).toEqual({ DC: { Tackling: 5 } });
  });

  it('takes a bare map, only known roles and keys with numbers, and replaces every override', () => {
    setWeight('roles', 'Winger', 'Pace', 10);
    const result = importWeights(
      'roles',
      JSON.stringify({ Poacher: { Finishing: 150.2, Nonsense: 5, Pace: '9' }, Sweeper: { Pace: 1 } }),
    );
    expect(result).toEqual({ ok: true, count: 1 });
    expect(readWeights('roles')).toEqual({ Poacher: { Finishing: 100 } });
  });

  it.each([
    ['{oops', 'invalidJson'],
    ['[1, 2]', 'notAnObject'],
    ['"text"', 'notAnObject'],
    ['{"weights": 3}', 'notAnObject'],
    ['{"Sweeper": {"Pace": 1}}', 'noRoles'],
    ['{}', 'noRoles'],
  ])('refuses %s as %s and leaves the stored weights as they were', (text, failure) => {
    setWeight('roles', 'Winger', 'Pace', 10);
    const before = localStorage.getItem('fmt_role_weights');
    expect(importWeights('roles', text)).toEqual({ ok: false, failure });
    expect(localStorage.getItem('fmt_role_weights')).toBe(before);
  });
});
