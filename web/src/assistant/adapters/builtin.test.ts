import { describe, expect, it, vi } from 'vitest';
import { roleCatalogue } from '../../roles';
import { builtinAdapter, rulePlan } from './builtin';

const known = [
  { uid: 11, name: 'Ada Stone' },
  { uid: 22, name: 'Ben Marsh' },
];
const centreBack = roleCatalogue().find((role) => role.name.includes('-'))?.name ?? '';

describe('the built-in plan', () => {
  it.each([
    ['compare Ada Stone with Ben Marsh', { name: 'compare_players', args: { uids: [11, 22] } }],
    ['comparison of Ada Stone and Ben Marsh', { name: 'career_overview', args: {} }],
    ['compare Ada Stone', { name: 'career_overview', args: {} }],
    [
      `Would Ada Stone suit ${centreBack.toLowerCase().replace('-', ' ')}?`,
      { name: 'role_suitability', args: { uid: 11, role: centreBack } },
    ],
    [
      `find a ${centreBack} under £20M`,
      { name: 'recruit_search', args: { role: centreBack, max_value: 20_000_000, max_age: null } },
    ],
    [
      `find a ${centreBack} under 23 with a budget of $1.5m`,
      { name: 'recruit_search', args: { role: centreBack, max_value: 1_500_000, max_age: 23 } },
    ],
    [
      `sign a ${centreBack} under 23m`,
      { name: 'recruit_search', args: { role: centreBack, max_value: 23_000_000, max_age: null } },
    ],
    [
      `recruit a ${centreBack} within 500k`,
      { name: 'recruit_search', args: { role: centreBack, max_value: 500_000, max_age: null } },
    ],
    [
      'buy someone to play as a box crasher under 5m',
      { name: 'recruit_search', args: { role: 'box crasher', max_value: 5_000_000, max_age: null } },
    ],
    [
      'what can we find for a goal hanger?',
      { name: 'recruit_search', args: { role: 'goal hanger', max_value: null, max_age: null } },
    ],
    ['where is my squad weak?', { name: 'squad_assessment', args: {} }],
    ['how are we doing?', { name: 'career_overview', args: {} }],
  ])('%s', (question, call) => {
    expect(centreBack).not.toBe('');
    expect(rulePlan(question, known)).toEqual([call]);
  });
});

describe('the built-in adapter', () => {
  it('makes a given preset in order instead of its own plan and answers with no text', async () => {
    const call = vi.fn(async () => ({ ok: true }));
    const preset = [
      { name: 'squad_assessment', args: {} },
      { name: 'find_player', args: { name: 'Ada' } },
    ];
    const out = await builtinAdapter(known).run({
      question: 'compare Ada Stone and Ben Marsh',
      history: [],
      tools: [],
      system: '',
      call,
      preset,
    });
    expect(call.mock.calls).toEqual([
      ['squad_assessment', {}],
      ['find_player', { name: 'Ada' }],
    ]);
    expect(out.answer).toBe('');
    expect(out.usage.cost_usd).toBeNull();
  });

  it('plans by rule when the preset is empty', async () => {
    const call = vi.fn(async () => ({ ok: true }));
    await builtinAdapter(known).run({
      question: 'compare Ada Stone and Ben Marsh',
      history: [],
      tools: [],
      system: '',
      call,
      preset: [],
    });
    expect(call.mock.calls).toEqual([['compare_players', { uids: [11, 22] }]]);
  });
});
