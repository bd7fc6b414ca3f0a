import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hasTransport } from '../ipc';
import { appStore, useAppStore, type ViewId } from '../store';
import { AboutDialog } from './AboutDialog';
import { BootSplash } from './BootSplash';
import { CommunityNotice } from './CommunityNotice';
import { startConnectPoll } from './connectPoll';
import { Header } from './Header';
import { LensChoice } from './LensChoice';
import { PlainConnectScreen, type GameStatus } from './PlainConnectScreen';
import { saveLine } from './saveLine';
import { TitleBar } from './TitleBar';
import { isPartialRefresh, liveStatus } from './titleBarState';

// The views whose screens exist; the header keeps the other view buttons disabled.
const AVAILABLE_VIEWS: ReadonlySet<ViewId> = new Set();

function FrameTitleBar() {
  const { t } = useTranslation();
  const phase = useAppStore((s) => s.phase);
  const scope = useAppStore((s) => s.scope);
  const readStatus = useAppStore((s) => s.readStatus);
  const connState = useAppStore((s) => s.connState);
  const liveRead = useAppStore((s) => s.liveRead);
  const readFailure = useAppStore((s) => s.readFailure);
  let text = '';
  if (phase === 'connect') text = t('shell.noSaveTitle');
  else if (phase === 'loading') text = t('shell.readingSaveTitle');
  else if (phase !== 'boot') text = saveLine(scope, readStatus, (id) => t('shell.saveId', { id }));
  const inApp = phase === 'app';
  return (
    <TitleBar
      context={text}
      partial={inApp && isPartialRefresh(readStatus)}
      status={inApp ? liveStatus({ connState, liveRead, readFailure }) : null}
    />
  );
}

function AppLayout() {
  const view = useAppStore((s) => s.view);
  const lens = useAppStore((s) => s.mode);
  const canGoBack = useAppStore((s) => s.navHistory.length > 0);
  const [aboutOpen, setAboutOpen] = useState(false);
  const { goBack, setView } = appStore.getState();
  return (
    <>
      <Header
        view={view}
        lens={lens}
        canGoBack={canGoBack}
        onBack={goBack}
        onView={setView}
        onAbout={() => setAboutOpen(true)}
        availableViews={AVAILABLE_VIEWS}
      />
      {/* No notice bars exist yet, so nothing holds the notice back. */}
      <CommunityNotice heldBack={false} />
      {aboutOpen && <AboutDialog onClose={() => setAboutOpen(false)} />}
    </>
  );
}

/**
 * Polls the game's status while the connect screen shows. The compatibility status is kept for the full
 * connect screen; the plain one shows only whether the game runs.
 */
function ConnectPhase() {
  const connState = useAppStore((s) => s.connState);
  const connError = useAppStore((s) => s.connError);
  const [gameStatus, setGameStatus] = useState<GameStatus>('unknown');
  const [, setCompatStatus] = useState<unknown>(null);

  useEffect(() => {
    if (!hasTransport()) return;
    return startConnectPoll({
      onReaderStatus(status) {
        appStore.setState({ detected: status.running });
        setGameStatus(status.running ? 'running' : 'notRunning');
      },
      onCompatStatus: setCompatStatus,
    });
  }, []);

  return <PlainConnectScreen gameStatus={gameStatus} error={connState === 'error' ? connError : null} />;
}

/** The root of the page: boots the store once and shows the screen of the current phase. */
export function AppFrame() {
  const phase = useAppStore((s) => s.phase);
  const pickMode = useAppStore((s) => s.pickMode);

  useEffect(() => {
    if (appStore.getState().phase === 'boot') void appStore.getState().boot();
  }, []);

  return (
    <div className="app-frame" data-phase={phase}>
      <FrameTitleBar />
      {phase === 'app' && <AppLayout />}
      <main>
        {phase === 'boot' && <BootSplash />}
        {phase === 'connect' && <ConnectPhase />}
        {phase === 'mode-select' && <LensChoice onPick={pickMode} />}
      </main>
    </div>
  );
}
