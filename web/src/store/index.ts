export { appStore, createAppStore, initialAppState, resetAppStoreForTests, useAppStore } from './appStore';
export type { AppActions, AppState, AppStoreState, ConnState, Phase, ReadProgress } from './appStore';
export { LENSES, isLens, lensKey, rememberedLens, rememberLens } from './lens';
export type { Lens } from './lens';
export { NAV_HISTORY_LIMIT, VIEWS, applyRequest, pushHistory, samePlace } from './navigation';
export type { NavClub, NavPlace, NavRequest, ViewId } from './navigation';
export { currentEdition, currentGameTime, registerSaveCache, setGameDate } from './saveContext';
