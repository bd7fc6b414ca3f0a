export { CommandPalette } from './CommandPalette';
export type { CommandPaletteProps } from './CommandPalette';
export type { PaletteAction } from './paletteModel';
