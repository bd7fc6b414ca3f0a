export type Edition = 'fm26' | 'fm27';

export function editionOfSaveId(saveId: string): Edition {
  return saveId.startsWith('fm27_') ? 'fm27' : 'fm26';
}

export function gameNameOfEdition(edition: string | null | undefined): string {
  if (edition === 'fm27') return 'FM27';
  if (edition === 'fm26') return 'FM 2026';
  return 'Football Manager';
}

/** A capability of the compatibility status, with at least its availability's state. */
export interface CapabilityLike {
  availability?: { state?: string } | null;
}

export function isCapabilityAvailable(capability: CapabilityLike | null | undefined): boolean {
  return capability?.availability?.state === 'available';
}
