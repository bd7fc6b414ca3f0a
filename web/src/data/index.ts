export * from './attributeLabels';
export * from './gameDate';
export * from './positions';
export * from './bodyTypes';
export * from './recommendation';
export * from './engineGlue';
