// The squad-planning rules shared by the club page and the Nation view: pure functions, no view state.
export * from './formations';
export * from './storage';
export * from './familiarity';
export * from './fits';
export * from './autoXi';
export * from './bestPerPosition';
export * from './advice';
export * from './lru';
export * from './depth';
export * from './gaps';
export * from './sales';
export * from './targets';
export * from './transferPlan';
export * from './lensFits';
