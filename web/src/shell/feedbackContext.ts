import type { FeedbackDialogProps } from '../feedback';
import type { ReadStatus } from '../saves/types';
import type { AppState } from '../store';

const MAX_READER_INFO = 120;

/** What the open save says of the reader that wrote it: "1.16.0 · plugin/2.3"; "native" when it says nothing. */
export function readerInfo(status: ReadStatus | null): string | undefined {
  if (status === null) return undefined;
  const parts: string[] = [];
  if (status.reader_version) parts.push(status.reader_version);
  if (status.plugin_version) parts.push(`plugin/${status.plugin_version}`);
  if (parts.length === 0) return 'native';
  return Array.from(parts.join(' · ')).slice(0, MAX_READER_INFO).join('');
}

type FeedbackPlace = Pick<AppState, 'connState' | 'connError' | 'selectedUid' | 'view' | 'readStatus'>;

/** The feedback dialog's context: the screen it was opened from, the connection's error and the reader. */
export function feedbackContext(
  state: FeedbackPlace,
): Pick<FeedbackDialogProps, 'feature' | 'connError' | 'saveType'> {
  let feature: string;
  if (state.connState !== 'connected') feature = 'connect';
  else if (state.selectedUid !== null) feature = 'tessary';
  else feature = state.view;
  return {
    feature,
    connError: state.connState === 'error' ? (state.connError ?? undefined) : undefined,
    saveType: readerInfo(state.readStatus),
  };
}
