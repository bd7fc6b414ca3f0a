import { useEffect, useState } from 'react';
import { POS_OVERRIDE_EVENT, readPositionOverrides } from '../profile/profileStorage';
import {
  FORMATION_EVENT,
  consideredFrom,
  readFormationPhase,
  readSaveFormation,
  type ConsideredPositions,
  type FormationPhase,
  type ResolvedFormation,
} from '../planning';

/** The save's stored formation and the phase the workbench shows, re-read whenever either is changed. */
export function useSaveFormation(saveId: string | null): {
  formation: ResolvedFormation;
  phase: FormationPhase;
} {
  const read = () => ({
    formation: readSaveFormation(saveId ?? ''),
    phase: saveId ? readFormationPhase(saveId) : ('ip' as const),
  });
  const [state, setState] = useState(read);
  useEffect(() => {
    const refresh = () => setState(read());
    refresh();
    window.addEventListener(FORMATION_EVENT, refresh);
    return () => window.removeEventListener(FORMATION_EVENT, refresh);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [saveId]);
  return state;
}

/** The positions the user files players under in a save, re-read when the profile changes one. */
export function useConsideredPositions(saveId: string | null): ConsideredPositions {
  const [considered, setConsidered] = useState(() => consideredFrom(readPositionOverrides(saveId)));
  useEffect(() => {
    const refresh = () => setConsidered(consideredFrom(readPositionOverrides(saveId)));
    refresh();
    window.addEventListener(POS_OVERRIDE_EVENT, refresh);
    return () => window.removeEventListener(POS_OVERRIDE_EVENT, refresh);
  }, [saveId]);
  return considered;
}
