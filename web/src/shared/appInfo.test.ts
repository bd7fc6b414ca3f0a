import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport } from '../ipc';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { appInfo, resetAppInfoForTests } from './appInfo';

beforeEach(() => {
  resetAppInfoForTests();
});

afterEach(() => {
  setTransport(undefined);
});

type Answer = { value: unknown } | { fail: unknown };

function answering(answers: Record<string, Answer>): ScriptedTransport {
  return new ScriptedTransport((command) => {
    const answer = answers[command];
    if (!answer) return Promise.reject(`Command ${command} not found`);
    return 'fail' in answer ? Promise.reject(answer.fail) : Promise.resolve(answer.value);
  });
}

describe('appInfo', () => {
  it('asks for the version, then the OS version text, and keeps the result for the page load', async () => {
    const transport = answering({
      'plugin:app|version': { value: '1.16.0' },
      sys_windows_version: { value: 'Windows 11 Pro 23H2' },
    });
    setTransport(transport);
    expect(await appInfo()).toEqual({ appVersion: '1.16.0', windowsVersion: 'Windows 11 Pro 23H2' });
    expect(await appInfo()).toEqual({ appVersion: '1.16.0', windowsVersion: 'Windows 11 Pro 23H2' });
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:app|version', {}],
      ['sys_windows_version', {}],
    ]);
  });

  it.each<{ name: string; version: Answer; windows: Answer; expected: object }>([
    {
      name: 'empty answers',
      version: { value: '' },
      windows: { value: '' },
      expected: {},
    },
    {
      name: 'a refused version query',
      version: { fail: 'Command plugin:app|version not allowed by ACL' },
      windows: { value: 'Debian GNU/Linux 12 (bookworm)' },
      expected: { windowsVersion: 'Debian GNU/Linux 12 (bookworm)' },
    },
    {
      name: 'a failed OS query',
      version: { value: '1.16.0' },
      windows: { fail: new Error('bridge gone') },
      expected: { appVersion: '1.16.0' },
    },
    {
      name: 'answers that are not text',
      version: { value: null },
      windows: { value: 11 },
      expected: {},
    },
  ])('leaves out the keys of $name', async ({ version, windows, expected }) => {
    setTransport(answering({ 'plugin:app|version': version, sys_windows_version: windows }));
    expect(await appInfo()).toEqual(expected);
  });

  it('does not ask again when the kept result lacks a key', async () => {
    const transport = answering({ 'plugin:app|version': { value: '1.16.0' } });
    setTransport(transport);
    expect(await appInfo()).toEqual({ appVersion: '1.16.0' });
    expect(await appInfo()).toEqual({ appVersion: '1.16.0' });
    expect(transport.calls).toHaveLength(2);
  });

  it('keeps the result of the overlapping call that finishes last', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    const first = appInfo();
    const second = appInfo();
    const firstVersion = transport.pending('plugin:app|version');
    const secondVersion = transport.pending('plugin:app|version');
    secondVersion.answer.resolve('1.16.0');
    await flushPromises();
    transport.pending('sys_windows_version').answer.resolve('second');
    expect(await second).toEqual({ appVersion: '1.16.0', windowsVersion: 'second' });

    firstVersion.answer.resolve('1.16.0');
    await flushPromises();
    transport.pending('sys_windows_version').answer.resolve('first');
    expect(await first).toEqual({ appVersion: '1.16.0', windowsVersion: 'first' });

    expect(await appInfo()).toEqual({ appVersion: '1.16.0', windowsVersion: 'first' });
    expect(transport.calls).toHaveLength(4);
  });

  it('answers an empty result without calling when the page has no back end', async () => {
    setTransport(null);
    expect(await appInfo()).toEqual({});
  });
});
