import type { ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import type { ReadProgress, ViewId } from '../store';
import type { SearchBoxProps } from './Header';

// The screens the frame shows that other parts of the page provide. Each is chosen here and only here, so a
// finished screen replaces its stand-in in one line.

export { ConnectScreen } from '../connect';

export interface LoadingScreenProps {
  progress: ReadProgress | null;
}

/** Stand-in for the read's loading screen: the phase title and how far the read has come. */
export const LoadingScreen: ComponentType<LoadingScreenProps> = ({ progress }) => {
  const { t } = useTranslation();
  return (
    <section className="loading-screen" role="status">
      <h1>{t('shell.readingSaveTitle')}</h1>
      {progress && progress.total > 0 && <progress value={progress.done} max={progress.total} />}
    </section>
  );
};

/** The header's search box; none until the player search provides it. */
export const SearchBox: ComponentType<SearchBoxProps> | undefined = undefined;

/** The views whose screens exist; the header keeps the other view buttons disabled. */
export const AVAILABLE_VIEWS: ReadonlySet<ViewId> = new Set<ViewId>();
