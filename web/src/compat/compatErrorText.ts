/**
 * The page's one translator of error texts from imports, exports, companion-mod commands and reads. A text
 * beginning "compat:" is split into code, subject and detail and shown in the page's own wording; any
 * other text is shown as it is.
 */
import { IntlMessageFormat } from 'intl-messageformat';
import { DB_UPDATE_TEXTS, dbUpdateMessage, splitCompatError } from '../db/dbUpdateError';

/** Built-in English texts of every wording below; the page's tables carry the same texts under these keys. */
export const COMPAT_ERROR_TEXTS = {
  'compat.err.fileUnverified':
    "This file's format ({found}) has not been verified by FM Tessary. It may come from a newer Football Manager. Nothing was imported.",
  'compat.err.wrongEdition':
    'This file is from a different Football Manager edition than the open career. Nothing was imported.',
  'compat.err.notCertified': 'This feature is not available yet for this Football Manager edition.',
  'compat.err.gameUnknown':
    "The Tervane Mod can't start while a Football Manager whose version could not be read is running. It supports Football Manager 26 only.",
  'compat.err.gameBlocks':
    "The Tervane Mod can't start while Football Manager {found} is running. It supports Football Manager 26 only.",
  'tervane.pill.error': 'Start FM and load your save',
  'tervane.pausedBody':
    "The Tervane Mod is paused in this version. It finds Football Manager by name, so while Football Manager 27 can be on the same PC we can't yet guarantee it only ever touches Football Manager 26. It will return in an update once it can be tied to a single game. Everything else in FM Tessary works as before, and mod files already on your PC are left untouched.",
  ...DB_UPDATE_TEXTS,
  'compat.notice.fm27Detected':
    'This Football Manager 27 build ({build}) has not been verified for this version of FM Tessary yet, so nothing will be read from it. Please check for an FM Tessary update.',
  'compat.notice.fm27Variant':
    "This Football Manager 27 ({build}, {store}) uses game files FM Tessary hasn't verified yet, so nothing will be read from it. FM Tessary knows this version, but not this copy's build of it.",
  'compat.notice.fm27VariantUnknownStore':
    "This Football Manager 27 ({build}) uses game files FM Tessary hasn't verified yet, so nothing will be read from it. FM Tessary knows this version, but not this copy's build of it.",
  'compat.notice.fm27Contract':
    'FM Tessary checked this Football Manager 27 ({build}, {store}) and its game data did not match what FM Tessary can read safely, so nothing was saved. Send the build details so support can be added.',
  'compat.notice.fm27ContractUnknownStore':
    'FM Tessary checked this Football Manager 27 ({build}) and its game data did not match what FM Tessary can read safely, so nothing was saved. Send the build details so support can be added.',
  'compat.notice.readCheck':
    "FM Tessary read Football Manager ({build}), but this read didn't check out (for example, the game closed or switched saves while it was being read), so nothing was saved and your earlier data is unchanged. Try Read again. If it keeps happening, send the build details.",
  'compat.notice.noPlayers':
    'FM Tessary connected to Football Manager ({build}) but found no players, so nothing was saved and your earlier data is unchanged. Load your career in the game (not the main menu or a loading screen), then try Read again.',
  'compat.notice.unknownBuild':
    "The running game's version could not be read, so nothing will be read from it. FM Tessary only reads a Football Manager whose version it can confirm.",
  'compat.notice.unsupportedVersion':
    'This Football Manager version ({build}) is not supported by FM Tessary, so nothing will be read from it.',
  'compat.notice.otherAlsoRunning':
    'Another Football Manager ({build}) is also running. FM Tessary reads your Football Manager 26 game and leaves the other one alone.',
  'compat.notice.features':
    '{n, number} of {total, plural, one {# feature} other {# features}} available for this game.',
} as const;

export type CompatTextKey = keyof typeof COMPAT_ERROR_TEXTS;

export type CompatTranslate = (key: CompatTextKey, values: Record<string, string>) => string;

/** The English texts with their {placeholders} filled in and their counts in the right plural form. */
export const englishCompatTexts: CompatTranslate = (key, values) =>
  String(new IntlMessageFormat(COMPAT_ERROR_TEXTS[key], 'en').format(values));

/** Stores whose name the page shows beside a build; any other store word is worded without a store. */
const STORE_NAMES: Readonly<Record<string, string>> = {
  steam: 'Steam',
  epic: 'Epic Games Store',
  microsoft_store: 'Microsoft Store / Xbox app',
};

export const READ_REFUSED_PREFIX = 'compat:read_refused:';

/** A refused read, which the user can answer by sending the build's details. */
export function isReadRefusal(text: string | null | undefined): boolean {
  return typeof text === 'string' && text.startsWith(READ_REFUSED_PREFIX);
}

/** "{store}:{build}" of a refusal that names the copy's store; a detail without a colon is all build. */
function storeAndBuild(detail: string): { store: string | null; build: string } {
  const colon = detail.indexOf(':');
  if (colon < 0) return { store: null, build: detail };
  return { store: detail.slice(0, colon), build: detail.slice(colon + 1) };
}

function readRefusedText(subject: string, detail: string, translate: CompatTranslate): string {
  switch (subject) {
    case 'fm27':
      return translate('compat.notice.fm27Detected', { build: detail });
    case 'fm27_variant':
    case 'fm27_contract': {
      const { store, build } = storeAndBuild(detail);
      const storeName = store === null ? undefined : STORE_NAMES[store];
      const variant = subject === 'fm27_variant';
      if (storeName === undefined)
        return translate(
          variant ? 'compat.notice.fm27VariantUnknownStore' : 'compat.notice.fm27ContractUnknownStore',
          { build },
        );
      return translate(variant ? 'compat.notice.fm27Variant' : 'compat.notice.fm27Contract', {
        build,
        store: storeName,
      });
    }
    case 'read_check':
      return translate('compat.notice.readCheck', { build: detail });
    case 'no_players':
      return translate('compat.notice.noPlayers', { build: detail });
    case 'unknown_build':
      return translate('compat.notice.unknownBuild', {});
    default:
      // "unsupported", "fm26" and subjects added later all say the build is not supported.
      return translate('compat.notice.unsupportedVersion', { build: detail });
  }
}

/** The text to show for an error text. */
export function compatErrorText(text: string, translate: CompatTranslate = englishCompatTexts): string {
  const parts = splitCompatError(text);
  if (parts === null) return text;
  switch (parts.code) {
    case 'file_unverified':
      return translate('compat.err.fileUnverified', { found: parts.detail });
    case 'wrong_edition':
      return translate('compat.err.wrongEdition', {});
    case 'not_certified':
      return translate('compat.err.notCertified', {});
    case 'game_blocks':
      return parts.detail === 'unknown'
        ? translate('compat.err.gameUnknown', {})
        : translate('compat.err.gameBlocks', { found: parts.detail });
    case 'no_game':
      return translate('tervane.pill.error', {});
    case 'suspended':
      return translate('tervane.pausedBody', {});
    case 'db_update':
      return dbUpdateMessage(text, translate) ?? text;
    case 'read_refused':
      return readRefusedText(parts.subject, parts.detail, translate);
    default:
      // Codes the page has no wording for yet are shown as they came.
      return text;
  }
}
