export {
  DEFAULT_LIST_ID,
  DEFAULT_LIST_NAME,
  defaultCollection,
  legacyShortlistKey,
  loadShortlistCollection,
  shortlistUnion,
  shortlistsKey,
  syncTrackedPlayers,
} from './collection';
export type { Shortlist, ShortlistCollection } from './collection';
export { newShortlistId, targetList } from './operations';
export {
  IMPORT_CHECK_CHUNK,
  SHORTLIST_SYNC_MS,
  checkImportedUids,
  chooseNamedPlayer,
  createShortlistActions,
  pastedLines,
} from './shortlistSlice';
export type { CheckedUids, ImportResult, ShortlistActions } from './shortlistSlice';
export { AddToListPopover } from './AddToListPopover';
export type { AddToListPopoverProps } from './AddToListPopover';
export { ShortlistManager } from './ShortlistManager';
export type { ShortlistManagerProps } from './ShortlistManager';
export { GAME_FILE_COMMANDS_READY, exportGameShortlist, importGameShortlist } from './gameFiles';
export type { GameImportTarget, ImportedGameShortlist, ShortlistKind } from './gameFiles';
