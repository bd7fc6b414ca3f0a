import { describe, expect, it } from 'vitest';
import { errorText } from './errorText';

describe('errorText', () => {
  it.each([
    { reason: 'compat:db_update:abc', text: 'compat:db_update:abc' },
    { reason: new Error('game not running'), text: 'game not running' },
    { reason: new TypeError('Failed to fetch'), text: 'Failed to fetch' },
    { reason: 404, text: '404' },
    { reason: null, text: 'null' },
  ])('turns $reason into "$text"', ({ reason, text }) => {
    expect(errorText(reason)).toBe(text);
  });
});
