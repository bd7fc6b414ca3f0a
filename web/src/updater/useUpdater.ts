import { useEffect, useMemo, useState } from 'react';
import { updaterPlugin } from './plugin';
import { setUpdateRequirement } from './requirement';
import { Updater, type UpdaterHandle, type UpdateState } from './updaterCore';

/**
 * One updater for the calling screen, alive while it is mounted. An automatic one checks at once and every 4
 * hours, silently; the other checks only when told (or once at its start, with `checkAtStart`). Every check renews the page's update requirement.
 */
export function useUpdater(automatic: boolean, checkAtStart = false): UpdaterHandle {
  const [state, setState] = useState<UpdateState>({ phase: 'idle' });
  const [updater] = useState(
    () =>
      new Updater({
        automatic,
        checkAtStart,
        plugin: updaterPlugin,
        onState: setState,
        onRequirement: setUpdateRequirement,
      }),
  );
  useEffect(() => {
    updater.start();
    return () => updater.stop();
  }, [updater]);
  return useMemo(
    () => ({
      state,
      checkNow: () => updater.checkNow(),
      download: () => updater.download(),
      install: () => updater.install(),
      retry: () => updater.retry(),
      cancel: () => updater.cancel(),
      dismiss: () => updater.dismiss(),
    }),
    [state, updater],
  );
}
