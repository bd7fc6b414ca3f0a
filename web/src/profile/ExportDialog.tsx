import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke, isBrowserMode } from '../ipc';
import { DialogFrame } from '../shared/DialogFrame';
import { downloadText } from '../shared/download';
import { countFeature } from '../usage';
import { defaultFileName } from './aiExport';

export const PREVIEW_LIMIT = 12_000;

/** The preview of a text: cut after 12,000 characters with a note that copy and save carry it all. */
export function previewText(text: string, note: string): string {
  return text.length > PREVIEW_LIMIT ? `${text.slice(0, PREVIEW_LIMIT)}\n${note}` : text;
}

export interface ExportDialogProps {
  /** "{name} · {mode} mode" */
  title: string;
  json: string;
  markdown: string;
  onClose: () => void;
}

/** "Export for AI": the document as JSON or Markdown, to copy or to save as a file. */
export function ExportDialog({ title, json, markdown, onClose }: ExportDialogProps) {
  const { t } = useTranslation();
  const [format, setFormat] = useState<'json' | 'md'>('json');
  const [copied, setCopied] = useState(false);
  const [savedPath, setSavedPath] = useState<string | null>(null);
  const [downloaded, setDownloaded] = useState(false);
  const timers = useRef<number[]>([]);
  const text = format === 'json' ? json : markdown;

  useEffect(() => {
    countFeature('ai_export');
    const pending = timers.current;
    return () => pending.forEach((id) => window.clearTimeout(id));
  }, []);

  const later = (ms: number, run: () => void) => timers.current.push(window.setTimeout(run, ms));
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
      later(1600, () => setCopied(false));
    } catch {
      // A refused copy changes nothing.
    }
  };
  const save = async () => {
    if (isBrowserMode()) {
      // A browser has no save dialog of the shell: the file goes through the browser's own download.
      downloadText(
        defaultFileName(title, format),
        text,
        format === 'json' ? 'application/json;charset=utf-8' : 'text/markdown;charset=utf-8',
      );
      setDownloaded(true);
      later(4000, () => setDownloaded(false));
      return;
    }
    try {
      const path = await invoke<string | null>('save_text_file', {
        defaultName: defaultFileName(title, format),
        content: text,
      });
      if (!path) return;
      setSavedPath(path);
      later(4000, () => setSavedPath(null));
    } catch {
      // Saving fails quietly; the text can still be copied.
    }
  };

  return (
    <DialogFrame title={t('tessary.export.title')} className="ai-export-dialog" onClose={onClose}>
      <p className="dialog-sub">{title}</p>
      <div className="seg" role="group" aria-label={t('tessary.export.format')}>
        <button type="button" aria-pressed={format === 'json'} onClick={() => setFormat('json')}>
          {t('tessary.export.json')}
        </button>
        <button type="button" aria-pressed={format === 'md'} onClick={() => setFormat('md')}>
          {t('tessary.export.markdown')}
        </button>
      </div>
      <pre className="ai-export-preview" data-testid="ai-export-preview">
        {previewText(text, t('tessary.export.truncated'))}
      </pre>
      {savedPath && <p className="faint">{t('tessary.export.savedTo', { path: savedPath })}</p>}
      <footer className="dialog-footer">
        <button type="button" onClick={() => void copy()}>
          {copied ? t('tessary.export.copied') : t('tessary.export.copy')}
        </button>
        <button type="button" onClick={() => void save()}>
          {savedPath || downloaded ? t('tessary.export.saved') : t('tessary.export.save')}
        </button>
        <button type="button" onClick={onClose}>
          {t('tessary.export.close')}
        </button>
      </footer>
    </DialogFrame>
  );
}
