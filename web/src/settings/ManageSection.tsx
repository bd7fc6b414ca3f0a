import { Dialog } from 'radix-ui';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { countContentGroups, resetPrefs, type ContentGroupCount } from '../prefs';
import { AppIcons, SettingsIcons } from '../shared/icons';
import { SettingsRow } from './SettingsControls';
import { savedPrefRows, type SavedPrefRow } from './prefRows';

const ROW_TEXTS: Readonly<Record<SavedPrefRow['id'], { label: string; meaning: string }>> = {
  mode: { label: 'settings.manage.prefMode', meaning: 'settings.manage.prefModeMeaning' },
  shortlist: { label: 'settings.manage.prefShortlist', meaning: 'settings.manage.prefShortlistMeaning' },
  filter: { label: 'settings.manage.prefFilter', meaning: 'settings.manage.prefFilterMeaning' },
  formation: { label: 'settings.manage.prefFormation', meaning: 'settings.manage.prefFormationMeaning' },
  tactic: { label: 'settings.manage.prefTactic', meaning: 'settings.manage.prefTacticMeaning' },
  columns: { label: 'settings.appearance.columnLayout', meaning: 'settings.manage.prefColumnsMeaning' },
};

const SCOPE_TEXTS: Readonly<Record<SavedPrefRow['scope'], string>> = {
  perSave: 'settings.manage.scopePerSave',
  global: 'settings.manage.scopeGlobal',
  perTable: 'settings.manage.scopePerTable',
};

const ROW_ICONS: Readonly<Record<SavedPrefRow['id'], typeof AppIcons.settings>> = {
  mode: AppIcons.settings,
  shortlist: AppIcons.star,
  filter: AppIcons.filter,
  formation: AppIcons.tactics,
  tactic: AppIcons.team,
  columns: AppIcons.cols,
};

/** The number of saved-preference lines the section shows. */
export const SAVED_PREF_ROWS = 6;

export interface ResetConfirmProps {
  groups: readonly ContentGroupCount[];
  onCancel: () => void;
  onReset: (deleteContent: boolean) => void;
}

/** "Reset all settings?": the content groups that would go are listed while the box is ticked. */
export function ResetConfirm({ groups, onCancel, onReset }: ResetConfirmProps) {
  const { t } = useTranslation();
  const [deleteContent, setDeleteContent] = useState(false);
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog settings-reset" aria-describedby={undefined}>
          <SettingsIcons.trash size={22} aria-hidden="true" className="settings-reset-icon" />
          <Dialog.Title>{t('settings.manage.confirmTitle')}</Dialog.Title>
          <p>
            {t('settings.manage.confirmPre')} <code>fmt_*</code> {t('settings.manage.confirmPost')}
          </p>
          {groups.length > 0 && (
            <label className="settings-check">
              <input
                type="checkbox"
                checked={deleteContent}
                onChange={(event) => setDeleteContent(event.target.checked)}
              />
              {t('settings.manage.alsoDeleteContent')}
            </label>
          )}
          {deleteContent && (
            <div role="alert" className="settings-reset-warn">
              {t('settings.manage.deleteWarn')}
              <ul>
                {groups.map((group) => (
                  <li key={group.group}>
                    {t(`settings.manage.content.${group.group}`)} ·{' '}
                    {t('settings.manage.contentCount', { n: group.keys })}
                  </li>
                ))}
              </ul>
            </div>
          )}
          <footer className="dialog-footer">
            <button type="button" onClick={onCancel}>
              {t('common.cancel')}
            </button>
            <button type="button" className="primary danger" onClick={() => onReset(deleteContent)}>
              {deleteContent ? t('settings.manage.resetAndDelete') : t('settings.manage.resetEverything')}
            </button>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export interface ManageSectionProps {
  saveId: string;
  /** Closes the settings page after a reset. */
  onClose: () => void;
  /** Reloads the page after content was deleted. */
  onReloadPage: () => void;
}

export function ManageSection({ saveId, onClose, onReloadPage }: ManageSectionProps) {
  const { t } = useTranslation();
  const [confirm, setConfirm] = useState<ContentGroupCount[] | null>(null);
  const rows = savedPrefRows(saveId);
  return (
    <>
      <SettingsRow label={t('settings.manage.savedPrefs')} desc={t('settings.manage.savedPrefsDesc')} stacked>
        <ul className="settings-list" data-testid="settings-saved-prefs">
          {rows.map((row) => {
            const Icon = ROW_ICONS[row.id];
            return (
              <li key={row.id} className="settings-list-row" data-pref={row.id}>
                <Icon size={16} aria-hidden="true" />
                <div className="settings-list-text">
                  <b>
                    {t(ROW_TEXTS[row.id].label)}
                    <span className="settings-tag">{t(SCOPE_TEXTS[row.scope])}</span>
                  </b>
                  <span className="settings-sub">{t(ROW_TEXTS[row.id].meaning)}</span>
                </div>
                <code className="settings-mono settings-pref-value">
                  {'text' in row.value ? row.value.text : t(row.value.key)}
                </code>
              </li>
            );
          })}
        </ul>
      </SettingsRow>
      <div className="settings-danger">
        <AppIcons.warn size={18} aria-hidden="true" />
        <div>
          <b>{t('settings.manage.resetAllSettings')}</b>
          <p>
            {t('settings.manage.resetDescPre')} <code>fmt_*</code> {t('settings.manage.resetDescPost')}
          </p>
        </div>
        <button type="button" className="danger" onClick={() => setConfirm(countContentGroups())}>
          <SettingsIcons.trash size={14} aria-hidden="true" />
          {t('settings.manage.resetAll')}
        </button>
      </div>
      {confirm && (
        <ResetConfirm
          groups={confirm}
          onCancel={() => setConfirm(null)}
          onReset={(deleteContent) => {
            resetPrefs({ deleteContent });
            setConfirm(null);
            onClose();
            if (deleteContent) onReloadPage();
          }}
        />
      )}
    </>
  );
}
