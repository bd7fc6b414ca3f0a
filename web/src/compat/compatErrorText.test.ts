import { describe, expect, it } from 'vitest';

import { splitCompatError } from '../db/dbUpdateError';
import englishChrome from '../../locales/en/chrome.json';
import { COMPAT_ERROR_TEXTS, compatErrorText, englishCompatTexts, isReadRefusal } from './compatErrorText';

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
    [
      'compat:game_blocks:tervane_mod:27.0.0+2486695',
      "The Tervane Mod can't start while Football Manager 27.0.0+2486695 is running. It supports Football Manager 26 only.",
    ],
    ['compat:game_blocks:tervane_mod:unknown', COMPAT_ERROR_TEXTS['compat.err.gameUnknown']],
    ['compat:no_game:tervane_mod:', 'Start FM and load your save'],
    ['cannot open C:\\x.fmf', 'cannot open C:\\x.fmf'],
    ['compat', 'compat'],
    ['Compat:read_refused:fm27:27.0.0', 'Compat:read_refused:fm27:27.0.0'],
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

describe('read refusals', () => {
  it.each([
    [
      'compat:read_refused:fm27:27.0.0+2486695',
      'This Football Manager 27 build (27.0.0+2486695) has not been verified for this version of FM Tessary yet, so nothing will be read from it. Please check for an FM Tessary update.',
    ],
    [
      'compat:read_refused:fm27_contract:steam:27.0.0+2486695',
      'FM Tessary checked this Football Manager 27 (27.0.0+2486695, Steam) and its game data did not match what FM Tessary can read safely, so nothing was saved. Send the build details so support can be added.',
    ],
    [
      'compat:read_refused:fm27_contract:microsoft_store:27.0.2',
      'FM Tessary checked this Football Manager 27 (27.0.2, Microsoft Store / Xbox app) and its game data did not match what FM Tessary can read safely, so nothing was saved. Send the build details so support can be added.',
    ],
    [
      'compat:read_refused:fm27_contract:unknown:27.0.2',
      'FM Tessary checked this Football Manager 27 (27.0.2) and its game data did not match what FM Tessary can read safely, so nothing was saved. Send the build details so support can be added.',
    ],
    [
      'compat:read_refused:fm27_contract:27.0.2',
      'FM Tessary checked this Football Manager 27 (27.0.2) and its game data did not match what FM Tessary can read safely, so nothing was saved. Send the build details so support can be added.',
    ],
    [
      'compat:read_refused:fm27_variant:epic:27.1.0',
      "This Football Manager 27 (27.1.0, Epic Games Store) uses game files FM Tessary hasn't verified yet, so nothing will be read from it. FM Tessary knows this version, but not this copy's build of it.",
    ],
    [
      'compat:read_refused:fm27_variant:27.1.0',
      "This Football Manager 27 (27.1.0) uses game files FM Tessary hasn't verified yet, so nothing will be read from it. FM Tessary knows this version, but not this copy's build of it.",
    ],
    [
      'compat:read_refused:read_check:26.2.1',
      "FM Tessary read Football Manager (26.2.1), but this read didn't check out (for example, the game closed or switched saves while it was being read), so nothing was saved and your earlier data is unchanged. Try Read again. If it keeps happening, send the build details.",
    ],
    [
      'compat:read_refused:no_players:26.2.1',
      'FM Tessary connected to Football Manager (26.2.1) but found no players, so nothing was saved and your earlier data is unchanged. Load your career in the game (not the main menu or a loading screen), then try Read again.',
    ],
    ['compat:read_refused:unknown_build:FM27', COMPAT_ERROR_TEXTS['compat.notice.unknownBuild']],
    [
      'compat:read_refused:unsupported:25.4.0',
      'This Football Manager version (25.4.0) is not supported by FM Tessary, so nothing will be read from it.',
    ],
    [
      'compat:read_refused:fm26:26.0.0',
      'This Football Manager version (26.0.0) is not supported by FM Tessary, so nothing will be read from it.',
    ],
  ])('words %s', (text, shown) => {
    expect(compatErrorText(text)).toBe(shown);
  });

  it('keeps the colons of a version in the build of a refusal without a store', () => {
    expect(compatErrorText('compat:read_refused:read_check:a:b')).toContain('Football Manager (a:b)');
  });

  it.each([
    ['compat:read_refused:no_players:26.2.1', true],
    ['compat:read_refused:', true],
    ['compat:read_refused', false],
    ['compat:file_unverified:tactic:x', false],
    ['Football Manager is not running', false],
    [null, false],
  ])('tells whether %s is a refused read', (text, refused) => {
    expect(isReadRefusal(text)).toBe(refused);
  });
});

describe('the English table', () => {
  function lookup(key: string): unknown {
    return key
      .split('.')
      .reduce<unknown>((node, part) => (node as Record<string, unknown> | undefined)?.[part], englishChrome);
  }

  it('holds every compat wording with the built-in English text', () => {
    const differing = Object.entries(COMPAT_ERROR_TEXTS).filter(([key, text]) => lookup(key) !== text);
    expect(differing).toEqual([]);
  });

  it.each([
    [{ n: '1', total: '1' }, '1 of 1 feature available for this game.'],
    [{ n: '2', total: '1200' }, '2 of 1,200 features available for this game.'],
  ])('words the feature count %j in its plural form', (values, expected) => {
    expect(englishCompatTexts('compat.notice.features', values)).toBe(expected);
  });
});
