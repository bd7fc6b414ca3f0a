import type { ComponentType } from 'react';
import { useStore } from 'zustand';
import { connectMemory } from '../connect';
import { LoadingScreen as ReadLoadingScreen } from '../loading';
import { useAppStore, type ReadProgress, type ViewId } from '../store';
import type { SearchBoxProps } from './Header';

// The screens the frame shows that other parts of the page provide. Each is chosen here and only here, so a
// finished screen replaces its stand-in in one line.

export { ConnectScreen } from '../connect';

export interface LoadingScreenProps {
  progress: ReadProgress | null;
}

/** The read's loading screen, naming the game from the read's edition, else from the last game status. */
export const LoadingScreen: ComponentType<LoadingScreenProps> = ({ progress }) => {
  const loadEdition = useAppStore((s) => s.loadEdition);
  const statusEdition = useStore(connectMemory, (s) => s.compat?.active?.edition ?? null);
  return <ReadLoadingScreen progress={progress} edition={loadEdition ?? statusEdition} />;
};

/** The header's search box; none until the player search provides it. */
export const SearchBox: ComponentType<SearchBoxProps> | undefined = undefined;

/** The views whose screens exist; the header keeps the other view buttons disabled. */
export const AVAILABLE_VIEWS: ReadonlySet<ViewId> = new Set<ViewId>();

/** The dialogs that set the managed club and add a manual job, listing teams from the club and nation directories. */
export const JOB_DIALOGS_ENABLED = true;
