import { useTranslation } from 'react-i18next';
import { compatErrorText } from '../compat/compatErrorText';

export type GameStatus = 'unknown' | 'running' | 'notRunning';

const STATUS_KEYS = {
  unknown: 'shell.gameStatus.unknown',
  running: 'shell.gameStatus.running',
  notRunning: 'shell.gameStatus.notRunning',
} as const satisfies Record<GameStatus, string>;

/** The connect phase until the full connect screen arrives: the product title, the game's status, the error. */
export function PlainConnectScreen({ gameStatus, error }: { gameStatus: GameStatus; error: string | null }) {
  const { t } = useTranslation();
  return (
    <section className="connect-screen">
      <h1>{t('shell.productTitle')}</h1>
      <p data-testid="game-status">{t(STATUS_KEYS[gameStatus])}</p>
      {error !== null && (
        <p role="alert" data-testid="connect-error">
          {compatErrorText(error)}
        </p>
      )}
    </section>
  );
}
