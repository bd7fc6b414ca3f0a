import { fakeGrading } from './grading.fixtures';
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { installRoleCatalogue, type MoneyballGrading } from '../roles';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport } from '../test/scriptedTransport';
import {
  ABILITY_HIDDEN_TEXT,
  defaultFileName,
  documentTitle,
  exportPlayerObject,
  finishDocument,
  jsonText,
  markdownText,
  monthsOfContractLeft,
  playerListDocument,
  squadPlayerObject,
  type ExportObject,
} from './aiExport';
import { faceGroupOf, FACE_GROUPS, skinTone } from './appearance';
import { ExportDialog, previewText } from './ExportDialog';
import { deriveProfileModel, type PlayerProfile } from './profileModel';
import { profileRecord, TEST_ROLES } from './profileView.fixtures';
import type { Lens } from '../store';

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  installRoleCatalogue(TEST_ROLES);
});
afterEach(() => installRoleCatalogue([]));

const GAME_DATE = 2026 * 131072 + 200 * 256;
const grading: MoneyballGrading = fakeGrading({
  S: 71.6,
  roleFit: 70,
  perMetricPercentiles: { npxg_per90: 88.4, shots_per90: 40.5 },
  performance: { grade: 'B', reason: 'ok', score: 71.6, lowConfidence: false },
  recommendation: { grade: 'B', reason: 'ok', score: 70, basis: 'blend', leagueKnown: true },
});

function player(over: Partial<PlayerProfile> = {}): PlayerProfile {
  return profileRecord({
    stats: { apps: 20, minutes: 1700, avg_rating: 7.1, goals: 9, pen_taken: 2, pen_scored: null },
    personality: 'Driven',
    traits_json: JSON.stringify({ traits: ['Shoots With Power'] }),
    nation_display: 'the Netherlands',
    nation_id: 784,
    ethnicity: 0,
    skin_tone: 6,
    injury_severity: null,
    sell_on_pct: null,
    ...over,
  });
}

function documentOf(
  lens: Lens,
  options: {
    profile?: PlayerProfile;
    revealed?: boolean;
    grading?: MoneyballGrading | null;
    abilityHidden?: boolean;
  } = {},
): ExportObject {
  const profile = options.profile ?? player();
  const revealed = options.revealed ?? false;
  const model = deriveProfileModel(profile, lens, revealed ? new Set([profile.uid]) : new Set());
  return finishDocument(
    exportPlayerObject({
      profile,
      lens,
      revealed,
      summary: model.summary,
      shownSummary: model.shownSummary,
      fitIntervals: model.fitIntervals,
      fog: model.fog,
      grading: options.grading ?? null,
      valueScore: 60,
      notes: [
        {
          kind: 'pro',
          text: 'Quick',
          source: 'user',
          game_date_packed: null,
          created_at: '2026-07-01T10:00:00Z',
        },
      ],
      gameDatePacked: GAME_DATE,
    }),
    lens,
    options.abilityHidden ?? false,
  );
}

describe('the player document', () => {
  it('in Full carries true values, members in their order', () => {
    const doc = documentOf('full', { grading });
    expect(Object.keys(doc)).toEqual([
      'mode',
      'identity',
      'season_stats',
      'roles',
      'grades',
      'assessment',
      'scout_notes',
      'ability',
      'attributes',
    ]);
    expect(doc.ability).toEqual({ current: 140, potential: 160 });
    expect(doc.attributes).toMatchObject({ Finishing: 16, Pace: 15, Dribbling: 14 });
    const identity = doc.identity as ExportObject;
    expect(Object.keys(identity)).toEqual([
      'uid',
      'name',
      'age',
      'best_position',
      'positions',
      'club',
      'nation',
      'height_cm',
      'foot',
      'value',
      'wage_per_week',
      'contract_expires',
      'release_clause',
      'squad_number',
      'caps',
      'personality',
      'traits',
      'fitness',
      'eligible_nations',
      'appearance',
    ]);
    expect(identity).toMatchObject({
      nation: 'Netherlands',
      traits: ['Shoots With Power'],
      positions: [
        { slot: 'ST', familiarity: 20 },
        { slot: 'AML', familiarity: 10 },
      ],
      appearance: {
        ethnicity: 'Northern European',
        skin_tone: 'Latin2',
        skin_tone_family: 'Latin',
        face_group: 'Netherlands',
      },
    });
    expect(doc.grades).toEqual({
      cohort: 'Strikers',
      performance_grade: 'B',
      performance_basis: 'season-stats',
      recommendation_grade: 'B',
      recommendation_basis: 'blend',
      s_composite: 72,
      stat_percentiles: { npxg_per90: 88, shots_per90: 41 },
    });
    expect(Object.keys(doc.assessment as ExportObject)).toEqual([
      'signing_score',
      'verdict',
      'label',
      'recommended_fee',
      'max_fee',
      'risk',
      'pros',
      'cons',
      'notes',
    ]);
    expect(doc.scout_notes).toEqual([{ kind: 'pro', text: 'Quick', source: 'user', noted_on: '2026-07-01' }]);
    const stats = doc.season_stats as ExportObject;
    expect(stats.penalties).toEqual({ taken: 2, scored: null });
    expect(stats.career).toBeUndefined();
    expect(stats.goalkeeping).toBeUndefined();
  });

  it('without a grading has null grades and no assessment', () => {
    const doc = documentOf('full');
    expect(doc.grades).toBeNull();
    expect(doc).not.toHaveProperty('assessment');
  });

  it('in Moneyball ends at the efficiency, with the roles and scores unavailable', () => {
    const doc = documentOf('moneyball', { grading });
    expect(Object.keys(doc)).toEqual([
      'mode',
      'identity',
      'season_stats',
      'roles',
      'grades',
      'assessment',
      'scout_notes',
      'efficiency',
    ]);
    expect(doc.roles).toEqual({
      unavailable:
        'Role suitability is calculated from attributes, which Moneyball mode does not show. Switch to Full or Scout mode for role fits.',
    });
    expect(Object.keys(doc.grades as ExportObject)).toEqual([
      'cohort',
      'performance_grade',
      'performance_basis',
      'recommendation',
      's_composite',
      'stat_percentiles',
    ]);
    expect(Object.keys(doc.assessment as ExportObject)).toEqual(['scores', 'risk', 'pros', 'cons', 'notes']);
    expect(doc.efficiency).toMatchObject({ verdict: expect.any(String) });
  });

  it('of an unrevealed player in Scout carries what the scouts know and no assessment', () => {
    const doc = documentOf('scout', { grading });
    expect(Object.keys(doc)).toEqual([
      'mode',
      'identity',
      'season_stats',
      'roles',
      'grades',
      'scout_notes',
      'scouting',
      'attributes_as_scouted',
    ]);
    expect(doc.scouting).toEqual({ knowledge_level: 2, of_max: 5 });
    const scouted = doc.attributes_as_scouted as Record<string, string>;
    expect(Object.keys(scouted)).toHaveLength(8);
    for (const value of Object.values(scouted)) expect(value).toMatch(/^(\d+|\d+–\d+|unknown)$/);
  });

  it('of a revealed player in Scout carries his true values, marked as revealed', () => {
    const doc = documentOf('scout', { revealed: true, grading });
    expect(doc).toHaveProperty('assessment');
    expect(doc.ability).toEqual({ current: 140, potential: 160 });
    expect(doc.attributes_revealed_by_user).toBe(true);
    expect(doc).not.toHaveProperty('scouting');
    expect(documentOf('scout', { profile: player({ is_ours: true }) })).not.toHaveProperty(
      'attributes_revealed_by_user',
    );
  });

  it('with ability hidden in Full keeps no ability anywhere and says why, last', () => {
    const doc = documentOf('full', { grading, abilityHidden: true });
    expect(Object.keys(doc).at(-1)).toBe('ability_hidden');
    expect(doc.ability_hidden).toBe(ABILITY_HIDDEN_TEXT);
    expect(jsonText(doc)).not.toContain('"ability"');
    const list = playerListDocument({
      lens: 'full',
      kind: 'club',
      label: 'Northfield',
      players: [squadPlayerObject(player(), 'full', new Set())],
      abilityHidden: true,
    });
    expect(jsonText(list)).not.toContain('"ability"');
    expect(Object.keys(list)).toEqual(['mode', 'scope', 'players', 'ability_hidden']);
    expect(list.scope).toEqual({ kind: 'club', label: 'Northfield', players: 1 });
  });

  it('writes JSON with two spaces and Markdown around it', () => {
    const title = documentTitle(player(), 'full');
    expect(title).toBe('Aaron Striker — FM Tessary (full)');
    expect(jsonText({ mode: 'full', absent: undefined })).toBe('{\n  "mode": "full"\n}');
    expect(markdownText(title, '{}')).toBe('# Aaron Striker — FM Tessary (full)\n\n```json\n{}\n```\n');
  });

  it('counts the months of contract left from the save date', () => {
    expect(monthsOfContractLeft(2027 * 131072 + 200 * 256, GAME_DATE)).toBe(12);
    expect(monthsOfContractLeft(null, GAME_DATE)).toBeNull();
  });
});

describe('the appearance vocabularies', () => {
  it('hold 56 face groups over 233 nations, and skin tones by family', () => {
    expect(FACE_GROUPS).toHaveLength(56);
    expect(new Set(FACE_GROUPS.flatMap(([, ids]) => ids)).size).toBe(233);
    expect(faceGroupOf(82082526)).toBe('Anglosphere');
    expect(faceGroupOf(1)).toBeNull();
    expect(skinTone(0)).toEqual({ tone: 'White1', family: 'White' });
    expect(skinTone(19)).toEqual({ tone: 'African8', family: 'African' });
    expect(skinTone(20)).toBeNull();
  });
});

describe('the export dialog', () => {
  const test = useTestRoot();

  it('offers a file name with every other run of characters as one hyphen', () => {
    expect(defaultFileName("Zoë O'Neil · scout mode", 'json')).toBe('zo-o-neil-scout-mode.json');
    expect(defaultFileName('Aaron Striker · full mode', 'md')).toBe('aaron-striker-full-mode.md');
  });

  it('previews 12,000 characters of a longer text and copies all of it', async () => {
    const long = 'x'.repeat(12_001);
    expect(previewText(long, '… (full content on copy/save)')).toBe(
      `${'x'.repeat(12_000)}\n… (full content on copy/save)`,
    );
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const transport = new ScriptedTransport(async () => '/home/me/aaron.json');
    setTransport(transport);
    act(() =>
      test.root.render(
        <ExportDialog title="Aaron · full mode" json={long} markdown="# md" onClose={() => {}} />,
      ),
    );
    const preview = document.querySelector('[data-testid="ai-export-preview"]')!;
    expect(preview.textContent).toBe(`${'x'.repeat(12_000)}\n… (full content on copy/save)`);
    const button = (label: string) =>
      [...document.querySelectorAll('button')].find((b) => b.textContent === label) as HTMLButtonElement;
    await act(async () => button('Copy to clipboard').click());
    expect(writeText).toHaveBeenCalledWith(long);
    expect(button('Copied')).toBeDefined();
    await act(async () => button('Save as…').click());
    expect(transport.calls[0]).toMatchObject({
      command: 'save_text_file',
      args: { defaultName: 'aaron-full-mode.json', content: long },
    });
    expect(document.body.textContent).toContain('Saved to /home/me/aaron.json');
    act(() => button('Markdown').click());
    expect(preview.textContent).toBe('# md');
  });
});
