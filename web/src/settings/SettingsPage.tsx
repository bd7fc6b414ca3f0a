import { Dialog } from 'radix-ui';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { appInfo } from '../shared/appInfo';
import { PREF_EVENT, PREF_REGISTRY, type Density } from '../prefs';
import type { ManagedScope, ReadStatus } from '../saves/types';
import { AppIcons, SettingsIcons } from '../shared/icons';
import { DataSection } from './DataSection';
import { ManageSection, SAVED_PREF_ROWS } from './ManageSection';
import {
  AboutSection,
  AppearanceSection,
  GraphicsSection,
  PrivacySection,
  RatingsSection,
  UpdatesSection,
} from './OtherSections';
import { activeSection, SETTINGS_SECTIONS, sectionMatches, type SettingsSectionId } from './sections';

/** How long the header says "Saved" after a preference was stored. */
export const SAVED_FLASH_MS = 900;

export interface SettingsPageProps {
  onClose: () => void;
  readStatus: ReadStatus | null;
  scope: ManagedScope | null;
  /** Absent while the updater is not available. */
  onCheckForUpdates?: (() => void) | undefined;
  /** Absent while there is no feedback dialog. */
  onFeedback?: (() => void) | undefined;
  density: Density;
  onDensity: (density: Density) => void;
  uiZoom: number;
  onUiZoom: (zoom: number) => void;
  gfxOn: boolean;
  onGfxOn: (on: boolean) => void;
  onSwitchSave: (fileStem: string) => void;
  onOpenRoleEditor: () => void;
  onOpenPositionEditor: () => void;
  /** Reloads the page after a reset that deleted content. */
  onReloadPage?: () => void;
}

function useSavedFlash(): boolean {
  const [flashing, setFlashing] = useState(false);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onPref = () => {
      setFlashing(true);
      clearTimeout(timer);
      timer = setTimeout(() => setFlashing(false), SAVED_FLASH_MS);
    };
    window.addEventListener(PREF_EVENT, onPref);
    return () => {
      window.removeEventListener(PREF_EVENT, onPref);
      clearTimeout(timer);
    };
  }, []);
  return flashing;
}

function useAppVersionText(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void appInfo()
      .then((info) => live && setVersion(info.appVersion || null))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  return version;
}

/** Gives the focus back, when the page goes, to what had it when the page opened. */
function useFocusReturn(): void {
  useLayoutEffect(() => {
    const before = document.activeElement;
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);
}

/** The full-size settings dialog: a rail of sections, one scrolling pane with all of them, and a search. */
export function SettingsPage(props: SettingsPageProps) {
  const { t } = useTranslation();
  const { onClose } = props;
  const [search, setSearch] = useState('');
  const [active, setActive] = useState<SettingsSectionId>('graphics');
  const pane = useRef<HTMLDivElement>(null);
  const saved = useSavedFlash();
  const version = useAppVersionText();
  useFocusReturn();

  const shown = new Set(SETTINGS_SECTIONS.filter((s) => sectionMatches(s, search)).map((s) => s.id));

  const markActive = useCallback(() => {
    const element = pane.current;
    if (!element) return;
    const paneTop = element.getBoundingClientRect().top;
    const places = SETTINGS_SECTIONS.map((section) => {
      const block = element.querySelector<HTMLElement>(`[data-section="${section.id}"]`);
      return {
        id: section.id,
        top: block ? block.getBoundingClientRect().top - paneTop : 0,
        hidden: !block || block.hidden !== false,
      };
    });
    const found = activeSection(places, element);
    if (found) setActive(found);
  }, []);

  useLayoutEffect(() => {
    markActive();
  }, [markActive, search]);

  const goTo = (id: SettingsSectionId) => {
    setActive(id);
    const element = pane.current;
    const block = element?.querySelector<HTMLElement>(`[data-section="${id}"]`);
    if (!element || !block) return;
    const top = element.scrollTop + block.getBoundingClientRect().top - element.getBoundingClientRect().top;
    if (typeof element.scrollTo === 'function') element.scrollTo({ top, behavior: 'smooth' });
    else element.scrollTop = top;
  };

  const saveId = props.readStatus?.save_id ?? '';
  const bodies: Record<SettingsSectionId, ReactNode> = {
    graphics: <GraphicsSection gfxOn={props.gfxOn} onGfxOn={props.onGfxOn} />,
    data: (
      <DataSection
        readStatus={props.readStatus}
        scope={props.scope}
        onSwitchSave={(stem) => {
          props.onSwitchSave(stem);
          onClose();
        }}
      />
    ),
    appearance: (
      <AppearanceSection
        density={props.density}
        onDensity={props.onDensity}
        uiZoom={props.uiZoom}
        onUiZoom={props.onUiZoom}
      />
    ),
    ratings: (
      <RatingsSection
        onOpenRoleEditor={props.onOpenRoleEditor}
        onOpenPositionEditor={props.onOpenPositionEditor}
      />
    ),
    privacy: <PrivacySection />,
    updates: <UpdatesSection version={version} onCheckForUpdates={props.onCheckForUpdates} />,
    manage: (
      <ManageSection
        saveId={saveId}
        onClose={onClose}
        onReloadPage={props.onReloadPage ?? (() => window.location.reload())}
      />
    ),
    about: (
      <AboutSection
        onFeedback={
          props.onFeedback
            ? () => {
                onClose();
                props.onFeedback!();
              }
            : undefined
        }
      />
    ),
  };

  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay settings-overlay" />
        <Dialog.Content className="settings-page" aria-describedby={undefined} data-testid="settings-page">
          <header className="settings-header">
            <AppIcons.settings size={22} aria-hidden="true" />
            <div className="settings-heading">
              <Dialog.Title>{t('settings.title')}</Dialog.Title>
              <span className="settings-product">
                FM Tessary {version ? t('settings.version', { version }) : '—'}
              </span>
            </div>
            <span
              className={saved ? 'settings-saved flash' : 'settings-saved'}
              role="status"
              aria-live="polite"
            >
              {saved ? t('settings.header.saved') : t('settings.header.allSaved')}
            </span>
            <div className="settings-search">
              <AppIcons.search size={14} aria-hidden="true" />
              <input
                type="search"
                value={search}
                placeholder={t('settings.header.searchPlaceholder')}
                aria-label={t('settings.header.searchPlaceholder')}
                onChange={(event) => setSearch(event.target.value)}
              />
              {search !== '' && (
                <button
                  type="button"
                  className="icon"
                  aria-label={t('settings.header.clearSearch')}
                  title={t('settings.header.clearSearch')}
                  onClick={() => setSearch('')}
                >
                  <AppIcons.x size={12} aria-hidden="true" />
                </button>
              )}
            </div>
            <Dialog.Close className="icon settings-close" aria-label={t('settings.header.close')}>
              <AppIcons.x size={16} aria-hidden="true" />
            </Dialog.Close>
          </header>
          <div className="settings-body">
            <nav className="settings-rail" aria-label={t('settings.rail.aria')}>
              <ul>
                {SETTINGS_SECTIONS.map(({ id, icon: Icon }) => (
                  <li key={id}>
                    <button
                      type="button"
                      data-rail={id}
                      className={active === id ? 'on' : undefined}
                      aria-current={active === id ? 'true' : undefined}
                      disabled={!shown.has(id)}
                      onClick={() => goTo(id)}
                    >
                      <Icon size={16} aria-hidden="true" />
                      {t(`settings.sections.${id}`)}
                    </button>
                  </li>
                ))}
              </ul>
              <p className="settings-rail-note">
                <SettingsIcons.lock size={14} aria-hidden="true" />
                <span>
                  <b>{t('settings.rail.survivesTitle')}</b> {t('settings.rail.survivesEvery')}{' '}
                  <code>fmt_*</code> {t('settings.rail.survivesLives')} <code>es.quorvel.rizedarer</code>{' '}
                  {t('settings.rail.survivesTail')}
                </span>
              </p>
            </nav>
            <div className="settings-pane" ref={pane} onScroll={markActive} data-testid="settings-pane">
              {SETTINGS_SECTIONS.map(({ id, icon: Icon }) => (
                <section
                  key={id}
                  data-section={id}
                  hidden={!shown.has(id)}
                  aria-labelledby={`settings-${id}`}
                >
                  <div className="settings-block-head">
                    <Icon size={20} aria-hidden="true" />
                    <div>
                      <h2 id={`settings-${id}`}>
                        {t(`settings.${id}.title`)}
                        {id === 'manage' && (
                          <span className="settings-count">
                            {t('settings.manage.prefCount', { n: SAVED_PREF_ROWS })}
                          </span>
                        )}
                      </h2>
                      <p>{t(`settings.${id}.desc`)}</p>
                    </div>
                  </div>
                  {bodies[id]}
                </section>
              ))}
              {shown.size === 0 && (
                <p className="settings-empty">{t('settings.noMatch', { q: search.trim() })}</p>
              )}
            </div>
          </div>
          <footer className="settings-footer">
            <SettingsIcons.info size={14} aria-hidden="true" />
            <span>{t('settings.footer.prefCount', { n: PREF_REGISTRY.length })}</span>
            <button type="button" className="primary" onClick={onClose}>
              {t('common.done')}
            </button>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
