import { compatErrorText } from '../compat/compatErrorText';
import { gameNameOfEdition } from '../shared/edition';

export type ConnectStatusKind = 'error' | 'running' | 'waiting';

/** An error detail wins over the game's state, whether or not the game runs. */
export function connectStatusKind(detail: string | null, running: boolean): ConnectStatusKind {
  if (detail !== null) return 'error';
  return running ? 'running' : 'waiting';
}

/** Any text lookup by key, such as the page's translator. */
export type TextLookup = (key: string, values: Record<string, string>) => string;

/**
 * The connect screen's status line: the wording of the error, the running game (named after the edition the
 * compatibility status gave), or the wait for the game.
 */
export function connectStatusText(
  translate: TextLookup,
  { detail, running, edition }: { detail: string | null; running: boolean; edition: string | null },
): string {
  switch (connectStatusKind(detail, running)) {
    case 'error':
      return compatErrorText(detail!, translate);
    case 'running':
      return translate('connect.statusRunning', { game: gameNameOfEdition(edition) });
    case 'waiting':
      return translate('connect.statusWaiting', {});
  }
}
