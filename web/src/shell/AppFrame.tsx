import { useCallback, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { LanguageSetupDialog } from '../i18n';
import {
  getLanguage,
  getRevealWarn,
  isLanguageChosen,
  PrefStore,
  setDensity,
  setUiZoom,
  type Density,
} from '../prefs';
import type { ManagedScope } from '../saves/types';
import { SnapshotNotice, type OpenFeedback } from '../compat';
import { FeedbackDialog, presetFeedbackDraft, type FeedbackKind } from '../feedback';
import { CompareTray, SelectedProfile } from '../profile';
import { openCompareFromUids } from '../profile/compare';
import { AssistantPanel, assistantStore, useAssistantStore, type AssistantNav } from '../assistant';
import { openCommunity } from '../shared';
import { useLiveReadWatch } from '../status';
import { appStore, useAppStore, type AppState, type Lens, type NavClub, type ViewId } from '../store';
import { PositionEditor, RoleEditor } from '../roles/WeightEditor';
import { CommandPalette, type PaletteAction } from '../palette';
import { SettingsPage } from '../settings';
import { gfxSwitchState, setGfxOn as storeGfxOn, startGraphics } from '../gfx';
import { AboutDialog } from './AboutDialog';
import { CommunityNotice } from './CommunityNotice';
import { ErrorBoundary } from './ErrorBoundary';
import { FastReloadToast } from './FastReloadToast';
import { openLogsFolder, openStream, openSupport } from '../shared/frameLinks';
import { useAppVersion, useDensity, useGlobalShortcuts, useLargeSaveWarning, useZoom } from './frameEnv';
import {
  AVAILABLE_VIEWS,
  ConnectScreen,
  JOB_DIALOGS_ENABLED,
  LoadingScreen,
  SearchBox,
  ViewScreen,
} from './frameSlots';
import { Header } from './Header';
import { AdoptionLayer, JobDialogs, type JobDialog } from './JobLayer';
import { LensChoice } from './LensChoice';
import { needsRevealConfirm } from './lensRequest';
import { NoticeBars, visibleNotices } from './NoticeBars';
import { RevealDialog } from './RevealDialog';
import {
  isUpdateRequired,
  RequiredUpdateScreen,
  UpdateDialog,
  useUpdateRequirement,
  type UpdaterHandle,
} from '../updater';
import { forwardConsoleToLog, installErrorCapture, sendUsageStats } from '../usage';
import { feedbackContext } from './feedbackContext';
import { useFeatureCounts } from './featureCounts';
import { ScoutBanner } from '../scout/ScoutBanner';
import { saveLine } from './saveLine';
import { SplashScreen } from './splash';
import { TitleBar } from './TitleBar';
import { formatReadDate, isPartialRefresh, liveStatus, liveStatusTip } from './titleBarState';
import type { YoursScope } from '../shared/YoursGroup';

const RELOAD_DISMISSED_KEY = 'fmt_reload_dismissed';

function FrameTitleBar({ updateRequired }: { updateRequired: boolean }) {
  const { t } = useTranslation();
  const phase = useAppStore((s) => s.phase);
  const scope = useAppStore((s) => s.scope);
  const readStatus = useAppStore((s) => s.readStatus);
  const connState = useAppStore((s) => s.connState);
  const liveRead = useAppStore((s) => s.liveRead);
  const liveLost = useAppStore((s) => s.liveLost);
  const detected = useAppStore((s) => s.detected);
  const readFailure = useAppStore((s) => s.readFailure);
  let text = '';
  if (updateRequired) text = t('update.requiredTitle');
  else if (phase === 'connect') text = t('shell.noSaveTitle');
  else if (phase === 'loading') text = t('shell.readingSaveTitle');
  else if (phase !== 'boot') text = saveLine(scope, readStatus, (id) => t('shell.saveId', { id }));
  const inApp = phase === 'app' && !updateRequired;
  const state = { connState, liveRead, liveLost, detected, readFailure, readStatus };
  const tip = inApp ? liveStatusTip(state) : null;
  let tipText: string | null = null;
  if (tip?.key === 'nextShell.status.savedTip')
    tipText = t(tip.key, { date: formatReadDate(tip.lastReadAt, getLanguage()) });
  else if (tip) tipText = t(tip.key);
  return (
    <TitleBar
      context={text}
      partial={inApp && isPartialRefresh(readStatus)}
      status={inApp ? liveStatus(state) : null}
      statusTip={tipText}
    />
  );
}

/** The user's own club and nation as the header needs them. */
function yoursScope(scope: ManagedScope | null): YoursScope | null {
  if (!scope) return null;
  return {
    clubId: scope.managed_club_id,
    clubName: scope.managed_club_name,
    nationId: scope.managed_nation_id,
    nationName: scope.managed_nation_name,
  };
}

type ChipState = Pick<
  AppState,
  'selectedUid' | 'view' | 'viewedClubId' | 'viewedNationId' | 'navTeam' | 'navNat'
>;

/** The club chip is lit while the user looks at their own club: in a profile of one of its players, or its page. */
export function clubChipActive(state: ChipState, clubId: number | null): boolean {
  if (clubId === null) return false;
  if (state.selectedUid !== null) return state.viewedClubId === clubId;
  return state.view === 'team' && state.navTeam?.id === clubId;
}

export function nationChipActive(state: ChipState, nationId: number | null): boolean {
  if (nationId === null) return false;
  if (state.selectedUid !== null) return state.viewedNationId === nationId;
  return state.view === 'nation' && state.navNat === nationId;
}

/** Moves to a view from the header: a view button always closes an open profile and the view's own target. */
export function viewRequest(view: ViewId) {
  return {
    view,
    uid: null,
    ...(view === 'team' ? { team: null } : {}),
    ...(view === 'nation' ? { nat: null } : {}),
  };
}

function canShow(view: ViewId): boolean {
  return AVAILABLE_VIEWS.has(view);
}

const openClub = (club: NavClub) => appStore.getState().navigate({ view: 'team', team: club, uid: null });
const openNation = (nat: number) => appStore.getState().navigate({ view: 'nation', nat, uid: null });
const openPlayer = (uid: number) => appStore.getState().select(uid);

/** The app's screens as the assistant's answers reach them, over the store's own actions. */
export function assistantNav(onLens: (lens: Lens) => void, onOpenFeedback: OpenFeedback): AssistantNav {
  const { navigate } = appStore.getState();
  return {
    requestMode: onLens,
    reportProblem: () => onOpenFeedback({ kind: 'bug' }),
    openPlayer,
    openCompare: (uids) => void openCompareFromUids(uids),
    openAnalysis: () => navigate({ view: 'analysis', uid: null }),
    openSearch: () => navigate({ view: 'player', uid: null }),
    createShortlist: (name) => appStore.getState().createShortlist(name),
    addManyToShortlist: (uids, listId) => appStore.getState().addManyToShortlist(uids, listId),
  };
}

const openAssistantView = () =>
  appStore.getState().navigate({ view: 'assistant', uid: null, team: null, nat: null });

/** What the main area shows in the app: the connection's screens, else the current place's view. */
function MainContent({
  searchText,
  onOpenFeedback,
  nav,
}: {
  searchText: string;
  onOpenFeedback: OpenFeedback;
  nav: AssistantNav;
}) {
  const connState = useAppStore((s) => s.connState);
  const progress = useAppStore((s) => s.progress);
  const loadGame = useAppStore((s) => s.loadGame);
  const view = useAppStore((s) => s.view);
  const lens = useAppStore((s) => s.mode);
  const selectedUid = useAppStore((s) => s.selectedUid);
  if (connState === 'connecting') return <LoadingScreen progress={progress} />;
  if (connState !== 'connected')
    return <ConnectScreen onRead={() => void loadGame()} onOpenFeedback={onOpenFeedback} />;
  if (selectedUid !== null)
    return <SelectedProfile onOpenClub={(id, name) => openClub({ id, name })} onOpenNation={openNation} />;
  if (!canShow(view)) return null;
  return (
    <ViewScreen
      view={view}
      lens={lens}
      searchText={searchText}
      onOpenPlayer={openPlayer}
      onOpenClub={openClub}
      onOpenNation={openNation}
      assistantNav={nav}
    />
  );
}

interface AppLayoutProps {
  appVersion: string | null;
  density: Density;
  uiZoom: number;
  paletteOpen: boolean;
  onPaletteOpen: (open: boolean) => void;
  /** The automatic updater's handle, once its dialog has given it. */
  updater: UpdaterHandle | null;
  onOpenFeedback: OpenFeedback;
  largeSave: boolean;
  onDismissLargeSave: () => void;
  onLens: (lens: Lens) => void;
  onSearch: (text: string) => void;
  searchText: string;
}

function AppLayout({
  appVersion,
  density,
  uiZoom,
  paletteOpen,
  onPaletteOpen,
  updater,
  onOpenFeedback,
  largeSave,
  onDismissLargeSave,
  onLens,
  onSearch,
  searchText,
}: AppLayoutProps) {
  const state = useAppStore();
  const [aboutOpen, setAboutOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [gfxOn, setGfxOn] = useState(() => gfxSwitchState() === '1');
  useEffect(() => {
    void startGraphics(setGfxOn);
  }, []);
  useEffect(() => {
    document.documentElement.classList.toggle('gfx-on', gfxOn);
  }, [gfxOn]);
  // Opened only from the settings page, which closes itself as it opens one of them.
  const [roleEditorOpen, setRoleEditorOpen] = useState(false);
  const [positionEditorOpen, setPositionEditorOpen] = useState(false);
  const [jobDialog, setJobDialog] = useState<JobDialog | null>(null);
  const pickClub = JOB_DIALOGS_ENABLED ? () => setJobDialog('club') : undefined;
  const addJob = JOB_DIALOGS_ENABLED ? () => setJobDialog('manualJob') : undefined;
  const [dismissedVersion, setDismissedVersion] = useState(() => PrefStore.get(RELOAD_DISMISSED_KEY));
  const scope = yoursScope(state.scope);
  const clubId = scope?.clubId ?? null;
  const nationId = scope?.nationId ?? null;
  const connected = state.connState === 'connected';
  const assistantOpen = useAssistantStore((s) => s.open);
  const inAssistant = state.view === 'assistant';
  const nav = useMemo(() => assistantNav(onLens, onOpenFeedback), [onLens, onOpenFeedback]);
  // In its own view the button goes back to where the user came from; elsewhere it opens or closes the panel.
  const toggleAssistant = () => {
    if (appStore.getState().view === 'assistant') appStore.getState().goBack();
    else assistantStore.getState().setOpen(!assistantStore.getState().open);
  };

  const notices = visibleNotices({
    largeSave,
    connected,
    staleData: state.staleData,
    appVersion,
    readerVersion: state.readStatus?.reader_version ?? null,
    dismissedVersion,
    hasReadStatus: state.readStatus !== null,
    managedClubId: clubId,
    managedNationId: nationId,
  });

  const { loadGame, fastReloadSquad } = state;
  const reload = () => void loadGame();
  const quickRefresh =
    state.readStatus?.fast_reload_available && !state.fastReloading
      ? () => void fastReloadSquad()
      : undefined;
  const clubName = scope?.clubName ?? '';

  // The palette closes before its action runs.
  const runPaletteAction = (action: PaletteAction) => {
    onPaletteOpen(false);
    const { navigate } = appStore.getState();
    switch (action.kind) {
      case 'mode':
        onLens(action.lens);
        break;
      case 'myclub':
        if (clubId !== null) openClub({ id: clubId, name: clubName });
        else navigate({ view: 'team', team: null, uid: null });
        break;
      case 'mynation':
        if (nationId !== null) openNation(nationId);
        else navigate({ view: 'nation', nat: null, uid: null });
        break;
      case 'view':
        navigate({ view: action.view, uid: null });
        break;
      case 'suggest':
        navigate({ view: 'player', uid: null });
        break;
      case 'settings':
        setSettingsOpen(true);
        break;
      case 'feedback':
        onOpenFeedback({});
        break;
      case 'reload':
        reload();
        break;
      case 'quickRefresh':
        quickRefresh?.();
        break;
      case 'team':
        openClub(action.team);
        break;
      case 'nation':
        openNation(action.id);
        break;
    }
  };

  return (
    <>
      <Header
        view={state.view}
        lens={state.mode}
        onLens={onLens}
        scope={scope}
        roster={state.scope?.roster ?? state.roster}
        clubActive={clubChipActive(state, clubId)}
        nationActive={nationChipActive(state, nationId)}
        canGoBack={state.navHistory.length > 0}
        sexContext={state.ctxSex}
        onBack={state.goBack}
        onView={(view) => state.navigate(viewRequest(view))}
        onAbout={() => setAboutOpen(true)}
        onSettings={() => setSettingsOpen(true)}
        onPalette={() => onPaletteOpen(true)}
        onFeedback={() => onOpenFeedback({})}
        availableViews={AVAILABLE_VIEWS}
        SearchBox={SearchBox}
        onSearch={canShow('search') ? onSearch : undefined}
        onOpenPlayer={openPlayer}
        onOpenClub={canShow('team') ? openClub : undefined}
        onOpenNation={canShow('nation') ? openNation : undefined}
        onReload={reload}
        onQuickRefresh={quickRefresh}
        onSupport={() => void openSupport()}
        onOpenLogs={() => void openLogsFolder()}
        onCompanionMod={
          canShow('tervane')
            ? () => state.navigate({ view: 'tervane', uid: null, team: null, nat: null })
            : undefined
        }
        onYourClub={
          clubId !== null && canShow('team') ? () => openClub({ id: clubId, name: clubName }) : undefined
        }
        onYourNation={nationId !== null && canShow('nation') ? () => openNation(nationId) : undefined}
        onCommunity={() => void openCommunity('header')}
        onStream={() => void openStream()}
        onPickClub={pickClub}
        onManualJob={addJob}
        onSwitchManager={(entityId, isNation) => void state.switchManager(entityId, isNation)}
        {...(connected ? { onAssistant: toggleAssistant, assistantOpen: assistantOpen || inAssistant } : {})}
      />
      <NoticeBars
        notices={notices}
        appVersion={appVersion}
        readerVersion={state.readStatus?.reader_version ?? null}
        onDismissLargeSave={onDismissLargeSave}
        onReload={reload}
        onDismissUpdated={() => {
          PrefStore.set(RELOAD_DISMISSED_KEY, appVersion);
          setDismissedVersion(appVersion);
        }}
        onPickClub={pickClub}
      />
      {state.readFailure && (
        <SnapshotNotice
          detail={state.readFailure.detail}
          onTryAgain={() => {
            state.dismissReadFailure();
            void state.loadGame();
          }}
          onDismiss={state.dismissReadFailure}
          onOpenFeedback={onOpenFeedback}
        />
      )}
      <CommunityNotice heldBack={notices.length > 0} />
      <ScoutBanner />
      <div className="app-body">
        <main className="app-main">
          <ErrorBoundary key={`${state.view}:${state.selectedUid ?? ''}`}>
            <MainContent searchText={searchText} onOpenFeedback={onOpenFeedback} nav={nav} />
          </ErrorBoundary>
        </main>
        {connected && !inAssistant && <AssistantPanel nav={nav} onOpenWorkspace={openAssistantView} />}
      </div>
      <CompareTray onOpenPlayer={(uid) => appStore.getState().select(uid)} />
      <FastReloadToast
        error={state.fastReloadError}
        ok={state.fastReloadOk}
        onDismissError={state.dismissFastReloadError}
        onDismissOk={state.dismissFastReloadOk}
        onReload={reload}
      />
      {aboutOpen && (
        <AboutDialog
          onClose={() => setAboutOpen(false)}
          onCheckUpdates={
            updater
              ? () => {
                  setAboutOpen(false);
                  updater.checkNow();
                }
              : undefined
          }
        />
      )}
      {settingsOpen && (
        <SettingsPage
          onClose={() => setSettingsOpen(false)}
          readStatus={state.readStatus}
          scope={state.scope}
          density={density}
          onDensity={setDensity}
          uiZoom={uiZoom}
          onUiZoom={setUiZoom}
          gfxOn={gfxOn}
          onGfxOn={(on) => {
            storeGfxOn(on);
            setGfxOn(on);
          }}
          onSwitchSave={(fileStem) => void state.switchSave(fileStem)}
          onOpenRoleEditor={() => {
            setSettingsOpen(false);
            setRoleEditorOpen(true);
          }}
          onOpenPositionEditor={() => {
            setSettingsOpen(false);
            setPositionEditorOpen(true);
          }}
          onCheckForUpdates={
            updater
              ? () => {
                  setSettingsOpen(false);
                  updater.checkNow();
                }
              : undefined
          }
          onFeedback={() => onOpenFeedback({})}
        />
      )}
      {paletteOpen && (
        <CommandPalette
          mode={state.mode}
          view={state.view}
          availableViews={AVAILABLE_VIEWS}
          offersFeedback
          offersReload
          offersQuickRefresh={quickRefresh !== undefined}
          onClose={() => onPaletteOpen(false)}
          onOpenPlayer={(uid) => {
            onPaletteOpen(false);
            openPlayer(uid);
          }}
          onAction={runPaletteAction}
        />
      )}
      {roleEditorOpen && <RoleEditor onClose={() => setRoleEditorOpen(false)} />}
      {positionEditorOpen && <PositionEditor onClose={() => setPositionEditorOpen(false)} />}
      <JobDialogs open={jobDialog} onClose={() => setJobDialog(null)} />
    </>
  );
}

/** The loading phase: follows the read's progress as it comes. */
function LoadingPhase() {
  const progress = useAppStore((s) => s.progress);
  return <LoadingScreen progress={progress} />;
}

/** The connect phase: the connect screen polls the game's status itself while it shows. */
function ConnectPhase({ onOpenFeedback }: { onOpenFeedback: OpenFeedback }) {
  const loadGame = useAppStore((s) => s.loadGame);
  return <ConnectScreen onRead={() => void loadGame()} onOpenFeedback={onOpenFeedback} />;
}

/** The feedback dialog, told where the user was when it opened. */
function FrameFeedback({
  initialKind,
  onClose,
}: {
  initialKind: FeedbackKind | undefined;
  onClose: () => void;
}) {
  const [context] = useState(() => feedbackContext(appStore.getState()));
  return <FeedbackDialog onClose={onClose} initialKind={initialKind} {...context} />;
}

/** Catches the page's errors and sends this run's usage report, once per page. */
function useReports(): void {
  useEffect(() => {
    installErrorCapture();
    forwardConsoleToLog();
    void sendUsageStats();
  }, []);
}

/** The root of the page: boots the store once and shows the screen of the current phase. */
export function AppFrame() {
  const { t } = useTranslation();
  const phase = useAppStore((s) => s.phase);
  const pickMode = useAppStore((s) => s.pickMode);
  const appVersion = useAppVersion();
  const [largeSave, dismissLargeSave] = useLargeSaveWarning();
  // Lives as long as the page: ticking "don't ask again" lasts until the next reload.
  const [revealSuppressed, setRevealSuppressed] = useState(false);
  const [revealOpen, setRevealOpen] = useState(false);
  const [languageOpen, setLanguageOpen] = useState(() => !isLanguageChosen());
  const [searchText, setSearchText] = useState('');
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [updater, setUpdater] = useState<UpdaterHandle | null>(null);
  const [feedback, setFeedback] = useState<{ kind: FeedbackKind | undefined } | null>(null);
  const requirement = useUpdateRequirement();
  const updateRequired = isUpdateRequired(appVersion, requirement);
  const density = useDensity();
  const uiZoom = useZoom();
  useLiveReadWatch();

  useEffect(() => {
    if (appStore.getState().phase === 'boot') void appStore.getState().boot();
  }, []);
  useReports();
  useFeatureCounts();

  const openFeedback = useCallback<OpenFeedback>((request) => {
    if (request.text !== undefined) presetFeedbackDraft(request.kind ?? 'bug', request.text);
    setFeedback({ kind: request.kind });
  }, []);
  const keepUpdater = useCallback((handle: UpdaterHandle) => setUpdater(() => handle), []);

  const requestLens = useCallback(
    (lens: Lens) => {
      const current = appStore.getState().mode;
      if (needsRevealConfirm(lens, current, revealSuppressed, getRevealWarn())) setRevealOpen(true);
      else appStore.getState().pickMode(lens);
    },
    [revealSuppressed],
  );

  const submitSearch = useCallback((text: string) => {
    const trimmed = text.trim();
    if (trimmed === '') return;
    setSearchText(trimmed);
    appStore.getState().navigate({ view: 'search', uid: null });
  }, []);

  const goBack = useCallback(() => appStore.getState().goBack(), []);
  const togglePalette = useCallback(() => setPaletteOpen((open) => !open), []);
  useEffect(() => {
    if (phase !== 'app') setPaletteOpen(false);
  }, [phase]);
  useGlobalShortcuts(phase === 'app', { onBack: goBack, onPalette: togglePalette });

  let screen = null;
  if (phase === 'boot')
    screen = <SplashScreen status={t('common.loading')} version={appVersion ?? undefined} />;
  else if (phase === 'connect') screen = <ConnectPhase onOpenFeedback={openFeedback} />;
  else if (phase === 'loading') screen = <LoadingPhase />;
  else if (phase === 'mode-select') screen = <LensChoice onPick={pickMode} />;

  if (updateRequired)
    return (
      <div className="app-frame" data-phase="update-required">
        <FrameTitleBar updateRequired />
        <main className="frame-main">
          <RequiredUpdateScreen latest={requirement?.latest} />
        </main>
      </div>
    );

  return (
    <div className="app-frame" data-phase={phase}>
      <FrameTitleBar updateRequired={false} />
      {phase === 'app' ? (
        <AppLayout
          appVersion={appVersion}
          density={density}
          uiZoom={uiZoom}
          paletteOpen={paletteOpen}
          onPaletteOpen={setPaletteOpen}
          updater={updater}
          onOpenFeedback={openFeedback}
          largeSave={largeSave}
          onDismissLargeSave={dismissLargeSave}
          onLens={requestLens}
          onSearch={submitSearch}
          searchText={searchText}
        />
      ) : (
        <main className="frame-main">{screen}</main>
      )}
      {phase === 'app' && revealOpen && (
        <RevealDialog
          onStay={() => setRevealOpen(false)}
          onReveal={(dontAsk) => {
            if (dontAsk) setRevealSuppressed(true);
            appStore.getState().pickMode('full');
            setRevealOpen(false);
          }}
        />
      )}
      {phase === 'app' && languageOpen && <LanguageSetupDialog onDone={() => setLanguageOpen(false)} />}
      <AdoptionLayer />
      {feedback && <FrameFeedback initialKind={feedback.kind} onClose={() => setFeedback(null)} />}
      <UpdateDialog onHandle={keepUpdater} />
    </div>
  );
}
