import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invokeTimed, isBrowserMode } from '../ipc';
import { downloadText } from '../shared/download';
import { withLensFog } from '../scout/lensFog';
import { appStore, type AppStoreState } from '../store';

/** The outcome of the last export: the number written and the file, or −1 and the error's text. */
export interface ExportMessage {
  n: number;
  path: string;
}

/** The filter of the whole match set: the store's effective filter in its sex context, through the lens. */
export function exportFilter(state: AppStoreState) {
  return withLensFog(
    state._effectiveFilter({ ...state.filter, sex: state.ctxSex }),
    state.mode,
    state.hideAbility,
  );
}

interface MatchingIdsText {
  name: string;
  text: string;
  count: number;
}

/** Writes the uids of every player matching the store's filter; null when the user cancelled the dialog. */
export async function exportMatchingIds(state: AppStoreState): Promise<ExportMessage | null> {
  try {
    if (isBrowserMode()) {
      // No save dialog in a browser: the back end gives the file's content and the browser downloads it.
      const file = await invokeTimed<MatchingIdsText>('db_matching_uids_text', {
        filter: exportFilter(state),
      });
      downloadText(file.name, file.text);
      return { n: file.count, path: file.name };
    }
    const answer = await invokeTimed<[string, number] | null>('db_export_matching_uids', {
      filter: exportFilter(state),
    });
    if (answer == null) return null;
    return { n: answer[1], path: answer[0] };
  } catch (error) {
    console.error('[export-ids]', error);
    return { n: -1, path: error instanceof Error ? error.message : String(error) };
  }
}

/** The "Export IDs" button with the message of the last export beside it. */
export function ExportIdsButton({ getState = appStore.getState }: { getState?: () => AppStoreState }) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<ExportMessage | null>(null);
  const run = async () => {
    setMessage(null);
    setBusy(true);
    try {
      setMessage(await exportMatchingIds(getState()));
    } finally {
      setBusy(false);
    }
  };
  return (
    <span className="fmt-export-ids">
      <button
        type="button"
        className="btn btn-ghost"
        title={t('players.export.tip')}
        disabled={busy}
        onClick={run}
      >
        {busy ? t('players.export.busy') : t('players.export.label')}
      </button>
      {message && (
        <span
          className={message.n >= 0 ? 'fmt-export-msg' : 'fmt-export-msg error'}
          title={message.path}
          role="status"
        >
          {message.n >= 0 ? t('players.export.wrote', { n: message.n }) : t('players.export.failed')}
        </span>
      )}
    </span>
  );
}
