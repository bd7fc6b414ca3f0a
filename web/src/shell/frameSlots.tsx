import type { ComponentType } from 'react';
import { useStore } from 'zustand';
import { AnalysisView } from '../analysis';
import { AssistantWorkspace, type AssistantNav } from '../assistant';
import { connectMemory } from '../connect';
import { LoadingScreen as ReadLoadingScreen } from '../loading';
import { NationView } from '../nation/NationView';
import { HeaderSearch } from '../players/HeaderSearch';
import { PlayerTable } from '../players/PlayerTable';
import { SearchView } from '../players/SearchView';
import { StaffView } from '../staff/StaffView';
import { TacticsView } from '../tactics';
import { TeamView } from '../team/TeamView';
import { TervaneView } from '../tervane';
import { useAppStore, type Lens, type NavClub, type ReadProgress, type ViewId } from '../store';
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

/** The header's search box with its typeahead. */
export const SearchBox: ComponentType<SearchBoxProps> | undefined = HeaderSearch;

/** The views whose screens exist; the header keeps the other view buttons disabled. */
export const AVAILABLE_VIEWS: ReadonlySet<ViewId> = new Set<ViewId>([
  'analysis',
  'assistant',
  'nation',
  'player',
  'search',
  'staff',
  'tactics',
  'team',
  'tervane',
]);

export interface ViewScreenProps {
  view: ViewId;
  lens: Lens;
  /** The text last submitted from the header's search box. */
  searchText: string;
  onOpenPlayer: (uid: number) => void;
  onOpenClub: (club: NavClub) => void;
  onOpenNation: (nationId: number) => void;
  /** What the assistant's answers may open in the app. */
  assistantNav: AssistantNav;
}

/** The screen of a view that exists; null for the others. */
export function ViewScreen({
  view,
  lens,
  searchText,
  onOpenPlayer,
  onOpenClub,
  onOpenNation,
  assistantNav,
}: ViewScreenProps) {
  if (view === 'player') return <PlayerTable lens={lens} onOpenPlayer={onOpenPlayer} />;
  if (view === 'search')
    return (
      <SearchView
        query={searchText}
        lens={lens}
        onOpenPlayer={onOpenPlayer}
        onOpenClub={onOpenClub}
        onOpenNation={onOpenNation}
      />
    );
  if (view === 'staff') return <StaffView lens={lens} />;
  if (view === 'team') return <TeamView lens={lens} />;
  if (view === 'analysis') return <AnalysisView lens={lens} />;
  if (view === 'nation') return <NationView lens={lens} />;
  if (view === 'tactics') return <TacticsView lens={lens} />;
  if (view === 'tervane') return <TervaneView />;
  if (view === 'assistant') return <AssistantWorkspace nav={assistantNav} />;
  return null;
}

/** The dialogs that set the managed club and add a manual job, listing teams from the club and nation directories. */
export const JOB_DIALOGS_ENABLED = true;
