import { beforeEach, describe, expect, it } from 'vitest';
import { defaultCollection, loadShortlistCollection, shortlistUnion } from './collection';

beforeEach(() => window.localStorage.clear());

describe('a save’s shortlists', () => {
  it.each([
    { name: 'nothing stored', stored: {}, expected: defaultCollection() },
    {
      name: 'lists normalised, an unknown active id falling back to the first list',
      stored: {
        'fmt_shortlists.s': JSON.stringify({
          activeId: 'gone',
          lists: [
            { id: 1, name: '', uids: [3, '4', null, 5] },
            { id: 'b', name: 'Wingers', uids: 'none' },
          ],
        }),
      },
      expected: {
        activeId: '1',
        lists: [
          { id: '1', name: 'Shortlist', uids: [3, 5] },
          { id: 'b', name: 'Wingers', uids: [] },
        ],
      },
    },
    {
      name: 'an empty collection read as none',
      stored: { 'fmt_shortlists.s': JSON.stringify({ activeId: 'a', lists: [] }) },
      expected: defaultCollection(),
    },
    {
      name: 'the older single list taken over',
      stored: { 'fmt_shortlist.s': JSON.stringify([9, 'x', 10]) },
      expected: defaultCollection([9, 10]),
    },
    { name: 'unreadable text', stored: { 'fmt_shortlists.s': '{' }, expected: defaultCollection() },
  ])('$name', ({ stored, expected }) => {
    for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
    expect(loadShortlistCollection('s')).toEqual(expected);
  });

  it('writes a taken-over older list under the current key', () => {
    window.localStorage.setItem('fmt_shortlist.s', '[1,2]');
    loadShortlistCollection('s');
    expect(JSON.parse(window.localStorage.getItem('fmt_shortlists.s')!)).toEqual(defaultCollection([1, 2]));
  });

  it('has no lists of its own without a save id', () => {
    window.localStorage.setItem(
      'fmt_shortlists.',
      JSON.stringify({ activeId: 'a', lists: [{ id: 'a', uids: [1] }] }),
    );
    expect(loadShortlistCollection(null)).toEqual(defaultCollection());
  });

  it('unites the lists’ uids, each once, in list order', () => {
    expect(
      shortlistUnion({
        activeId: 'a',
        lists: [
          { id: 'a', name: 'A', uids: [3, 1, 3] },
          { id: 'b', name: 'B', uids: [2, 1] },
        ],
      }),
    ).toEqual([3, 1, 2]);
  });
});
