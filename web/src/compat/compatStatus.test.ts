import { describe, expect, it } from 'vitest';
import {
  asCompatStatus,
  buildLabel,
  compatNotice,
  type CompatStatus,
  type GameIdentity,
} from './compatStatus';

function identity(status: string, build: string | null, major: number | null = null): GameIdentity {
  const edition = major === 26 ? 'fm26' : major === 27 ? 'fm27' : 'unknown';
  return { edition, major, build, source: 'version_resource', status, recognised_build: false };
}

const fm26 = identity('supported', '26.2.1', 26);
const unreadable = { ...identity('unknown_build', null, 27), source: 'install_folder' };

function capabilities(available: number, total: number) {
  return Array.from({ length: total }, (_, i) => ({
    capability: `c${i}`,
    availability: { state: i < available ? 'available' : 'unavailable' },
  }));
}

function status(fields: Partial<CompatStatus>): CompatStatus {
  return {
    context_edition: 'fm26',
    running: [],
    selected_pid: null,
    active: null,
    capabilities: [],
    installs: [],
    ...fields,
  };
}

describe('compat notice', () => {
  it.each([
    ['no answer', null, null],
    ['no active game', status({ running: [{ pid: 1, identity: fm26 }] }), null],
    ['a supported game', status({ selected_pid: 1, active: fm26, capabilities: capabilities(3, 11) }), null],
    [
      'an uncertified FM27 with 2 of 9 features',
      status({ active: identity('detected_not_certified', '27.0.1', 27), capabilities: capabilities(2, 9) }),
      { key: 'compat.notice.fm27Detected', values: { build: '27.0.1' }, features: { n: 2, total: 9 } },
    ],
    [
      'an unsupported version with every feature',
      status({ active: identity('unsupported_version', '25.4.0', 25), capabilities: capabilities(4, 4) }),
      { key: 'compat.notice.unsupportedVersion', values: { build: '25.4.0' }, features: null },
    ],
    [
      'an unreadable version without capabilities',
      status({ active: unreadable }),
      { key: 'compat.notice.unknownBuild', values: { build: 'FM27' }, features: null },
    ],
    [
      'an FM26 beside an unreadable game',
      status({
        selected_pid: 1,
        active: fm26,
        running: [
          { pid: 1, identity: fm26 },
          { pid: 2, identity: unreadable },
        ],
      }),
      { key: 'compat.notice.otherAlsoRunning', values: { build: 'FM27' }, features: null },
    ],
    [
      'an FM26 beside an FM27 verified on read',
      status({
        selected_pid: 1,
        active: fm26,
        running: [
          { pid: 2, identity: identity('verified_on_read', '27.0.2', 27) },
          { pid: 1, identity: fm26 },
        ],
      }),
      null,
    ],
    [
      'an unreadable selected game listed among the running ones',
      status({
        selected_pid: 5,
        active: fm26,
        running: [{ pid: 5, identity: unreadable }],
      }),
      null,
    ],
  ])('for %s', (_name, answer, notice) => {
    expect(compatNotice(answer)).toEqual(notice);
  });
});

describe('build label', () => {
  it.each([
    [{ build: '26.0.4', major: 26 }, '26.0.4'],
    [{ build: null, major: 26 }, 'FM26'],
    [{ build: null, major: null }, '?'],
  ])('of %o is %s', (game, label) => {
    expect(buildLabel(game)).toBe(label);
  });
});

describe('reading a compat_status answer', () => {
  it('takes the fields the page reads and drops malformed running entries', () => {
    const read = asCompatStatus({
      context_edition: 'fm27',
      running: [{ pid: 7, identity: fm26 }, { pid: 'x', identity: fm26 }, { pid: 8 }],
      selected_pid: 7,
      active: fm26,
      capabilities: [{ capability: 'memory_read', availability: { state: 'available' } }],
      installs: [],
    });
    expect(read).toEqual({
      context_edition: 'fm27',
      running: [{ pid: 7, identity: fm26 }],
      selected_pid: 7,
      active: fm26,
      capabilities: [{ capability: 'memory_read', availability: { state: 'available' } }],
      installs: [],
    });
  });

  it.each([null, 'text', 3, []])('gives nothing for %o', (answer) => {
    expect(asCompatStatus(answer)).toBeNull();
  });

  it('reads missing parts as empty', () => {
    expect(asCompatStatus({})).toEqual(status({}));
  });
});
