import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { LANGUAGES, switchLanguage } from '../i18n';
import { errorText, isBrowserMode } from '../ipc';
import { CURRENCIES } from '../money';
import {
  clearColumnLayouts,
  COLUMNS_RESET_EVENT,
  getCurrency,
  getHeightUnit,
  getLanguage,
  getWagePeriod,
  isClassicLayout,
  setClassicLayout,
  setCurrency,
  setHeightUnit,
  setWagePeriod,
  UI_ZOOM_STEPS,
  type Density,
  type HeightUnit,
  type WagePeriod,
} from '../prefs';
import { openCommunity, SelectField, Switch } from '../shared';
import { AppIcons, SettingsIcons } from '../shared/icons';
import { openPrivacyPolicy, openStream, openSupport } from '../shared/frameLinks';
import { Segmented, SettingsRow } from './SettingsControls';
import { graphicsStatus, type Translate } from './prefRows';
import {
  applyMasterConfig,
  autoDetectGraphics,
  logosConfig,
  scanGraphicsRoot,
  storedFaces,
  storedGraphicsRoot,
  storedMasterPath,
  type FoundKinds,
} from '../gfx';
import { isCrashReportsOn, isUsageStatsOn, setCrashReports, setUsageStats } from '../usage';

export interface GraphicsSectionProps {
  gfxOn: boolean;
  onGfxOn: (on: boolean) => void;
}

/** The message after a scan or a detection: the kinds found, or that there were none. */
export function foundMessage(found: FoundKinds, t: Translate): string {
  const parts = [
    found.faces && t('settings.graphics.partFaces'),
    found.club && t('settings.graphics.partClubLogos'),
    found.comp && t('settings.graphics.partCompLogos'),
  ].filter((part): part is string => typeof part === 'string');
  return parts.length > 0
    ? t('settings.graphics.readyFound', { found: parts.join(' · ') })
    : t('settings.graphics.noneFound');
}

/** Graphics packs: the pictures switch, the graphics folder to scan or find, and the optional master file. */
export function GraphicsSection({ gfxOn, onGfxOn }: GraphicsSectionProps) {
  const { t } = useTranslation();
  const translate: Translate = (key, values) => t(key, values ?? {});
  const [faces, setFaces] = useState(storedFaces);
  const [logos, setLogos] = useState(logosConfig);
  const [statusMessage, setStatusMessage] = useState<string | null>(null);
  const [folder, setFolder] = useState(() => storedGraphicsRoot() ?? storedFaces()?.path ?? '');
  const [folderBusy, setFolderBusy] = useState(false);
  const [master, setMaster] = useState(storedMasterPath);
  const [masterMessage, setMasterMessage] = useState<string | null>(null);
  const [masterBusy, setMasterBusy] = useState(false);

  const showFound = (found: FoundKinds) => {
    setStatusMessage(foundMessage(found, translate));
    setFaces(storedFaces());
    setLogos(logosConfig());
    if (found.faces || found.club || found.comp) onGfxOn(true);
  };

  const scan = async () => {
    const path = folder.trim();
    if (path === '') return;
    setFolderBusy(true);
    setStatusMessage(null);
    try {
      showFound(await scanGraphicsRoot(path, { rescan: false }));
    } catch (reason) {
      setStatusMessage(errorText(reason));
    }
    setFolderBusy(false);
  };

  const autoDetect = async () => {
    setFolderBusy(true);
    setStatusMessage(null);
    try {
      showFound(await autoDetectGraphics());
      const found = storedFaces()?.path ?? logosConfig().clubDir;
      if (found !== undefined) setFolder(found);
    } catch {
      setStatusMessage(t('settings.graphics.detectFailed'));
    }
    setFolderBusy(false);
  };

  const apply = async () => {
    setMasterBusy(true);
    setMasterMessage(null);
    try {
      const count = await applyMasterConfig(master);
      setMasterMessage(
        master.trim() !== ''
          ? t('settings.graphics.masterApplied', { n: count })
          : t('settings.graphics.masterCleared'),
      );
    } catch (reason) {
      setMasterMessage(errorText(reason));
    }
    setMasterBusy(false);
  };

  const status = statusMessage ?? graphicsStatus(gfxOn, faces, logos, translate);
  const folderLocked = !gfxOn || folderBusy;
  const masterLocked = !gfxOn || masterBusy;
  return (
    <>
      <SettingsRow label={t('settings.graphics.show')} desc={t('settings.graphics.showDesc')}>
        <button type="button" disabled={folderBusy} onClick={() => void autoDetect()}>
          {folderBusy ? '…' : t('settings.graphics.autoDetect')}
        </button>
        <Switch on={gfxOn} label={t('settings.graphics.show')} onChange={onGfxOn} />
      </SettingsRow>
      <SettingsRow
        label={t('settings.graphics.folder')}
        disabled={!gfxOn}
        stacked
        desc={
          <>
            {t('settings.graphics.folderDescPre')} <code>…\graphics</code>{' '}
            {t('settings.graphics.folderDescPost')}
          </>
        }
      >
        <div className="settings-path">
          <input
            type="text"
            value={folder}
            disabled={folderLocked}
            aria-label={t('settings.graphics.folderAria')}
            placeholder={t('settings.graphics.folderPlaceholder')}
            onChange={(event) => setFolder(event.target.value)}
          />
          <button type="button" className="primary" disabled={folderLocked} onClick={() => void scan()}>
            <SettingsIcons.scan size={14} aria-hidden="true" />{' '}
            {folderBusy ? '…' : t('settings.graphics.scan')}
          </button>
        </div>
      </SettingsRow>
      <p className="settings-note" data-testid="settings-gfx-status">
        {status}
      </p>
      <SettingsRow
        label={t('settings.graphics.master')}
        disabled={!gfxOn}
        stacked
        desc={
          <>
            {t('settings.graphics.masterDescPre')} <code>config.xml</code>{' '}
            {t('settings.graphics.masterDescPost')}
          </>
        }
      >
        <div className="settings-path">
          <input
            type="text"
            value={master}
            disabled={masterLocked}
            aria-label={t('settings.graphics.masterAria')}
            placeholder={t('settings.graphics.masterPlaceholder')}
            onChange={(event) => setMaster(event.target.value)}
          />
          <button type="button" className="primary" disabled={masterLocked} onClick={() => void apply()}>
            <AppIcons.check size={14} aria-hidden="true" /> {masterBusy ? '…' : t('settings.graphics.apply')}
          </button>
        </div>
      </SettingsRow>
      {masterMessage !== null && (
        <p className="settings-note" data-testid="settings-gfx-master">
          {masterMessage}
        </p>
      )}
    </>
  );
}

export interface AppearanceSectionProps {
  density: Density;
  onDensity: (density: Density) => void;
  uiZoom: number;
  onUiZoom: (zoom: number) => void;
}

export function AppearanceSection({ density, onDensity, uiZoom, onUiZoom }: AppearanceSectionProps) {
  const { t } = useTranslation();
  const [language, setLanguageShown] = useState(getLanguage);
  const [currency, setCurrencyShown] = useState(getCurrency);
  const [wagePeriod, setWagePeriodShown] = useState(getWagePeriod);
  const [heightUnit, setHeightUnitShown] = useState(getHeightUnit);
  const [classic, setClassic] = useState(isClassicLayout);
  return (
    <>
      <SettingsRow
        label={t('settings.appearance.density')}
        tag="fixed"
        desc={t('settings.appearance.densityDesc')}
      >
        <Segmented<Density>
          label={t('settings.appearance.density')}
          value={density}
          onChange={onDensity}
          options={[
            { value: 'spacious', label: t('settings.appearance.spacious') },
            { value: 'compact', label: t('settings.appearance.compact') },
          ]}
        />
      </SettingsRow>
      {/* A browser zooms the page itself (Ctrl + and Ctrl −): the window's text size is not offered there. */}
      {!isBrowserMode() && (
        <SettingsRow
          label={t('settings.appearance.textSize')}
          tag="fixed"
          desc={t('settings.appearance.textSizeDesc')}
        >
          <Segmented<number>
            label={t('settings.appearance.textSize')}
            value={uiZoom}
            onChange={onUiZoom}
            options={UI_ZOOM_STEPS.map((pct) => ({
              value: pct,
              label: t('settings.appearance.textSizePct', { pct }),
            }))}
          />
        </SettingsRow>
      )}
      <SettingsRow label={t('settings.appearance.language')}>
        <SelectField
          value={language}
          label={t('settings.appearance.language')}
          style={{ width: 200 }}
          options={LANGUAGES.map((entry) => ({ value: entry.tag, label: entry.name }))}
          onChange={(tag) => {
            setLanguageShown(tag);
            void switchLanguage(tag).catch(() => {});
          }}
        />
      </SettingsRow>
      <SettingsRow
        label={t('settings.appearance.currency')}
        tag="fixed"
        desc={t('settings.appearance.currencyDesc')}
      >
        <SettingsIcons.coin size={16} aria-hidden="true" />
        <SelectField
          value={currency}
          label={t('settings.appearance.currency')}
          style={{ width: 200 }}
          options={CURRENCIES.map((entry) => {
            const name = t(`currency.${entry.code}`, { defaultValue: entry.name });
            return { value: entry.code, label: entry.symbol ? `${entry.symbol} - ${name}` : name };
          })}
          onChange={(code) => {
            setCurrency(code);
            setCurrencyShown(code);
          }}
        />
      </SettingsRow>
      <SettingsRow
        label={t('settings.appearance.wagePeriod')}
        tag="fixed"
        desc={t('settings.appearance.wagePeriodDesc')}
      >
        <Segmented<WagePeriod>
          label={t('settings.appearance.wagePeriod')}
          value={wagePeriod}
          onChange={(period) => {
            setWagePeriod(period);
            setWagePeriodShown(period);
          }}
          options={[
            { value: 'pw', label: t('settings.appearance.perWeek') },
            { value: 'pm', label: t('settings.appearance.perMonth') },
            { value: 'pa', label: t('settings.appearance.perYear') },
          ]}
        />
      </SettingsRow>
      <SettingsRow
        label={t('settings.appearance.heightUnits')}
        tag="fixed"
        desc={t('settings.appearance.heightUnitsDesc')}
      >
        <Segmented<HeightUnit>
          label={t('settings.appearance.heightUnits')}
          value={heightUnit}
          onChange={(unit) => {
            setHeightUnit(unit);
            setHeightUnitShown(unit);
          }}
          options={[
            { value: 'cm', label: t('settings.appearance.metric') },
            { value: 'imperial', label: t('settings.appearance.imperial') },
          ]}
        />
      </SettingsRow>
      <SettingsRow
        label={t('settings.appearance.columnLayout')}
        desc={t('settings.appearance.columnLayoutDesc')}
      >
        <button
          type="button"
          onClick={() => {
            clearColumnLayouts();
            window.dispatchEvent(new Event(COLUMNS_RESET_EVENT));
          }}
        >
          <AppIcons.cols size={14} aria-hidden="true" />
          {t('settings.appearance.resetColumns')}
        </button>
      </SettingsRow>
      <SettingsRow
        label={t('settings.appearance.classicLayout')}
        desc={t('settings.appearance.classicLayoutDesc')}
      >
        <Switch
          on={classic}
          label={t('settings.appearance.classicLayout')}
          onChange={(on) => {
            setClassicLayout(on);
            setClassic(on);
          }}
        />
      </SettingsRow>
    </>
  );
}

export function RatingsSection({
  onOpenRoleEditor,
  onOpenPositionEditor,
}: {
  onOpenRoleEditor: () => void;
  onOpenPositionEditor: () => void;
}) {
  const { t } = useTranslation();
  return (
    <>
      <SettingsRow label={t('settings.ratings.roleEditor')} desc={t('settings.ratings.roleEditorDesc')}>
        <button type="button" className="primary" onClick={onOpenRoleEditor}>
          {t('settings.ratings.roleEditorOpen')}
        </button>
      </SettingsRow>
      <SettingsRow
        label={t('settings.ratings.positionEditor')}
        desc={t('settings.ratings.positionEditorDesc')}
      >
        <button type="button" className="primary" onClick={onOpenPositionEditor}>
          {t('settings.ratings.positionEditorOpen')}
        </button>
      </SettingsRow>
    </>
  );
}

export function PrivacySection() {
  const { t } = useTranslation();
  const [usage, setUsage] = useState(isUsageStatsOn);
  const [crash, setCrash] = useState(isCrashReportsOn);
  return (
    <>
      <SettingsRow label={t('settings.privacy.telemetry')} desc={t('settings.privacy.telemetryDesc')}>
        <Switch
          on={usage}
          label={t('settings.privacy.telemetry')}
          onChange={(on) => {
            setUsageStats(on);
            setUsage(on);
          }}
        />
      </SettingsRow>
      <SettingsRow label={t('settings.privacy.crash')} desc={t('settings.privacy.crashDesc')}>
        <Switch
          on={crash}
          label={t('settings.privacy.crash')}
          onChange={(on) => {
            setCrashReports(on);
            setCrash(on);
          }}
        />
      </SettingsRow>
      <p className="settings-note">
        {t('settings.privacy.note')}{' '}
        <button type="button" className="link accent" onClick={() => void openPrivacyPolicy()}>
          {t('settings.privacy.policyLink')}
        </button>
      </p>
    </>
  );
}

export function UpdatesSection({
  version,
  onCheckForUpdates,
}: {
  version: string | null;
  onCheckForUpdates?: (() => void) | undefined;
}) {
  const { t } = useTranslation();
  return (
    <>
      <SettingsRow
        label={t('settings.updates.version')}
        tag="readonly"
        desc={t('settings.updates.checkDesc')}
      >
        <code className="settings-mono">{version ? `v${version}` : '—'}</code>
        <button
          type="button"
          disabled={!onCheckForUpdates}
          title={onCheckForUpdates ? undefined : t('nav.comingSoon')}
          onClick={onCheckForUpdates}
        >
          <SettingsIcons.refresh size={14} aria-hidden="true" />
          {t('settings.updates.checkNow')}
        </button>
      </SettingsRow>
      <SettingsRow
        label={t('settings.updates.channel')}
        tag="readonly"
        desc={t('settings.updates.channelDescStable')}
      >
        <code className="settings-mono">{t('settings.updates.stable')}</code>
      </SettingsRow>
    </>
  );
}

export function AboutSection({ onFeedback }: { onFeedback?: (() => void) | undefined }) {
  const { t } = useTranslation();
  return (
    <>
      <SettingsRow label={t('settings.about.sendFeedback')} desc={t('settings.about.feedbackDesc')}>
        <button
          type="button"
          disabled={!onFeedback}
          title={onFeedback ? undefined : t('nav.comingSoon')}
          onClick={onFeedback}
        >
          <AppIcons.feedback size={14} aria-hidden="true" />
          {t('settings.about.sendFeedback')}
        </button>
      </SettingsRow>
      <SettingsRow label={t('settings.about.discord')} desc={t('settings.about.discordDesc')}>
        <button type="button" onClick={() => void openCommunity('settings')}>
          <AppIcons.discord size={14} aria-hidden="true" />
          {t('discord.name')}
        </button>
      </SettingsRow>
      <SettingsRow label={t('settings.about.twitch')} desc={t('settings.about.twitchDesc')}>
        <button type="button" onClick={() => void openStream()}>
          <AppIcons.twitch size={14} aria-hidden="true" />
          {t('community.twitchName')}
        </button>
      </SettingsRow>
      <SettingsRow label={t('settings.about.enjoying')} desc={t('settings.about.enjoyingDesc')}>
        <button type="button" className="primary" onClick={() => void openSupport()}>
          <AppIcons.heart size={14} aria-hidden="true" />
          {t('settings.about.kofi')}
        </button>
      </SettingsRow>
    </>
  );
}
