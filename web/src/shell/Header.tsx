import { useLayoutEffect, useRef, useState, useSyncExternalStore, type ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { isBrowserMode } from '../ipc';
import { useFlag } from '../prefs';
import { Bot, Menu, MessageSquarePlus, Users } from 'lucide-react';
import { manualJobOffered } from '../saves/manualJob';
import type { ManagerEntry } from '../saves/types';
import type { Lens, NavClub, ViewId } from '../store';
import { HeaderMenu, type MenuEntry } from './HeaderMenu';
import { LENS_TEXTS } from './lensRequest';
import { CLASSIC_ORDER, LensSwitch } from './LensSwitch';
import { ManagerSwitcher } from './ManagerSwitcher';
import { YoursGroup, type YoursScope } from '../shared/YoursGroup';
import type { SearchBoxProps } from '../players/HeaderSearch';
import {
  SEARCH_MIN_WIDTH,
  anyLabelTruncated,
  decideCompact,
  identitySlack,
  isIdentityClipped,
  minWidthOf,
} from './headerLabels';
import {
  AnalysisIcon,
  BackIcon,
  BrandMark,
  NationIcon,
  PlayerIcon,
  StaffIcon,
  TacticsIcon,
  TeamIcon,
} from '../shared/frameIcons';

type NavView = Extract<ViewId, 'analysis' | 'player' | 'team' | 'staff' | 'nation' | 'tactics'>;

/** The views with a button of their own, in header order; search, the mod and the assistant are reached otherwise. */
export const NAV_ENTRIES: ReadonlyArray<{
  view: NavView;
  label: string;
  Icon: ComponentType<{ size?: number }>;
}> = [
  { view: 'analysis', label: 'nav.analysis', Icon: AnalysisIcon },
  { view: 'player', label: 'nav.player', Icon: PlayerIcon },
  { view: 'team', label: 'nav.team', Icon: TeamIcon },
  { view: 'staff', label: 'nav.staff', Icon: StaffIcon },
  { view: 'nation', label: 'nav.nation', Icon: NationIcon },
  { view: 'tactics', label: 'nav.tactics', Icon: TacticsIcon },
];

type Callback = (() => void) | undefined;

export interface HeaderProps {
  view: ViewId;
  lens: Lens;
  onLens: (lens: Lens) => void;
  scope: YoursScope | null;
  roster: readonly ManagerEntry[];
  clubActive: boolean;
  nationActive: boolean;
  canGoBack: boolean;
  /** The player list's sex context, for the search box. */
  sexContext: number | null;
  onBack: () => void;
  onView: (view: ViewId) => void;
  onAbout: () => void;
  /** Views that can be shown; the others' buttons stay disabled until their screens exist. */
  availableViews: ReadonlySet<ViewId>;
  /** The search box; the header keeps its place empty without one. */
  SearchBox?: ComponentType<SearchBoxProps> | undefined;
  onSearch?: ((text: string) => void) | undefined;
  onOpenPlayer?: ((uid: number) => void) | undefined;
  onOpenClub?: ((club: NavClub) => void) | undefined;
  onOpenNation?: ((nationId: number) => void) | undefined;
  // An action left out is shown disabled with the coming-soon tip (or, where marked, not at all).
  onReload?: Callback;
  /** Left out, the menu has no quick-refresh entry at all. */
  onQuickRefresh?: Callback;
  onSettings?: Callback;
  onFeedback?: Callback;
  onSupport?: Callback;
  onOpenLogs?: Callback;
  onCompanionMod?: Callback;
  onPalette?: Callback;
  /** Left out, there is no assistant button. */
  onAssistant?: Callback;
  assistantOpen?: boolean;
  onYourClub?: Callback;
  onYourNation?: Callback;
  onPickClub?: Callback;
  onManualJob?: Callback;
  onSwitchManager?: ((entityId: number, isNation: boolean) => void) | undefined;
  onCommunity?: Callback;
  onStream?: Callback;
}

function subscribeMedia(query: string, onChange: () => void): () => void {
  if (typeof window.matchMedia !== 'function') return () => {};
  const list = window.matchMedia(query);
  list.addEventListener('change', onChange);
  return () => list.removeEventListener('change', onChange);
}

function useMediaQuery(query: string): boolean {
  return useSyncExternalStore(
    (onChange) => subscribeMedia(query, onChange),
    () => typeof window.matchMedia === 'function' && window.matchMedia(query).matches,
  );
}

function NavButtons({
  view,
  availableViews,
  onView,
  measuring = false,
  compact = false,
}: Pick<HeaderProps, 'view' | 'availableViews' | 'onView'> & { measuring?: boolean; compact?: boolean }) {
  const { t } = useTranslation();
  return NAV_ENTRIES.map(({ view: entry, label, Icon }) => {
    const available = availableViews.has(entry);
    if (measuring) {
      return (
        <span key={entry} className="nav-btn">
          <Icon />
          <span className="nav-label">{t(label)}</span>
        </span>
      );
    }
    return (
      <button
        key={entry}
        type="button"
        className={entry === view ? 'nav-btn active' : 'nav-btn'}
        data-view={entry}
        aria-current={entry === view ? 'page' : undefined}
        disabled={!available}
        aria-label={t(label)}
        title={available ? t(label) : t('nav.comingSoon')}
        onClick={() => onView(entry)}
      >
        <Icon />
        <span className="nav-label" hidden={compact}>
          {t(label)}
        </span>
      </button>
    );
  });
}

/**
 * Keeps the header's view labels shown while there is room for them, and shows icons alone (the name as the
 * tooltip) once a label would be cut; the observed elements are the header, the navigation, its measuring
 * copy, the search box and the "yours" group.
 */
function useLabelCompaction(enabled: boolean) {
  const header = useRef<HTMLElement>(null);
  const nav = useRef<HTMLElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [compact, setCompact] = useState(false);
  const compactRef = useRef(compact);
  compactRef.current = compact;
  // A bar whose labels, once shown, are cut again at once would flip between the two states on every layout:
  // the width where that happened keeps the icons until the header grows wider than it.
  const leftAt = useRef(Number.NaN);
  const flippedAt = useRef(Number.NEGATIVE_INFINITY);

  useLayoutEffect(() => {
    if (!enabled || typeof ResizeObserver === 'undefined' || !header.current) return;
    const root = header.current;
    const recompute = () => {
      const search = root.querySelector('[data-header-search]');
      const yours = root.querySelector('[data-header-yours]');
      const spacer = root.querySelector('.header-spacer');
      const current = compactRef.current;
      const next = decideCompact(current, {
        labelledWidth: measure.current?.getBoundingClientRect().width ?? 0,
        navWidth: nav.current?.getBoundingClientRect().width ?? 0,
        // Without a search box there is nothing to squeeze: count it as exactly at its minimum.
        searchWidth: search ? search.getBoundingClientRect().width : SEARCH_MIN_WIDTH,
        spacerWidth: spacer?.getBoundingClientRect().width ?? 0,
        searchFloor: minWidthOf(search),
        identityClipped: isIdentityClipped(yours),
        identitySlack: identitySlack(yours),
        labelsTruncated: !current && anyLabelTruncated(nav.current),
      });
      if (next === current) return;
      const width = root.getBoundingClientRect().width;
      if (next) {
        if (Math.abs(width - leftAt.current) < 0.5) flippedAt.current = width;
      } else {
        if (width <= flippedAt.current + 0.5) return;
        leftAt.current = width;
      }
      setCompact(next);
    };
    const observer = new ResizeObserver(recompute);
    for (const element of [
      root,
      nav.current,
      measure.current,
      root.querySelector('[data-header-search]'),
      root.querySelector('[data-header-yours]'),
    ]) {
      if (element) observer.observe(element);
    }
    recompute();
    return () => observer.disconnect();
  }, [enabled]);

  return { header, nav, measure, compact: enabled && compact };
}

// Laid out like the real navigation but never seen or reached.
const MEASURE_STYLE = {
  position: 'absolute',
  visibility: 'hidden',
  pointerEvents: 'none',
  whiteSpace: 'nowrap',
  display: 'flex',
} as const;

function WordMark({ next }: { next: boolean }) {
  return next ? (
    <span className="word-mark">
      <span className="brand-accent">FM </span>Tessary
    </span>
  ) : (
    <span className="word-mark">
      FM <span className="brand-accent">Tessary</span>
    </span>
  );
}

/** Below this width the classic header moves its lens switch into the main menu. */
export const LENS_IN_MENU_QUERY = '(max-width: 1840px)';

/** The main menu's entries shared by both looks, in order. */
export function mainMenuEntries(props: HeaderProps, t: (key: string) => string): MenuEntry[] {
  const entries: MenuEntry[] = [
    {
      kind: 'item',
      id: 'palette',
      label: t('nav.searchEverything'),
      sub: t('nav.searchEverythingSub'),
      hint: t('nextShell.ctrlK'),
      onSelect: props.onPalette,
    },
    { kind: 'separator' },
    {
      kind: 'item',
      id: 'reload',
      label: t('nav.reloadSave'),
      sub: t('nav.reloadSaveSub'),
      onSelect: props.onReload,
    },
  ];
  if (props.onQuickRefresh) {
    entries.push({
      kind: 'item',
      id: 'quickRefresh',
      label: t('nav.fastReload'),
      sub: t('nav.fastReloadSub'),
      onSelect: props.onQuickRefresh,
    });
  }
  entries.push(
    { kind: 'separator' },
    { kind: 'item', id: 'settings', label: t('nav.settings'), onSelect: props.onSettings },
  );
  // The log folder lies on the serving machine, whose file browser a browser's user does not see.
  if (!isBrowserMode()) {
    entries.push({
      kind: 'item',
      id: 'logs',
      label: t('nav.openLogs'),
      sub: t('nav.openLogsSub'),
      onSelect: props.onOpenLogs,
    });
  }
  entries.push(
    { kind: 'separator' },
    {
      kind: 'item',
      id: 'companionMod',
      label: t('nav.tervane'),
      sub: t('tervane.paused'),
      onSelect: props.onCompanionMod,
    },
    { kind: 'separator' },
    { kind: 'item', id: 'feedback', label: t('feedback.title'), onSelect: props.onFeedback },
    { kind: 'item', id: 'support', label: t('nav.kofi'), onSelect: props.onSupport },
  );
  return entries;
}

function communityEntries(props: HeaderProps, t: (key: string) => string): MenuEntry[] {
  return [
    {
      kind: 'item',
      id: 'discord',
      label: t('community.discord'),
      sub: t('community.discordSub'),
      onSelect: props.onCommunity,
    },
    {
      kind: 'item',
      id: 'stream',
      label: t('community.twitch'),
      sub: t('community.twitchSub'),
      onSelect: props.onStream,
    },
  ];
}

/** The "next" menu adds the job entries and the community links after the shared entries. */
function nextMenuEntries(props: HeaderProps, t: (key: string) => string): MenuEntry[] {
  const entries = mainMenuEntries(props, t);
  entries.push(
    { kind: 'separator' },
    {
      kind: 'item',
      id: 'pickClub',
      label: t('shell.noClubBtn'),
      sub: t('nav.pickClubTitle'),
      bold: true,
      onSelect: props.onPickClub,
    },
  );
  if (manualJobOffered(props.roster)) {
    entries.push({
      kind: 'item',
      id: 'manualJob',
      label: t('nav.manualJobAria'),
      sub: t('nav.manualJobTitle'),
      onSelect: props.onManualJob,
    });
  }
  entries.push(
    { kind: 'separator' },
    { kind: 'title', label: t('community.name') },
    ...communityEntries(props, t),
  );
  return entries;
}

function LensRow({ lens, onLens }: Pick<HeaderProps, 'lens' | 'onLens'>) {
  const { t } = useTranslation();
  return (
    <div className="menu-lens-row" role="group" aria-label={t('common.mode')}>
      <span className="menu-lens-caption">{t('common.mode')}</span>
      {CLASSIC_ORDER.map((entry) => (
        <button
          key={entry}
          type="button"
          data-lens={entry}
          aria-pressed={entry === lens}
          className={entry === lens ? 'active' : undefined}
          onClick={() => onLens(entry)}
        >
          {t(LENS_TEXTS[entry].label)}
        </button>
      ))}
    </div>
  );
}

/**
 * The bar under the title bar while a save is open: back, brand, views, search, the user's own club and
 * nation, jobs, lens, and the menus.
 */
export function Header(props: HeaderProps) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.chrome');
  const wide = useMediaQuery('(min-width: 1700px)');
  const narrow = useMediaQuery('(max-width: 1439px)');
  const lensInMenu = useMediaQuery(LENS_IN_MENU_QUERY) && !next;
  const { header, nav, measure, compact } = useLabelCompaction(true);
  const showWordMark = next ? wide : !narrow;

  const classes = ['app-header', next ? 'next' : 'classic'];
  if (compact) classes.push('compact');

  const search = props.SearchBox && props.onSearch && (
    <div className="header-search" data-header-search="">
      <props.SearchBox
        lens={props.lens}
        sexContext={props.sexContext}
        onSubmit={props.onSearch}
        onOpenPlayer={props.onOpenPlayer ?? (() => {})}
        onOpenClub={props.onOpenClub ?? (() => {})}
        onOpenNation={props.onOpenNation ?? (() => {})}
        look={next ? 'next' : 'classic'}
        onPalette={next ? props.onPalette : undefined}
      />
    </div>
  );

  const yours = (
    <YoursGroup
      scope={props.scope}
      clubActive={props.clubActive}
      nationActive={props.nationActive}
      onYourClub={props.onYourClub}
      onYourNation={props.onYourNation}
      onPickClub={props.onPickClub}
      onManualJob={props.onManualJob}
      manualJobOffered={manualJobOffered(props.roster)}
      next={next}
    />
  );

  let menuEntries: MenuEntry[];
  if (next) menuEntries = nextMenuEntries(props, t);
  else if (lensInMenu)
    menuEntries = [
      { kind: 'row', id: 'lens', content: <LensRow lens={props.lens} onLens={props.onLens} /> },
      { kind: 'separator' },
      ...mainMenuEntries(props, t),
    ];
  else menuEntries = mainMenuEntries(props, t);

  return (
    <header
      ref={header}
      className={classes.join(' ')}
      data-header-lens={next ? props.lens : undefined}
      data-testid="app-header"
    >
      <button
        type="button"
        className="header-back"
        aria-label={t('nav.back')}
        title={t('nav.backTitle')}
        disabled={!props.canGoBack}
        onClick={props.onBack}
      >
        <BackIcon />
      </button>
      <button
        type="button"
        className="header-brand"
        aria-label={t('nav.aboutAria')}
        title={t('nav.aboutAria')}
        onClick={props.onAbout}
      >
        <BrandMark />
        {showWordMark && <WordMark next={next} />}
      </button>
      <nav ref={nav} aria-label={t('nav.viewAria')}>
        <NavButtons
          view={props.view}
          availableViews={props.availableViews}
          onView={props.onView}
          compact={compact}
        />
      </nav>
      <div
        ref={measure}
        className="nav-measure"
        aria-hidden="true"
        style={MEASURE_STYLE}
        data-testid="nav-measure"
      >
        <NavButtons view={props.view} availableViews={props.availableViews} onView={props.onView} measuring />
      </div>
      {next ? (
        <>
          {search}
          {yours}
        </>
      ) : (
        <>
          {yours}
          {search}
        </>
      )}
      <span className="header-spacer" />
      <ManagerSwitcher
        roster={props.roster}
        managedClubId={props.scope?.clubId ?? null}
        managedNationId={props.scope?.nationId ?? null}
        onSwitch={props.onSwitchManager}
      />
      {!lensInMenu && <LensSwitch lens={props.lens} onLens={props.onLens} next={next} />}
      {props.onAssistant && (
        <button
          type="button"
          className="header-assistant"
          aria-label={t('assistant.headerTitle')}
          title={t('assistant.headerTitle')}
          aria-pressed={props.assistantOpen ?? false}
          onClick={props.onAssistant}
        >
          <Bot size={16} aria-hidden="true" />
          <span>{t('assistant.headerBtn')}</span>
        </button>
      )}
      {next && (
        <button
          type="button"
          className="header-feedback"
          aria-label={t('feedback.title')}
          title={props.onFeedback ? t('feedback.title') : t('nav.comingSoon')}
          disabled={!props.onFeedback}
          onClick={props.onFeedback}
        >
          <MessageSquarePlus size={16} aria-hidden="true" />
        </button>
      )}
      {!next && (
        <span title={t('community.headerTitle')} className="header-community-wrap">
          <HeaderMenu
            className="header-community"
            label={t('community.name')}
            icon={<Users size={16} aria-hidden="true" />}
            entries={communityEntries(props, t)}
          />
        </span>
      )}
      <HeaderMenu
        className="header-main-menu"
        label={t('nav.menu')}
        icon={<Menu size={16} aria-hidden="true" />}
        entries={menuEntries}
      />
    </header>
  );
}

export type { SearchBoxProps } from '../players/HeaderSearch';
