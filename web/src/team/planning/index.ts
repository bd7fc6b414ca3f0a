// The squad-planning rules shared by the club page and the Nation view: pure functions, no view state.
export * from './formations';
export * from './storage';
export * from './familiarity';
export * from './fits';
export * from './autoXi';
export * from './bestPerPosition';
export * from './advice';
