export { buildTopRoleCatalog, precomputeEfficiency, precomputeTopRole } from './topRoleCatalog';
export type { TopRole, TopRoleCatalog } from './topRoleCatalog';
export { familiarityFactor, foldSlot } from './familiarity';
