import { describe, expect, it } from 'vitest';
import { historyMessages, parseToolArguments, uniqueCallIds } from './common';

describe('tool arguments sent as text', () => {
  it.each([
    ['', {}],
    ['  \n', {}],
    [null, {}],
    ['{"uid": 7}', { uid: 7 }],
    ['[1, 2]', null],
    ['"text"', null],
    ['null', null],
    ['{"uid": 7', null],
  ])('%j', (text, expected) => {
    expect(parseToolArguments(text)).toEqual(expected);
  });
});

describe('tool-call ids within one cycle', () => {
  it.each([
    { ids: ['a', 'b'], cycle: 0, out: ['a', 'b'] },
    { ids: ['', null, undefined], cycle: 0, out: ['fmt000000', 'fmt000001', 'fmt000002'] },
    { ids: ['same', 'same'], cycle: 2, out: ['same', 'fmt002001'] },
    { ids: ['x'], cycle: 46656 + 37, out: ['x'] },
    { ids: [''], cycle: 46656 + 37, out: ['fmt011000'] },
    // the generated id of the second call is taken by the first: the positions after the list are tried
    { ids: ['fmt000001', '', ''], cycle: 0, out: ['fmt000001', 'fmt000003', 'fmt000002'] },
  ])('$ids in cycle $cycle', ({ ids, cycle, out }) => {
    expect(uniqueCallIds(ids, cycle)).toEqual(out);
  });
});

describe('the conversation history', () => {
  it('keeps the answered turns without an error among the last six, oldest first', () => {
    const turns = [
      { question: 'q0', answer: 'a0' },
      { question: 'q1', answer: 'a1' },
      { question: 'q2', answer: '' },
      { question: 'q3', answer: 'a3', error: 'auth' },
      { question: 'q4', answer: 'a4' },
      { question: 'q5' },
      { question: 'q6', answer: 'a6' },
    ];
    expect(historyMessages(turns)).toEqual([
      { role: 'user', content: 'q1' },
      { role: 'assistant', content: 'a1' },
      { role: 'user', content: 'q4' },
      { role: 'assistant', content: 'a4' },
      { role: 'user', content: 'q6' },
      { role: 'assistant', content: 'a6' },
    ]);
  });
});
