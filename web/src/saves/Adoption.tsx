import { Check, Database, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getLanguage } from '../prefs';
import { deleteAdoptionBackup, listAdoptionBackups } from './jobCommands';
import type { AdoptionBackup, AdoptionCandidate } from './types';

const ENGLISH_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
/** How long the adoption notice stays before it goes by itself. */
export const ADOPTION_NOTICE_MS = 6000;

/**
 * Day, short month and year: in English the day, the English month abbreviation and the year; in another
 * language its own format (Arabic with Latin digits), the English form when that fails.
 */
export function formatDayMonthYear(ms: number, language: string): string {
  const date = new Date(ms);
  const english = `${date.getDate()} ${ENGLISH_MONTHS[date.getMonth()]} ${date.getFullYear()}`;
  if (language === 'en' || language.startsWith('en-')) return english;
  try {
    const tag = language === 'ar' || language.startsWith('ar-') ? `${language}-u-nu-latn` : language;
    return new Intl.DateTimeFormat(tag, { day: 'numeric', month: 'short', year: 'numeric' }).format(date);
  } catch {
    return english;
  }
}

/** A size in decimal units: GB and MB and KB with one decimal place, bytes whole. */
export function formatBackupSize(bytes: number): string {
  if (bytes >= 1_000_000_000) return `${(bytes / 1_000_000_000).toFixed(1)} GB`;
  if (bytes >= 1_000_000) return `${(bytes / 1_000_000).toFixed(1)} MB`;
  if (bytes >= 1_000) return `${(bytes / 1_000).toFixed(1)} KB`;
  return `${bytes} B`;
}

/** The name the offer calls an earlier save by: its label, its club, else its stem. */
export function candidateName(candidate: AdoptionCandidate): string {
  return candidate.user_label || candidate.club_name || candidate.file_stem;
}

export interface AdoptionOfferProps {
  candidates: readonly AdoptionCandidate[];
  onAdopt: (fileStem: string) => Promise<void>;
  onDecline: (fileStem: string) => Promise<void>;
}

/** "Same career?": asked about the first candidate while there is one; it cannot be dismissed otherwise. */
export function AdoptionOffer({ candidates, onAdopt, onDecline }: AdoptionOfferProps) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const candidate = candidates[0];
  if (!candidate) return null;

  const run = async (action: (stem: string) => Promise<void>) => {
    setBusy(true);
    try {
      await action(candidate.file_stem);
    } catch {
      // A refused action leaves the question on the same candidate.
    } finally {
      setBusy(false);
    }
  };
  const date =
    candidate.last_read_at === null ? '—' : formatDayMonthYear(candidate.last_read_at, getLanguage());

  return (
    <div className="dialog-backdrop">
      <div
        className="dialog adoption-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="adoption-title"
      >
        <h2 id="adoption-title">{t('adoption.title')}</h2>
        <p>{t('adoption.body', { name: candidateName(candidate), date })}</p>
        <p className="adoption-counts">
          {t('adoption.counts', { tracked: candidate.tracked_count, notes: candidate.note_count })}
        </p>
        <div className="dialog-actions">
          <button type="button" disabled={busy} onClick={() => void run(onDecline)}>
            {t('adoption.decline')}
          </button>
          <button type="button" className="primary" disabled={busy} onClick={() => void run(onAdopt)}>
            {t('adoption.adopt')}
          </button>
        </div>
      </div>
    </div>
  );
}

/** The notice that the watchlist came over: gone on a click or after ADOPTION_NOTICE_MS. */
export function AdoptionNotice({ shown, onDismiss }: { shown: boolean; onDismiss: () => void }) {
  const { t } = useTranslation();
  useEffect(() => {
    if (!shown) return;
    const timer = setTimeout(onDismiss, ADOPTION_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [shown, onDismiss]);
  if (!shown) return null;
  return (
    <button type="button" className="adoption-notice" role="status" onClick={onDismiss}>
      <Check size={16} aria-hidden="true" />
      {t('adoption.recovered')}
    </button>
  );
}

async function loadBackups(): Promise<AdoptionBackup[]> {
  try {
    const listed = await listAdoptionBackups();
    return Array.isArray(listed) ? listed : [];
  } catch {
    return [];
  }
}

/** The settings block of adoption backups; shown only while there is one. */
export function AdoptionBackupsBlock() {
  const { t } = useTranslation();
  const [backups, setBackups] = useState<AdoptionBackup[]>([]);
  const [asking, setAsking] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    void loadBackups().then((listed) => {
      if (current) setBackups(listed);
    });
    return () => {
      current = false;
    };
  }, []);

  const remove = useCallback(async (fileName: string) => {
    try {
      await deleteAdoptionBackup(fileName);
    } catch {
      // The list shows what is left either way.
    }
    setAsking(null);
    try {
      const listed = await listAdoptionBackups();
      if (Array.isArray(listed)) setBackups(listed);
    } catch {
      // A failed reload keeps the rows shown.
    }
  }, []);

  if (backups.length === 0) return null;
  const language = getLanguage();
  return (
    <section className="settings-block adoption-backups">
      <h3>{t('adoption.backupsTitle')}</h3>
      <p className="settings-hint">{t('adoption.backupsHint')}</p>
      {backups.map((backup) => (
        <div key={backup.file_name} className="settings-row">
          <Database size={16} aria-hidden="true" />
          <div>
            <b title={backup.file_name}>{backup.file_name}</b>
            <div className="settings-sub">
              {t('adoption.backupMeta', {
                size: formatBackupSize(backup.size_bytes),
                date: backup.modified_ms === 0 ? '—' : formatDayMonthYear(backup.modified_ms, language),
              })}
            </div>
          </div>
          {asking === backup.file_name ? (
            <span className="settings-confirm">
              {t('adoption.backupDeleteConfirm')}
              <button type="button" className="danger" onClick={() => void remove(backup.file_name)}>
                {t('adoption.delete')}
              </button>
              <button type="button" onClick={() => setAsking(null)}>
                {t('adoption.cancel')}
              </button>
            </span>
          ) : (
            <button
              type="button"
              title={t('adoption.backupDelete')}
              aria-label={t('adoption.backupDelete')}
              onClick={() => setAsking(backup.file_name)}
            >
              <Trash2 size={16} aria-hidden="true" />
            </button>
          )}
        </div>
      ))}
    </section>
  );
}
