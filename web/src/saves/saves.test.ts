import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { englishT, initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { InvokeArgs } from '../ipc';
import { ScriptedTransport } from '../test/scriptedTransport';
import { LAST_SAVE_STEM_KEY, readLastSaveStem, rememberSaveStem } from './lastSaveStem';
import { openStoredSave, reopenAtStartup } from './openSaved';
import {
  defaultSaveTitle,
  deleteAndReload,
  isActiveRow,
  labelToStore,
  loadSaveList,
  relabelAndReload,
  saveCrest,
  saveRowSubLine,
  saveRowTitle,
  showsSavesBlock,
} from './savesList';
import type { ManagedScope, ReadStatus, SaveListEntry } from './types';

function entry(overrides: Partial<SaveListEntry> = {}): SaveListEntry {
  return {
    file_stem: 'stem',
    save_id: 'career',
    last_read_at: 1,
    native_count: 12345,
    game_date_packed: null,
    managed_club_name: null,
    managed_nation_name: null,
    needs_reload: false,
    user_label: null,
    ...overrides,
  };
}

const status = (overrides: Partial<ReadStatus> = {}): ReadStatus => ({
  save_id: 'career',
  last_read_at: 1,
  native_count: 10,
  plugin_count: null,
  reader_version: 'r',
  plugin_version: null,
  last_log_at: null,
  last_log_source: null,
  game_date_packed: null,
  last_fast_read_at: null,
  fast_reload_available: false,
  prev_read_at: null,
  prev_game_date_packed: null,
  ...overrides,
});

const scope = { human_uid: 7, roster: [{ entity_id: 1 }] } as unknown as ManagedScope;

type Script = Record<string, (args: InvokeArgs) => unknown>;

/** A transport answering each command from the script; a thrown value becomes the rejection. */
function scripted(script: Script): ScriptedTransport {
  const transport = new ScriptedTransport(async (command, args) => {
    const answer = script[command];
    if (!answer) throw `no script for ${command}`;
    return answer(args);
  });
  setTransport(transport);
  return transport;
}

beforeAll(async () => {
  await initI18n();
});

afterEach(() => setTransport(undefined));

const t = (key: string, values?: Record<string, unknown>) => englishT(key, values ?? {});

describe('save rows', () => {
  it.each([
    {
      over: { managed_club_name: 'arsenal', managed_nation_name: 'Wales' },
      crest: 'AR',
      title: 'arsenal · Wales',
    },
    { over: { managed_club_name: 'Ajax' }, crest: 'AJ', title: 'Ajax' },
    { over: { managed_nation_name: 'Éire' }, crest: 'ÉI', title: 'Éire' },
    { over: {}, crest: 'CA', title: 'Save career' },
    { over: { save_id: null }, crest: 'ST', title: 'Save stem' },
  ])('crest $crest and title $title', ({ over, crest, title }) => {
    expect(saveCrest(entry(over))).toBe(crest);
    expect(defaultSaveTitle(entry(over), t)).toBe(title);
  });

  it('titles with the trimmed label and marks the active row', () => {
    const labelled = entry({ user_label: '  Derby days ', managed_club_name: 'Town' });
    expect(saveRowTitle(labelled, false, t)).toBe('Derby days');
    expect(saveRowTitle(labelled, true, t)).toBe('Derby days · active');
    expect(saveRowTitle(entry({ user_label: '   ', managed_club_name: 'Town' }), false, t)).toBe('Town');
    expect(isActiveRow(entry(), 'career')).toBe(true);
    expect(isActiveRow(entry(), 'other')).toBe(false);
    expect(isActiveRow(entry({ save_id: null }), null)).toBe(false);
  });

  it.each([
    { over: {}, line: '12,345 players' },
    { over: { native_count: null }, line: '0 players' },
    { over: { user_label: 'Mine', managed_club_name: 'Town' }, line: 'Town · 12,345 players' },
    { over: { game_date_packed: 5 }, line: '12,345 players · in-game 1 Jul 2026' },
    {
      over: { user_label: 'Mine', game_date_packed: 5 },
      line: 'Save career · 12,345 players · in-game 1 Jul 2026',
    },
  ])('sub-line "$line"', ({ over, line }) => {
    expect(saveRowSubLine(entry(over), () => '1 Jul 2026', t)).toBe(line);
  });

  it('shows the block only with more than one save', () => {
    expect(showsSavesBlock([entry()])).toBe(false);
    expect(showsSavesBlock([entry(), entry({ file_stem: 'b' })])).toBe(true);
  });

  it.each([
    { text: '  Title run  ', stored: 'Title run' },
    { text: '   ', stored: null },
    { text: '', stored: null },
  ])('label "$text" is stored as $stored', ({ text, stored }) => {
    expect(labelToStore(text)).toBe(stored);
  });
});

describe('stored-saves actions', () => {
  it('reads an empty list when listing is refused or answers no list', async () => {
    scripted({ db_list_saves: () => Promise.reject('disk gone') });
    expect(await loadSaveList()).toEqual([]);
    scripted({ db_list_saves: () => null });
    expect(await loadSaveList()).toEqual([]);
  });

  it('deletes by stem, ignores a refusal and reloads', async () => {
    const transport = scripted({
      db_delete_save: () => Promise.reject('cannot delete the save that is open'),
      db_list_saves: () => [entry()],
    });
    expect(await deleteAndReload('fm27_a')).toEqual([entry()]);
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['db_delete_save', { fileStem: 'fm27_a' }],
      ['db_list_saves', {}],
    ]);
  });

  it('relabels with the trimmed text or null', async () => {
    const transport = scripted({ db_set_save_label: () => null, db_list_saves: () => [] });
    await relabelAndReload('s', '  New  ');
    await relabelAndReload('s', ' ');
    expect(transport.calls.filter((c) => c.command === 'db_set_save_label').map((c) => c.args)).toEqual([
      { fileStem: 's', label: 'New' },
      { fileStem: 's', label: null },
    ]);
  });
});

describe('opening a stored save', () => {
  it('fails at once outside the shell', async () => {
    setTransport(null);
    expect(await openStoredSave('x')).toEqual({ ok: false });
  });

  it('keeps scope, status and roster, and the stale flag', async () => {
    const transport = scripted({
      db_open_saved: () => entry({ needs_reload: true }),
      db_query_human_managed: () => scope,
      db_query_read_status: () => status(),
    });
    const outcome = await openStoredSave('stem');
    expect(outcome).toEqual({
      ok: true,
      save: {
        entry: entry({ needs_reload: true }),
        scope,
        readStatus: status(),
        roster: scope.roster,
        stale: true,
      },
    });
    expect(transport.calls[0]).toMatchObject({ command: 'db_open_saved', args: { fileStem: 'stem' } });
  });

  it.each([
    { name: 'no save id', readStatus: status({ save_id: null }) },
    { name: 'no players', readStatus: status({ native_count: 0 }) },
    { name: 'null players', readStatus: status({ native_count: null }) },
  ])('fails when the status has $name', async ({ readStatus }) => {
    scripted({
      db_open_saved: () => entry(),
      db_query_human_managed: () => null,
      db_query_read_status: () => readStatus,
    });
    expect(await openStoredSave(null)).toEqual({ ok: false });
  });

  it('hands on a db_update refusal and stays quiet on others', async () => {
    const updateFailed = 'compat:db_update:update_failed:/x/backups/a.sqlite';
    scripted({ db_open_saved: () => Promise.reject(updateFailed) });
    expect(await openStoredSave('a')).toEqual({ ok: false, dbUpdateError: updateFailed });
    scripted({
      db_open_saved: () => Promise.reject('no saved data on disk yet — read a save from FM first'),
    });
    expect(await openStoredSave('a')).toEqual({ ok: false });
  });

  it('reopens the remembered save, else the newest', async () => {
    const transport = scripted({
      db_open_saved: (args) =>
        (args as { fileStem: string | null }).fileStem === 'gone'
          ? Promise.reject('invalid save id')
          : entry(),
      db_query_human_managed: () => null,
      db_query_read_status: () => status(),
    });
    const result = await reopenAtStartup('gone');
    expect(result.opened?.entry).toEqual(entry());
    expect(result.opened?.roster).toEqual([]);
    expect(transport.calls.filter((c) => c.command === 'db_open_saved').map((c) => c.args)).toEqual([
      { fileStem: 'gone' },
      { fileStem: null },
    ]);
  });

  it('shows no save when neither attempt succeeds', async () => {
    scripted({
      db_open_saved: () => Promise.reject('no saved data on disk yet — read a save from FM first'),
    });
    expect(await reopenAtStartup(null)).toEqual({ opened: null });
  });
});

describe('remembered save', () => {
  beforeEach(() => window.localStorage.clear());

  it('round-trips the stem under fmt_last_save_stem', () => {
    expect(readLastSaveStem()).toBeNull();
    rememberSaveStem('fm27_career');
    expect(window.localStorage.getItem(LAST_SAVE_STEM_KEY)).toBe('fm27_career');
    expect(readLastSaveStem()).toBe('fm27_career');
  });
});
