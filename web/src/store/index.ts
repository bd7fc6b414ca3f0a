export { appStore, createAppStore, initialAppState, resetAppStoreForTests, useAppStore } from './appStore';
export type { AppActions, AppState, AppStoreState, ConnState, Phase, ReadProgress } from './types';
export { LENSES, isLens, lensKey, rememberedLens, rememberLens } from './lens';
export type { Lens } from './lens';
export { NAV_HISTORY_LIMIT, VIEWS, applyRequest, pushHistory, samePlace } from './navigation';
export type { NavClub, NavPlace, NavRequest, ViewId } from './navigation';
export {
  currentEdition,
  currentGameTime,
  registerSaveCache,
  resetPageCaches,
  setGameDate,
} from './saveContext';
export { activeHintOf, asLoadProgress, createLoadGame } from './loadGame';
export { MANAGER_PICK_KEY } from './jobsSlice';
export type { CopyAdoptedSettings, LoadGameOptions, LoadGameResult } from './loadGame';
export { createSaveSteps, initialSaveStepState } from './saveSteps';
export type { SaveStepActions, SaveStepState } from './saveSteps';
export { COMPARE_LIMIT, toggledCompare } from './compareSlice';
export type { CompareActions, CompareEntry, StaffCompareEntry } from './compareSlice';
