import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { installRoleCatalogue } from '../roles';
import { useTestRoot } from '../test/reactRoot';
import { PersonaPanel } from './PersonaPanel';
import { deriveProfileModel, parseHiddenValues, type PlayerProfile } from './profileModel';
import { OUTFIELD_AXES, profileRadar, radarAxes } from './radar';
import { RadarChart } from './Radar';
import { profileRecord, TEST_ROLES } from './profileView.fixtures';

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  installRoleCatalogue(TEST_ROLES);
});

const attrs = (values: Record<string, number>): PlayerProfile['attributes'] =>
  Object.entries(values).map(([attr_key, true_value]) => ({ attr_key, true_value }));

describe('the fingerprint radar', () => {
  it('averages each axis, an attribute he lacks counting as 1', () => {
    const axes = radarAxes({ Finishing: 18, LongShots: 14, OffTheBall: 16, Composure: 12, Pace: 17 }, false);
    expect(axes.map((p) => p.axis)).toEqual([
      'Finishing',
      'Creativity',
      'Dribbling',
      'Tackling',
      'Aerial',
      'Pace',
      'Stamina',
      'Decisions',
    ]);
    expect(axes[0]).toMatchObject({ value: 15, keys: ['Finishing', 'LongShots', 'OffTheBall', 'Composure'] });
    // Pace and a missing Acceleration: (17 + 1) / 2
    expect(axes[5]!.value).toBe(9);
    expect(axes[1]!.value).toBe(1);
    // Decisions: (1 + 12 + 1 + 1) / 4 = 3.75
    expect(axes[7]!.value).toBe(4);
  });

  it('reads a player familiar enough in goal as a goalkeeper, whatever else he plays', () => {
    const keeper = profileRecord({
      positions: [
        { slot: 'GK', familiarity: 10 },
        { slot: 'ST', familiarity: 20 },
        { slot: 'DC', familiarity: 20 },
      ],
      attributes: attrs({ Reflexes: 16, Agility: 13, Handling: 12 }),
    });
    const model = deriveProfileModel(keeper, 'full', new Set());
    expect(model.goalkeeper).toBe(true);
    expect(model.radarData.map((p) => p.axis)[0]).toBe('Reflexes');
    expect(model.radarData[0]!.value).toBe(15);
    // Handling and a missing TendencyToPunch: 6.5 rounds to 7
    expect(model.radarData[1]!.value).toBe(7);
    const outfield = deriveProfileModel(
      profileRecord({ positions: [{ slot: 'GK', familiarity: 9 }] }),
      'full',
      new Set(),
    );
    expect(outfield.goalkeeper).toBe(false);
    expect(outfield.radarData[0]!.axis).toBe('Finishing');
    expect(outfield.radarBand).toBeNull();
  });

  it('draws the band the scouts allow under the fog, middles for the polygon', () => {
    const { data, band } = profileRadar(
      attrs({ Pace: 15, Acceleration: 9, Finishing: 16, LongShots: 10, OffTheBall: 12, Composure: 14 }),
      { Pace: 'unknown', Acceleration: 'unknown', Finishing: { lo: 13, hi: 18 }, LongShots: 'exact' },
      false,
      true,
    );
    expect(band).not.toBeNull();
    // Pace's attributes are all unknown: the band spans the whole scale, the middle counts 1.
    expect(band!.lo[5]!.value).toBe(1);
    expect(band!.hi[5]!.value).toBe(20);
    expect(data[5]!.value).toBe(1);
    // Finishing: ranges give lo 13 and hi 18, the middle round(15.5) = 16; the rest are exact.
    expect(band!.lo[0]!.value).toBe(Math.round((13 + 10 + 12 + 14) / 4));
    expect(band!.hi[0]!.value).toBe(Math.round((18 + 10 + 12 + 14) / 4));
    expect(data[0]!.value).toBe(Math.round((16 + 10 + 12 + 14) / 4));
  });

  it('bands an unscouted player from 1 to 20 in Scout, and not at all once revealed', () => {
    const everything = OUTFIELD_AXES.flatMap(([, keys]) => keys);
    const unscouted = profileRecord({
      knowledge_level: 0,
      scout_percentile: 0,
      positions: [],
      attributes: attrs(Object.fromEntries(everything.map((key) => [key, 10]))),
    });
    const model = deriveProfileModel(unscouted, 'scout', new Set());
    expect(model.fogApplies).toBe(true);
    let banded = 0;
    for (const [index, point] of model.radarData.entries()) {
      const allUnknown = point.keys.every((key) => (model.fog[key] ?? 'exact') === 'unknown');
      if (!allUnknown) continue;
      banded++;
      expect(model.radarBand!.lo[index]!.value).toBe(1);
      expect(model.radarBand!.hi[index]!.value).toBe(20);
    }
    expect(banded).toBeGreaterThan(0);
    expect(deriveProfileModel(unscouted, 'scout', new Set([unscouted.uid])).radarBand).toBeNull();
  });
});

describe('the radar drawing', () => {
  const test = useTestRoot();
  const points = radarAxes(
    { Finishing: 20, LongShots: 20, OffTheBall: 20, Composure: 20, Pace: 20, Acceleration: 20 },
    false,
  );

  it('prints values in single mode, fills the band between its edges in band mode, colours each series', () => {
    act(() => test.root.render(<RadarChart data={points} size={200} highlightKeys={['Pace']} />));
    const svg = test.container.querySelector('svg')!;
    expect(svg.getAttribute('aria-label')).toBe('Attribute radar');
    expect(svg.querySelectorAll('.radar-grid')).toHaveLength(4);
    expect(svg.querySelectorAll('.radar-grid.outer')).toHaveLength(1);
    expect(svg.querySelectorAll('.radar-value')).toHaveLength(8);
    expect(svg.querySelector('.radar-label.hot')!.textContent).toBe('Pace');
    expect(svg.querySelector('.radar-dot.hot')!.getAttribute('r')).toBe('4.5');
    // The first axis points straight up: value 20 sits on the outer ring, 0.36 × 200 above the centre.
    expect(svg.querySelector('.radar-poly')!.getAttribute('points')!.split(' ')[0]).toBe('100.00,28.00');

    act(() => test.root.render(<RadarChart data={points} band={{ lo: points, hi: points }} />));
    expect(test.container.querySelector('.radar-band')!.getAttribute('fill-rule')).toBe('evenodd');
    expect(test.container.querySelectorAll('.radar-band-edge')).toHaveLength(2);
    expect(test.container.querySelectorAll('.radar-value')).toHaveLength(0);

    act(() =>
      test.root.render(
        <RadarChart
          data={[]}
          series={[
            { data: points, color: '#f00' },
            { data: points, color: '#0f0' },
          ]}
        />,
      ),
    );
    const polygons = test.container.querySelectorAll('.radar-series polygon');
    expect([...polygons].map((p) => p.getAttribute('stroke'))).toEqual(['#f00', '#0f0']);
    expect(test.container.querySelectorAll('.radar-value')).toHaveLength(0);

    act(() => test.root.render(<RadarChart data={[]} />));
    expect(test.container.querySelector('svg')).toBeNull();
  });
});

describe('the personality panel', () => {
  const test = useTestRoot();
  const hidden = parseHiddenValues(JSON.stringify({ professionalism: 21.4, Ambition: 0.2, Loyalty: 'x' }));

  it('reads "professionalism" 21.4 as Professionalism 20', () => {
    expect(hidden).toEqual({ Professionalism: 20, Ambition: 1 });
  });

  it('shows the hidden values in Full only; the label and traits always', () => {
    act(() =>
      test.root.render(
        <PersonaPanel
          personality="Model Citizen"
          traits={['Dives Into Tackles']}
          hidden={hidden}
          lens="full"
        />,
      ),
    );
    const rows = [...test.container.querySelectorAll('.hidden-row')];
    expect(rows.map((row) => row.getAttribute('data-hidden'))).toEqual(['Professionalism', 'Ambition']);
    expect(rows[0]!.getAttribute('title')).toBe(
      'Hidden attribute — revealed by FM Tessary; not shown in-game',
    );
    expect(test.container.querySelector('.trait.pos')!.textContent).toBe('Dives Into Tackles');
    for (const lens of ['scout', 'moneyball'] as const) {
      act(() =>
        test.root.render(
          <PersonaPanel personality="Model Citizen" traits={[]} hidden={hidden} lens={lens} />,
        ),
      );
      expect(test.container.querySelectorAll('.hidden-row')).toHaveLength(0);
      expect(test.container.textContent).toContain('Model Citizen');
      expect(test.container.textContent).toContain('No player traits recorded.');
    }
  });
});
