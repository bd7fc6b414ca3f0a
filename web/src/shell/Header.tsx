import { useLayoutEffect, useRef, useState, useSyncExternalStore, type ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';
import type { Lens, ViewId } from '../store';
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
} from './icons';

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

export interface HeaderProps {
  view: ViewId;
  lens: Lens;
  canGoBack: boolean;
  onBack: () => void;
  onView: (view: ViewId) => void;
  onAbout: () => void;
  /** Views that can be shown; the others' buttons stay disabled until their screens exist. */
  availableViews: ReadonlySet<ViewId>;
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
 * Keeps the classic header's view labels shown while there is room for them; the observed elements are the
 * header, the navigation, its measuring copy, the search box and the "yours" group.
 */
function useLabelCompaction(enabled: boolean) {
  const header = useRef<HTMLElement>(null);
  const nav = useRef<HTMLElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [compact, setCompact] = useState(false);
  const compactRef = useRef(compact);
  compactRef.current = compact;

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
      if (next !== current) setCompact(next);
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

/** The bar under the title bar while a save is open: back, brand, and the view navigation. */
export function Header(props: HeaderProps) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.chrome');
  const wide = useMediaQuery('(min-width: 1700px)');
  const narrow = useMediaQuery('(max-width: 1439px)');
  const { header, nav, measure, compact } = useLabelCompaction(!next);
  const showWordMark = next ? wide : !narrow;

  const classes = ['app-header', next ? 'next' : 'classic'];
  if (compact) classes.push('compact');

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
      {!next && (
        <div
          ref={measure}
          className="nav-measure"
          aria-hidden="true"
          style={MEASURE_STYLE}
          data-testid="nav-measure"
        >
          <NavButtons
            view={props.view}
            availableViews={props.availableViews}
            onView={props.onView}
            measuring
          />
        </div>
      )}
      <span className="header-spacer" />
    </header>
  );
}
