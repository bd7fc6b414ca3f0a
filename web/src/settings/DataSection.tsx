import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { invoke } from '../ipc';
import { getRevealWarn, setRevealWarn } from '../prefs';
import { AdoptionBackupsBlock, formatBackupSize } from '../saves/Adoption';
import { ReferenceLeaguePicker } from '../saves/ReferenceLeaguePicker';
import {
  deleteAndReload,
  isActiveRow,
  loadSaveList,
  relabelAndReload,
  saveCrest,
  saveRowSubLine,
  saveRowTitle,
  showsSavesBlock,
} from '../saves/savesList';
import type { ManagedScope, ReadStatus, SaveListEntry } from '../saves/types';
import { editionOfSaveId, gameNameOfEdition, PromptDialog, Switch } from '../shared';
import { SettingsIcons } from '../shared/icons';
import { useAppStore } from '../store';
import { SettingsRow } from './SettingsControls';
import { displayLocale } from '../i18n/format';

/** A save file of the game, as its folder lists it. */
export interface GameSaveFile {
  path: string;
  file_name: string;
  size_bytes: number;
  summary?: { club_name?: string | null; manager_name?: string | null; game_build?: string | null } | null;
}

/** The game's save files; nothing when the listing fails or is not there. */
export async function loadGameSaveFiles(): Promise<GameSaveFile[]> {
  try {
    const listed = await invoke<GameSaveFile[]>('savefile_list', {});
    return Array.isArray(listed) ? listed : [];
  } catch {
    return [];
  }
}

const crestOf = (text: string) => Array.from(text).slice(0, 2).join('').toUpperCase();

const readTime = (ms: number) =>
  new Intl.DateTimeFormat(displayLocale(), {
    day: 'numeric',
    month: 'short',
    hour: '2-digit',
    minute: '2-digit',
  }).format(new Date(ms));

function StoredSaves({
  openSaveId,
  onSwitchSave,
}: {
  openSaveId: string | null;
  onSwitchSave: (fileStem: string) => void;
}) {
  const { t } = useTranslation();
  const [saves, setSaves] = useState<SaveListEntry[]>([]);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [labelling, setLabelling] = useState<SaveListEntry | null>(null);

  useEffect(() => {
    let live = true;
    void loadSaveList().then((listed) => live && setSaves(listed));
    return () => {
      live = false;
    };
  }, []);

  if (!showsSavesBlock(saves) && labelling === null) return null;
  const translate = (key: string, values?: Record<string, unknown>) => t(key, values ?? {});
  return (
    <>
      {showsSavesBlock(saves) && (
        <SettingsRow
          label={t('settings.data.savesOnDisk')}
          desc={t('settings.data.savesDesc')}
          stacked
          testId="settings-saves"
        >
          <ul className="settings-list">
            {saves.map((save) => {
              const active = isActiveRow(save, openSaveId);
              const title = saveRowTitle(save, active, translate);
              return (
                <li key={save.file_stem} className="settings-list-row" data-stem={save.file_stem}>
                  <span className="settings-crest" aria-hidden="true">
                    {saveCrest(save)}
                  </span>
                  <div className="settings-list-text">
                    <b title={title}>{title}</b>
                    <span className="settings-sub">{saveRowSubLine(save, formatGameDate, translate)}</span>
                  </div>
                  {deleting === save.file_stem ? (
                    <span className="settings-confirm">
                      {t('settings.data.deleteConfirm')}
                      <button
                        type="button"
                        className="danger"
                        onClick={() => {
                          void deleteAndReload(save.file_stem).then((listed) => {
                            setDeleting(null);
                            setSaves(listed);
                          });
                        }}
                      >
                        {t('settings.data.delete')}
                      </button>
                      <button type="button" onClick={() => setDeleting(null)}>
                        {t('common.cancel')}
                      </button>
                    </span>
                  ) : (
                    <span className="settings-actions">
                      <button
                        type="button"
                        className="icon"
                        title={t('settings.data.renameTitle')}
                        aria-label={t('settings.data.renameAria')}
                        onClick={() => setLabelling(save)}
                      >
                        <SettingsIcons.pencil size={14} aria-hidden="true" />
                      </button>
                      <button
                        type="button"
                        disabled={active}
                        onClick={() => {
                          onSwitchSave(save.file_stem);
                        }}
                      >
                        {active ? t('settings.data.open') : t('settings.data.switch')}
                      </button>
                      <button
                        type="button"
                        className="icon"
                        disabled={active}
                        title={
                          active ? t('settings.data.deleteDisabledTitle') : t('settings.data.deleteTitle')
                        }
                        aria-label={
                          active ? t('settings.data.deleteDisabledTitle') : t('settings.data.deleteTitle')
                        }
                        onClick={() => setDeleting(save.file_stem)}
                      >
                        <SettingsIcons.trash size={14} aria-hidden="true" />
                      </button>
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
        </SettingsRow>
      )}
      <PromptDialog
        open={labelling !== null}
        title={t('settings.saveLabel.title')}
        label={t('settings.saveLabel.prompt')}
        defaultValue={labelling?.user_label ?? ''}
        allowEmpty
        onSubmit={(text) => {
          const stem = labelling!.file_stem;
          setLabelling(null);
          void relabelAndReload(stem, text).then(setSaves);
        }}
        onCancel={() => setLabelling(null)}
      />
    </>
  );
}

function GameSaves() {
  const { t } = useTranslation();
  const [files, setFiles] = useState<GameSaveFile[]>([]);
  useEffect(() => {
    let live = true;
    void loadGameSaveFiles().then((listed) => live && setFiles(listed));
    return () => {
      live = false;
    };
  }, []);
  if (files.length === 0) return null;
  return (
    <SettingsRow label={t('settings.data.fmSaves')} desc={t('settings.data.fmSavesDesc')} stacked>
      <ul className="settings-list">
        {files.map((file) => {
          const club = file.summary?.club_name || null;
          const manager = file.summary?.manager_name || null;
          const build = file.summary?.game_build || null;
          const title = club ?? file.file_name;
          return (
            <li key={file.path} className="settings-list-row">
              <span className="settings-crest" aria-hidden="true">
                {crestOf(title)}
              </span>
              <div className="settings-list-text">
                <b title={file.path}>{title}</b>
                <span className="settings-sub">
                  {t('settings.data.fmSaveSub', {
                    hasManager: String(manager !== null),
                    manager: manager ?? '',
                    file: file.file_name,
                    size: formatBackupSize(file.size_bytes),
                    hasBuild: String(build !== null),
                    build: build ?? '',
                  })}
                </span>
              </div>
            </li>
          );
        })}
      </ul>
    </SettingsRow>
  );
}

export interface DataSectionProps {
  readStatus: ReadStatus | null;
  scope: ManagedScope | null;
  onSwitchSave: (fileStem: string) => void;
}

/** "Save & data": what is read now, the stored saves and the game's own, the reference league, the backups. */
export function DataSection({ readStatus, scope, onSwitchSave }: DataSectionProps) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const setHideAbility = useAppStore((s) => s.setHideAbility);
  const [revealWarn, setRevealWarnShown] = useState(getRevealWarn);
  const [pickingLeague, setPickingLeague] = useState(false);

  const saveId = readStatus?.save_id ?? null;
  const game = saveId ? gameNameOfEdition(editionOfSaveId(saveId)) : gameNameOfEdition(null);
  const club = scope?.managed_club_name || null;
  const nation = scope?.managed_nation_name || null;
  let activeDesc = t('settings.data.noSave');
  if (club && nation) activeDesc = `${club} · ${nation}`;
  else if (club) activeDesc = club;
  else if (nation) activeDesc = nation;
  const count = readStatus?.native_count;
  const inGame = formatGameDate(readStatus?.game_date_packed ?? null);
  const showsReferenceLeague = saveId !== null && (scope?.managed_club_id ?? null) === null;

  return (
    <>
      <SettingsRow label={t('settings.data.game')} tag="readonly" desc={t('settings.data.gameDesc')}>
        <span className="settings-badge positive">{t('settings.data.gameBadge', { game })}</span>
      </SettingsRow>
      <SettingsRow label={t('settings.data.activeSave')} tag="readonly" desc={activeDesc}>
        <span className="settings-value">
          {typeof count === 'number' ? t('settings.data.playersCount', { n: count }) : '—'}
        </span>
      </SettingsRow>
      <SettingsRow
        label={t('settings.data.freshness')}
        tag="readonly"
        desc={t('settings.data.freshnessDesc')}
      >
        <span className="settings-value settings-freshness">
          {inGame ? t('settings.data.inGame', { date: inGame }) : '—'}
          {typeof readStatus?.last_read_at === 'number' && (
            <span className="settings-sub">
              {t('settings.data.readAt', { date: readTime(readStatus.last_read_at) })}
            </span>
          )}
          {typeof readStatus?.last_fast_read_at === 'number' && (
            <span className="settings-sub">
              {t('settings.data.squadReadAt', { date: readTime(readStatus.last_fast_read_at) })}
            </span>
          )}
        </span>
      </SettingsRow>
      <SettingsRow
        label={t('settings.data.revealWarn')}
        tag="fixed"
        desc={`${t('settings.data.revealDesc')} ${t(revealWarn ? 'settings.data.revealOn' : 'settings.data.revealOff')}`}
      >
        <Switch
          on={revealWarn}
          label={t('settings.data.revealWarn')}
          onChange={(on) => {
            setRevealWarn(on);
            setRevealWarnShown(on);
          }}
        />
      </SettingsRow>
      <SettingsRow
        label={t('settings.data.hideAbility', {
          ca: t('search.col.caTitle'),
          pa: t('search.col.paTitle'),
        })}
        desc={t('settings.data.hideAbilityDesc', { mode: t('mode.full') })}
      >
        <Switch
          on={hideAbility}
          label={t('settings.data.hideAbility', { ca: t('search.col.caTitle'), pa: t('search.col.paTitle') })}
          onChange={setHideAbility}
        />
      </SettingsRow>
      <StoredSaves openSaveId={saveId} onSwitchSave={onSwitchSave} />
      <GameSaves />
      {showsReferenceLeague && (
        <SettingsRow
          label={t('settings.data.refLeague')}
          desc={`${t('settings.data.refLeagueDesc')} ${scope?.reference_league_name || t('settings.data.refLeagueNotSet')}`}
        >
          <button type="button" onClick={() => setPickingLeague(true)}>
            {t('settings.data.choose')}
          </button>
        </SettingsRow>
      )}
      <AdoptionBackupsBlock />
      {pickingLeague && <ReferenceLeaguePicker onClose={() => setPickingLeague(false)} />}
    </>
  );
}
