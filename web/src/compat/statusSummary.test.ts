import { describe, expect, it } from 'vitest';
import type { CompatStatus, GameIdentity } from './compatStatus';
import { statusSummary, type StatusSummaryInput } from './statusSummary';

function status(active: Partial<GameIdentity> | null, running = 1): CompatStatus {
  const identity: GameIdentity | null =
    active === null
      ? null
      : {
          edition: 'fm26',
          major: 26,
          build: '26.2.1',
          source: 'version_resource',
          status: 'supported',
          recognised_build: true,
          ...active,
        };
  return {
    context_edition: 'fm26',
    running: Array.from({ length: running }, (_, i) => ({ pid: 100 + i, identity: identity! })),
    selected_pid: identity === null ? null : 100,
    active: identity,
    capabilities: [],
    installs: [],
  };
}

describe('status summary', () => {
  it.each<[string, StatusSummaryInput, string]>([
    ['no status', { status: null }, 'game=?'],
    ['games running, none chosen', { status: status(null, 2) }, 'game=unselected · data=fm26'],
    ['no game', { status: status(null, 0) }, 'game=none · data=fm26'],
    ['a supported build', { status: status({}) }, 'game=fm26 26.2.1 ok · data=fm26'],
    [
      'a build cleaned and cut to 24',
      {
        status: status({
          edition: 'fm27',
          build: '27.0.0+2486695 (beta build of the week)',
          status: 'detected_not_certified',
        }),
      },
      'game=fm27 27.0.0+2486695betabuildo uncertified · data=fm26',
    ],
    [
      'no build: FM and the major',
      { status: status({ build: null, status: 'unknown_build' }) },
      'game=fm26 FM26 unknown_build · data=fm26',
    ],
    [
      'no build and no major',
      { status: status({ build: '', major: null, status: 'unsupported_version' }) },
      'game=fm26 unsupported · data=fm26',
    ],
    [
      'another status cleaned and cut to 16',
      { status: status({ status: 'brand new status!' }) },
      'game=fm26 26.2.1 brandnewstatus · data=fm26',
    ],
    ['an empty status is left out', { status: status({ status: '' }) }, 'game=fm26 26.2.1 · data=fm26'],
  ])('%s', (_name, input, expected) => {
    expect(statusSummary(input)).toBe(expected);
  });

  it.each<[string, Partial<StatusSummaryInput>, string]>([
    ['the feature', { feature: 'player profile/compare' }, 'at=playerprofilecompare'],
    [
      'a compat error with its subject',
      { connError: 'compat:read_refused:fm27_contract:steam:27.0.0' },
      'err=read_refused/fm27_contract',
    ],
    ['a compat error without a subject', { connError: 'compat:no_game' }, 'err=no_game'],
    ['any other error', { connError: 'database is locked' }, 'err=load'],
    [
      'an assistant provider',
      { assistant: { provider: 'open router', experimental: true } },
      'ai=openrouter~exp',
    ],
    ['the built-in assistant is left out', { assistant: { provider: 'builtin', experimental: false } }, ''],
    ['an assistant error code', { assistantError: 'rate_limited' }, 'aiErr=rate_limited'],
    ['any other assistant error', { assistantError: 'HTTP 500' }, 'aiErr=other'],
    ['the FM27 interest check', { fm27Interest: true }, 'i27=exp'],
    ['the reader text unchanged', { readerInfo: 'reader 1.16 · 2 reads' }, 'reader 1.16 · 2 reads'],
  ])('adds %s', (_name, extra, part) => {
    const summary = statusSummary({ status: status({}), ...extra });
    expect(summary).toBe(['game=fm26 26.2.1 ok · data=fm26', part].filter((p) => p !== '').join(' · '));
  });

  it('keeps the parts in order and cuts the whole to 120 characters', () => {
    const summary = statusSummary({
      status: status({}),
      readerInfo: 'ü'.repeat(200),
      feature: 'search',
      connError: 'boom',
      fm27Interest: true,
    });
    expect(summary.startsWith('game=fm26 26.2.1 ok · data=fm26 · at=search · err=load · i27=exp · üü')).toBe(
      true,
    );
    expect(Array.from(summary)).toHaveLength(120);
  });
});
