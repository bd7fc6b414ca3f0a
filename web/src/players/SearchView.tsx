import { ArrowRight, Search } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { LogoImage } from '../gfx';
import { abilityColour, formatMoney } from '../money';
import { useFlag } from '../prefs';
import { NationFlag } from '../shared';
import { crestInitials } from '../shared/YoursGroup';
import { useAppStore, type Lens, type NavClub } from '../store';
import {
  EMPTY_RESULTS,
  fullSearch,
  pickSearchTab,
  strengthFigure,
  type SearchResults,
  type SearchTab,
} from './globalSearch';
import { MiniPlayerTable } from './MiniPlayerTable';

export interface SearchViewProps {
  query: string;
  lens: Lens;
  onOpenPlayer: (uid: number) => void;
  onOpenClub: (club: NavClub) => void;
  onOpenNation: (nationId: number) => void;
}

const TABS: readonly SearchTab[] = ['players', 'teams', 'nations'];

/** Every player, club and nation matching the text submitted from the header, one tab per kind. */
export function SearchView({ query, lens, onOpenPlayer, onOpenClub, onOpenNation }: SearchViewProps) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.table');
  const ctxSex = useAppStore((s) => s.ctxSex);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const [results, setResults] = useState<SearchResults>(EMPTY_RESULTS);
  const [loading, setLoading] = useState(true);
  const [tab, setTab] = useState<SearchTab>('players');
  const tabRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const q = query.trim();
  const abilityShown = lens === 'full' && !hideAbility;

  useEffect(() => {
    if (q === '') {
      setResults(EMPTY_RESULTS);
      setLoading(false);
      return;
    }
    setLoading(true);
    let cancelled = false;
    void fullSearch(q, { lens, hideAbility, sex: ctxSex }).then((answer) => {
      if (cancelled) return;
      setResults(answer);
      setLoading(false);
      setTab(pickSearchTab(answer));
    });
    return () => {
      cancelled = true;
    };
    // The lens changes what a query may reveal, so it asks again too.
  }, [q, ctxSex, lens, hideAbility]);

  const counts: Record<SearchTab, number> = {
    players: results.players.length,
    teams: results.clubs.length,
    nations: results.nations.length,
  };
  const total = counts.players + counts.teams + counts.nations;

  const onTabKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== 'ArrowRight' && event.key !== 'ArrowLeft') return;
    event.preventDefault();
    const rtl = getComputedStyle(event.currentTarget).direction === 'rtl';
    const forward = (event.key === 'ArrowRight') !== rtl;
    const index = (TABS.indexOf(tab) + (forward ? 1 : TABS.length - 1)) % TABS.length;
    setTab(TABS[index]!);
    tabRefs.current[index]?.focus();
  };

  const body = (
    <div
      className="search-body"
      role={next ? 'tabpanel' : undefined}
      id={`search-panel-${tab}`}
      aria-busy={next ? loading : undefined}
    >
      {tab === 'players' &&
        (loading ? (
          <p className="search-note">{t('search.searching')}</p>
        ) : results.players.length > 0 ? (
          <section className="search-panel">
            <header className="search-panel-head">
              <h3>{t('search.players')}</h3>
              <span className="search-hint">{t('search.openHint')}</span>
            </header>
            <MiniPlayerTable players={results.players} mode={lens} onOpenPlayer={onOpenPlayer} />
          </section>
        ) : (
          <p className="search-note">{t('search.noPlayers')}</p>
        ))}
      {tab === 'teams' &&
        (results.clubs.length > 0 ? (
          <div className="search-cards">
            {results.clubs.map((club) => (
              <button
                type="button"
                key={club.id}
                className="search-card"
                onClick={() => onOpenClub({ id: club.id, name: club.name })}
              >
                <LogoImage kind="club" id={club.id} size={30}>
                  {crestInitials(club.name)}
                </LogoImage>
                <span className="search-card-main">
                  <span className="search-card-name">{club.name}</span>
                  <span className="search-card-sub">{club.league_name || '—'}</span>
                </span>
                <span className="search-card-figures">
                  <Figure label={t('search.squad')} value={String(club.players ?? 0)} />
                  {abilityShown && (
                    <Figure
                      label={t('search.avg')}
                      value={typeof club.avg_ca === 'number' ? String(Math.round(club.avg_ca)) : '—'}
                      colour={typeof club.avg_ca === 'number' ? abilityColour(club.avg_ca) : undefined}
                    />
                  )}
                  <Figure label={t('search.value')} value={formatMoney(club.total_value ?? null)} />
                </span>
                <ArrowRight size={14} aria-hidden="true" />
              </button>
            ))}
          </div>
        ) : (
          <p className="search-note">{t('search.noTeams')}</p>
        ))}
      {tab === 'nations' &&
        (results.nations.length > 0 ? (
          <div className="search-cards">
            {results.nations.map((nation) => {
              const strength = strengthFigure(nation.strength);
              return (
                <button
                  type="button"
                  key={nation.id}
                  className="search-card"
                  onClick={() => onOpenNation(nation.id)}
                >
                  <NationFlag nation={nation.name} nationId={nation.id} size={28} />
                  <span className="search-card-main">
                    <span className="search-card-name">{nation.name}</span>
                    <span className="search-card-sub">
                      {t('search.playerCount', { n: nation.players ?? 0 })}
                    </span>
                  </span>
                  <span className="search-card-figures">
                    <Figure label={t('search.playersFigure')} value={String(nation.players ?? 0)} />
                    <Figure
                      label={t('search.strength')}
                      value={strength === null ? t('search.unknown') : String(strength)}
                    />
                  </span>
                  <ArrowRight size={14} aria-hidden="true" />
                </button>
              );
            })}
          </div>
        ) : (
          <p className="search-note">{t('search.noNations')}</p>
        ))}
    </div>
  );

  const tabLabel = (id: SearchTab) =>
    id === 'players' ? 'search.players' : id === 'teams' ? 'search.teams' : 'search.nations';

  if (next) {
    return (
      <div className="search-view next" data-testid="search-view">
        <header className="search-head">
          <small>{t('search.title')}</small>
          <h2>
            {q === ''
              ? t('search.emptyTitle')
              : t('search.counts', { players: counts.players, teams: counts.teams, nations: counts.nations })}
          </h2>
          {q !== '' && <p>{t('search.resultsFor', { n: total, q })}</p>}
          <span className={`lens-pill lens-${lens}`}>{t(`mode.${lens}`)}</span>
        </header>
        <div role="tablist" aria-label={t('search.title')} className="search-tabs">
          {TABS.map((id, index) => (
            <button
              key={id}
              ref={(element) => {
                tabRefs.current[index] = element;
              }}
              type="button"
              role="tab"
              aria-selected={tab === id}
              aria-controls={`search-panel-${id}`}
              tabIndex={tab === id ? 0 : -1}
              className={tab === id ? 'search-tab active' : 'search-tab'}
              onClick={() => setTab(id)}
              onKeyDown={onTabKey}
            >
              {t(tabLabel(id))}{' '}
              <span className="search-tab-count">{t('common.number', { n: counts[id] })}</span>
            </button>
          ))}
        </div>
        {body}
      </div>
    );
  }

  return (
    <div className="search-view classic" data-testid="search-view">
      <header className="search-head">
        <Search size={16} aria-hidden="true" />
        <h2>{t('search.title')}</h2>
        <p>{q === '' ? t('search.emptyTitle') : t('search.resultsFor', { n: total, q })}</p>
      </header>
      <div className="search-segments" role="group">
        {TABS.map((id) => (
          <button
            key={id}
            type="button"
            aria-pressed={tab === id}
            className={tab === id ? 'search-tab active' : 'search-tab'}
            onClick={() => setTab(id)}
          >
            {t(tabLabel(id))} <span className="search-tab-count">{counts[id]}</span>
          </button>
        ))}
      </div>
      {body}
    </div>
  );
}

function Figure({ label, value, colour }: { label: string; value: string; colour?: string | undefined }) {
  return (
    <span className="search-figure">
      <small>{label}</small>
      <b style={colour ? { color: colour } : undefined}>{value}</b>
    </span>
  );
}
