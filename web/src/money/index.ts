export * from './currencies';
export * from './money';
export * from './units';
export * from './bands';
export * from './scores';
