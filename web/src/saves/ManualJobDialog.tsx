import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { RichText } from '../i18n';
import { NationFlag } from '../shared/images';
import { Crest } from '../shared/YoursGroup';
import { JobDialog, JobSearch, useJobAction } from './JobDialog';
import {
  searchClubs,
  searchNations,
  useDirectorySearch,
  type DirectoryClub,
  type DirectoryContext,
  type DirectoryNation,
} from './teamDirectory';
import { manualJobAddsNation } from './manualJob';
import type { ManagerEntry } from './types';

export interface ManualJobDialogProps extends DirectoryContext {
  roster: readonly ManagerEntry[];
  managedClubName: string | null;
  managedNationName: string | null;
  /** Each rejects with the command's error text, which the dialog shows. */
  onAdd: (entityId: number, isNation: boolean) => Promise<void>;
  onRemove: (entityId: number, isNation: boolean) => Promise<void>;
  onClose: () => void;
}

/** The team detection found, as the intro names it; null when there is none. */
export function detectedTeamName(
  roster: readonly ManagerEntry[],
  managedClubName: string | null,
  managedNationName: string | null,
): string | null {
  if (roster.some((entry) => entry.club_id !== null))
    return managedClubName || roster.find((entry) => entry.club_id !== null)?.club_name || null;
  return managedNationName || roster.find((entry) => entry.nation_id !== null)?.nation_name || null;
}

function manualName(entry: ManagerEntry): string {
  return entry.nation_name ?? entry.club_name ?? String(entry.entity_id);
}

/** Adds the one job the game does not record: a national team beside a club, or a club beside a nation. */
export function ManualJobDialog(props: ManualJobDialogProps) {
  const { t } = useTranslation();
  const nationMode = manualJobAddsNation(props.roster);
  const [text, setText] = useState('');
  const { busy, error, run } = useJobAction(props.onClose);
  const { sex, scoutFog } = props;
  const { rows, loading } = useDirectorySearch<DirectoryClub | DirectoryNation>(
    text,
    (q) => (nationMode ? searchNations(q, { sex, scoutFog }) : searchClubs(q, { sex, scoutFog })),
    [nationMode, sex, scoutFog],
  );

  const detected = detectedTeamName(props.roster, props.managedClubName, props.managedNationName);
  const manual = props.roster.find((entry) => entry.manual);

  return (
    <JobDialog
      titleId="manual-job-title"
      title={t(nationMode ? 'manualJob.titleNation' : 'manualJob.titleClub')}
      onClose={props.onClose}
    >
      <p className="job-dialog-intro">
        {detected === null ? (
          t('manualJob.noTeam')
        ) : (
          <RichText
            k={nationMode ? 'manualJob.introNation' : 'manualJob.introClub'}
            values={{ name: detected }}
            components={{ b: <b /> }}
          />
        )}
      </p>
      {manual && (
        <p className="job-dialog-manual">
          {t('manualJob.added', { name: manualName(manual) })}
          <button
            type="button"
            disabled={busy}
            onClick={() => void run(() => props.onRemove(manual.entity_id, manual.club_id === null))}
          >
            {t('manualJob.remove')}
          </button>
        </p>
      )}
      <JobSearch
        label={t(nationMode ? 'manualJob.searchNations' : 'manualJob.searchClubs')}
        placeholder={t('manualJob.searchPlaceholder')}
        value={text}
        onChange={setText}
      />
      {error && (
        <p className="job-dialog-error" role="alert">
          {error}
        </p>
      )}
      <div className="job-dialog-list" role="list">
        {rows.length === 0 && loading && <p className="job-dialog-note">{t('manualJob.searching')}</p>}
        {rows.length === 0 && !loading && <p className="job-dialog-note">{t('manualJob.empty')}</p>}
        {rows.map((row) => (
          <button
            key={row.id}
            type="button"
            role="listitem"
            className="job-dialog-row"
            disabled={busy}
            onClick={() => void run(() => props.onAdd(row.id, nationMode))}
          >
            {nationMode ? (
              <NationFlag nationId={row.id} nation={row.name} size={15} />
            ) : (
              <Crest id={row.id} name={row.name} size={20} />
            )}
            <strong>{row.name}</strong>
            <span className="job-dialog-sub">
              {nationMode
                ? t('manualJob.players', { n: (row as DirectoryNation).players })
                : ((row as DirectoryClub).league_name ?? '')}
            </span>
          </button>
        ))}
      </div>
      <p className="job-dialog-footer">{t('manualJob.footer')}</p>
    </JobDialog>
  );
}
