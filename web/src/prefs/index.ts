export * from './prefStore';
export * from './playerList';
export * from './lifecycle';
export * from './flags';
