import { useTranslation } from 'react-i18next';
import { RichText } from '../i18n';

export type NoticeId = 'largeSave' | 'stale' | 'updated' | 'noClub';

export interface NoticeInput {
  largeSave: boolean;
  connected: boolean;
  staleData: boolean;
  /** The application's version, null until the shell has told it. */
  appVersion: string | null;
  /** The version that read the open save, null when unknown. */
  readerVersion: string | null;
  /** The application version for which the "updated" notice was dismissed. */
  dismissedVersion: string | null;
  hasReadStatus: boolean;
  managedClubId: number | null;
  managedNationId: number | null;
}

/** The notice bars to show, top to bottom. */
export function visibleNotices(input: NoticeInput): NoticeId[] {
  const shown: NoticeId[] = [];
  if (input.largeSave) shown.push('largeSave');
  if (input.connected && input.staleData) shown.push('stale');
  if (
    input.connected &&
    !input.staleData &&
    input.appVersion !== null &&
    input.readerVersion !== null &&
    input.readerVersion !== input.appVersion &&
    input.dismissedVersion !== input.appVersion
  )
    shown.push('updated');
  if (
    input.connected &&
    input.hasReadStatus &&
    input.managedClubId === null &&
    input.managedNationId === null
  )
    shown.push('noClub');
  return shown;
}

type Action = (() => void) | undefined;

export interface NoticeBarsProps {
  notices: readonly NoticeId[];
  appVersion: string | null;
  readerVersion: string | null;
  onDismissLargeSave: () => void;
  /** Reads the save again; absent while reading is not available. */
  onReload: Action;
  onDismissUpdated: () => void;
  onPickClub: Action;
}

function ActionButton({ label, action }: { label: string; action: Action }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      disabled={!action}
      title={action ? undefined : t('nav.comingSoon')}
      onClick={action}
    >
      {label}
    </button>
  );
}

/** Full-width bars under the header: a text, a spacer and the bar's buttons. */
export function NoticeBars(props: NoticeBarsProps) {
  const { t } = useTranslation();
  return props.notices.map((notice) => {
    switch (notice) {
      case 'largeSave':
        return (
          <div key={notice} className="notice-bar warn" role="alert" data-notice={notice}>
            <span>
              <strong>{t('largeSave.title')}</strong> {t('largeSave.body')}
            </span>
            <span className="notice-spacer" />
            <button type="button" onClick={props.onDismissLargeSave}>
              {t('common.dismiss')}
            </button>
          </div>
        );
      case 'stale':
        return (
          <div key={notice} className="notice-bar" data-notice={notice}>
            <span>
              <RichText k="shell.staleReload" components={{ b: <b /> }} />
            </span>
            <span className="notice-spacer" />
            <ActionButton label={t('shell.staleReloadBtn')} action={props.onReload} />
          </div>
        );
      case 'updated':
        return (
          <div key={notice} className="notice-bar" data-notice={notice}>
            <span>
              <RichText
                k="shell.updatedReload"
                values={{ version: props.appVersion, readerVersion: props.readerVersion }}
                components={{ b: <b /> }}
              />
            </span>
            <span className="notice-spacer" />
            <ActionButton label={t('shell.updatedReloadBtn')} action={props.onReload} />
            <button type="button" onClick={props.onDismissUpdated}>
              {t('common.dismiss')}
            </button>
          </div>
        );
      case 'noClub':
        return (
          <div key={notice} className="notice-bar" data-notice={notice}>
            <span>
              <RichText k="shell.noClub" components={{ b: <b /> }} />
            </span>
            <span className="notice-spacer" />
            <ActionButton label={t('shell.noClubBtn')} action={props.onPickClub} />
          </div>
        );
    }
  });
}
