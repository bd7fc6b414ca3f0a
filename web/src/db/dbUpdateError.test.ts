import { describe, expect, it } from 'vitest';
import { DB_UPDATE_TEXTS, dbUpdateMessage, isDbUpdateError, splitCompatError } from './dbUpdateError';

const updateFailed = (path: string) =>
  `Updating your FM Tessary data for this version did not work and was undone, so nothing was changed. A copy from just before the update is kept at ${path}. Please report this problem below so we can help.`;
const backupFailed = DB_UPDATE_TEXTS['compat.err.dbBackupFailed'];

describe('dbUpdateMessage', () => {
  it.each([
    {
      text: 'compat:db_update:update_failed:/home/u/saves/backups/123.save.schema75-to76.1.sqlite',
      message: updateFailed('/home/u/saves/backups/123.save.schema75-to76.1.sqlite'),
    },
    {
      text: 'compat:db_update:update_failed:C:\\Users\\u\\saves\\backups\\1.save.schema1-to2.5.sqlite',
      message: updateFailed('C:\\Users\\u\\saves\\backups\\1.save.schema1-to2.5.sqlite'),
    },
    {
      text: 'compat:db_update:backup_failed:could not create the backup folder /x/backups: Permission denied',
      message: backupFailed,
    },
    { text: 'compat:db_update:backup_failed:no such table: schema_version', message: backupFailed },
    { text: 'compat:db_update', message: backupFailed },
    { text: 'compat:read_refused:fm27:27.0.0', message: null },
    { text: 'database is locked', message: null },
    { text: 'compat', message: null },
  ])('words "$text"', ({ text, message }) => {
    expect(dbUpdateMessage(text)).toBe(message);
  });

  it('passes the key and the path to a translator', () => {
    const seen: unknown[] = [];
    dbUpdateMessage('compat:db_update:update_failed:/a:b', (key, values) => {
      seen.push(key, values);
      return '';
    });
    expect(seen).toEqual(['compat.err.dbUpdateFailed', { path: '/a:b' }]);
  });
});

describe('splitCompatError', () => {
  it('keeps every colon after the third in the detail', () => {
    expect(splitCompatError('compat:db_update:update_failed:D:\\a:b')).toEqual({
      code: 'db_update',
      subject: 'update_failed',
      detail: 'D:\\a:b',
    });
  });

  it('recognises only texts that begin with the family prefix', () => {
    expect(splitCompatError('not compat:db_update:x')).toBeNull();
    expect(isDbUpdateError('compat:db_update:update_failed:/p')).toBe(true);
    expect(isDbUpdateError('compat:db_updates:x')).toBe(false);
  });
});
