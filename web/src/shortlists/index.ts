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
