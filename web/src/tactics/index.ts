export { TacticsView } from './TacticsView';
export { TacticFormation } from './TacticFormation';
export { importTacticFile, listImportedTactics } from './tacticData';
export type { DecodedSlot, ImportedTactic, TacticImport } from './tacticData';
export { LABEL_WIDTH_MAX, labelWidths, slotPlaces } from './formationPlaces';
export type { SlotPlace, TacticPhase } from './formationPlaces';
export { TacticSquadFit } from './TacticSquadFit';
export { TacticRecruit } from './TacticRecruit';
