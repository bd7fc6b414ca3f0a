import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '../ipc';
import type { ManagedScope, ReadStatus } from '../saves/types';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { saveLine } from './saveLine';

describe('save line', () => {
  const scope = (club: string | null, nation: string | null) =>
    ({ managed_club_name: club, managed_nation_name: nation }) as ManagedScope;
  const status = (saveId: string | null, packed: number | null) =>
    ({ save_id: saveId, game_date_packed: packed }) as ReadStatus;
  const aug5 = 2026 * 131_072 + 217 * 256;
  const saveIdText = (id: string) => `Save ${id}`;

  it.each([
    { club: 'Town', nation: 'Wales', packed: aug5, line: 'Town / Wales  ~  5 Aug 2026  ~  Save s1' },
    { club: null, nation: 'Wales', packed: aug5, line: 'Wales  ~  5 Aug 2026  ~  Save s1' },
    { club: 'Town', nation: null, packed: 0, line: 'Town  ~  Save s1' },
    { club: null, nation: null, packed: null, line: 'Save s1' },
  ])('reads "$line"', ({ club, nation, packed, line }) => {
    expect(saveLine(scope(club, nation), status('s1', packed), saveIdText)).toBe(line);
  });

  it('is empty without a save', () => {
    expect(saveLine(null, null, saveIdText)).toBe('');
  });
});
