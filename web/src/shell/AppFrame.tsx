import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hasTransport } from '../ipc';
import { appStore, useAppStore } from '../store';
import { BootSplash } from './BootSplash';
import { startConnectPoll } from './connectPoll';
import { LensChoice } from './LensChoice';
import { PlainConnectScreen, type GameStatus } from './PlainConnectScreen';
import { saveLine } from './saveLine';

function TitleText() {
  const { t } = useTranslation();
  const phase = useAppStore((s) => s.phase);
  const scope = useAppStore((s) => s.scope);
  const readStatus = useAppStore((s) => s.readStatus);
  let text = '';
  if (phase === 'connect') text = t('shell.noSaveTitle');
  else if (phase === 'loading') text = t('shell.readingSaveTitle');
  else if (phase !== 'boot') text = saveLine(scope, readStatus, (id) => t('shell.saveId', { id }));
  return <header data-testid="title-text">{text}</header>;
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
      {phase !== 'boot' && <TitleText />}
      <main>
        {phase === 'boot' && <BootSplash />}
        {phase === 'connect' && <ConnectPhase />}
        {phase === 'mode-select' && <LensChoice onPick={pickMode} />}
      </main>
    </div>
  );
}
