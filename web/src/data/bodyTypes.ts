export interface BodyType {
  gameName: string;
  label: string;
  description: string;
  /** Text key under `bodyType.`. */
  key: 'lean' | 'leanAthletic' | 'athletic' | 'powerful' | 'heavy';
}

/** The game's body types by index. */
export const BODY_TYPES: readonly BodyType[] = [
  { gameName: 'Ectomorph', label: 'Lean', description: 'Slight, light frame', key: 'lean' },
  {
    gameName: 'Ecto-Mesomorph',
    label: 'Lean-Athletic',
    description: 'Lean but athletic',
    key: 'leanAthletic',
  },
  { gameName: 'Mesomorph', label: 'Athletic', description: 'Balanced, athletic build', key: 'athletic' },
  { gameName: 'Meso-Endomorph', label: 'Powerful', description: 'Athletic but heavy-set', key: 'powerful' },
  { gameName: 'Endomorph', label: 'Heavy', description: 'Stocky, powerful frame', key: 'heavy' },
];

export function bodyTypeName(index: number): string | null {
  return Number.isInteger(index) ? (BODY_TYPES[index]?.gameName ?? null) : null;
}
