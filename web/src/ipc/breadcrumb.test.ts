import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { resetBreadcrumbsForTests, sendBreadcrumb } from './breadcrumb';
import { setTransport } from './select';
import type { InvokeArgs } from './transport';

beforeEach(() => {
  resetBreadcrumbsForTests();
});

afterEach(() => {
  setTransport(undefined);
});

describe('sendBreadcrumb', () => {
  it('numbers the breadcrumbs from 1 and sends each with its tag', () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    sendBreadcrumb('app.session start');
    sendBreadcrumb('shortlist.create');
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['diag_breadcrumb', { tag: 'app.session start', seq: 1 }],
      ['diag_breadcrumb', { tag: 'shortlist.create', seq: 2 }],
    ]);
  });

  it('swallows a rejection and a synchronous throw, and numbering goes on', async () => {
    const sent: InvokeArgs[] = [];
    const failures = [
      () => Promise.reject('poisoned lock: another task failed inside'),
      () => {
        throw new Error('bridge gone');
      },
      () => Promise.resolve(null),
    ];
    setTransport(
      new ScriptedTransport((_command, args) => {
        sent.push(args);
        return failures[sent.length - 1]!();
      }),
    );
    expect(() => {
      sendBreadcrumb('a');
      sendBreadcrumb('b');
      sendBreadcrumb('c');
    }).not.toThrow();
    await flushPromises();
    expect(sent).toEqual([
      { tag: 'a', seq: 1 },
      { tag: 'b', seq: 2 },
      { tag: 'c', seq: 3 },
    ]);
  });

  it('counts a breadcrumb sent without a back end and does not throw', async () => {
    setTransport(null);
    expect(() => sendBreadcrumb('app.session start')).not.toThrow();
    const transport = new ScriptedTransport();
    setTransport(transport);
    sendBreadcrumb('update.check');
    await flushPromises();
    expect(transport.calls[0]?.args).toEqual({ tag: 'update.check', seq: 2 });
  });
});
