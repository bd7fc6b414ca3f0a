import { describe, expect, it } from 'vitest';

import { splitCompatError } from '../db/dbUpdateError';
import { COMPAT_ERROR_TEXTS, compatErrorText } from './compatErrorText';

describe('compatErrorText', () => {
  it.each([
    [
      'compat:file_unverified:tactic:cat 22002299',
      "This file's format (cat 22002299) has not been verified by FM Tessary. It may come from a newer Football Manager. Nothing was imported.",
    ],
    [
      'compat:file_unverified:shortlist_staff:no header',
      "This file's format (no header) has not been verified by FM Tessary. It may come from a newer Football Manager. Nothing was imported.",
    ],
    ['compat:wrong_edition:fm26:fm27', COMPAT_ERROR_TEXTS['compat.err.wrongEdition']],
    ['compat:not_certified:tactic_import:fm27', COMPAT_ERROR_TEXTS['compat.err.notCertified']],
    ['compat:suspended:tervane_mod:', COMPAT_ERROR_TEXTS['tervane.pausedBody']],
    [
      'compat:db_update:backup_failed:disk full',
      'Your FM Tessary data was not updated for this version because a safety copy could not be made first. Nothing was changed. Check there is free space on your drive, then restart FM Tessary.',
    ],
    ['cannot open C:\\x.fmf', 'cannot open C:\\x.fmf'],
    ['compat:some_future_code:x:y', 'compat:some_future_code:x:y'],
  ])('shows %s in the page wording', (text, shown) => {
    expect(compatErrorText(text)).toBe(shown);
  });

  it('keeps the colons of a db_update path in its detail', () => {
    expect(compatErrorText('compat:db_update:update_failed:C:\\Users\\me\\backups\\a.sqlite')).toContain(
      'A copy from just before the update is kept at C:\\Users\\me\\backups\\a.sqlite.',
    );
  });

  it('splits the suspended error into code, subject and an empty detail', () => {
    expect(splitCompatError('compat:suspended:tervane_mod:')).toEqual({
      code: 'suspended',
      subject: 'tervane_mod',
      detail: '',
    });
  });

  it('passes keys and the found signature to a given translator', () => {
    const seen: Array<[string, Record<string, string>]> = [];
    compatErrorText('compat:file_unverified:tactic:cat 2200', (key, values) => {
      seen.push([key, values]);
      return '';
    });
    expect(seen).toEqual([['compat.err.fileUnverified', { found: 'cat 2200' }]]);
  });
});
