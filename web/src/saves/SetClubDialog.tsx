import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { RichText } from '../i18n';
import { Crest } from '../shared/YoursGroup';
import { JobDialog, JobSearch, useJobAction } from './JobDialog';
import { searchClubs, useDirectorySearch, type DirectoryContext } from './teamDirectory';

export interface SetClubDialogProps extends DirectoryContext {
  managedClubId: number | null;
  managedClubName: string | null;
  /** Sets the managed club; a rejection keeps the dialog open. */
  onPick: (clubId: number) => Promise<void>;
  onClose: () => void;
}

/** "Set your club": the user picks the club they manage when detection missed or got it wrong. */
export function SetClubDialog(props: SetClubDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const { busy, run } = useJobAction(props.onClose);
  const { sex, scoutFog } = props;
  const { rows, loading } = useDirectorySearch(text, (q) => searchClubs(q, { sex, scoutFog }), [
    sex,
    scoutFog,
  ]);

  const pick = (clubId: number) => run(() => props.onPick(clubId));

  return (
    <JobDialog titleId="set-club-title" title={t('clubPicker.title')} onClose={props.onClose}>
      <p className="job-dialog-intro">
        {props.managedClubName ? (
          <RichText
            k="clubPicker.current"
            values={{ name: props.managedClubName }}
            components={{ b: <b /> }}
          />
        ) : (
          t('clubPicker.undetected')
        )}
      </p>
      <JobSearch
        label={t('clubPicker.searchLabel')}
        placeholder={t('clubPicker.searchPlaceholder')}
        value={text}
        onChange={setText}
      />
      <div className="job-dialog-list" role="list">
        {rows.length === 0 && loading && <p className="job-dialog-note">{t('clubPicker.searching')}</p>}
        {rows.length === 0 && !loading && <p className="job-dialog-note">{t('clubPicker.empty')}</p>}
        {rows.map((club) => (
          <button
            key={club.id}
            type="button"
            role="listitem"
            className="job-dialog-row"
            disabled={busy}
            onClick={() => void pick(club.id)}
          >
            <Crest id={club.id} name={club.name} size={20} />
            <strong>{club.name}</strong>
            <span className="job-dialog-sub">{club.league_name ?? ''}</span>
            {club.id === props.managedClubId && (
              <span className="job-dialog-tag">{t('clubPicker.currentTag')}</span>
            )}
          </button>
        ))}
      </div>
      <p className="job-dialog-footer">{t('clubPicker.tip')}</p>
    </JobDialog>
  );
}
