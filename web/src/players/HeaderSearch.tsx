import { Search } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { crestInitials } from '../shared/YoursGroup';
import { FacePicture, LogoImage } from '../gfx';
import { gameTermOrDash } from '../i18n';
import { abilityColour } from '../money';
import { NationFlag } from '../shared';
import { positionsOfRow } from '../data';
import { appStore, useAppStore, type Lens, type NavClub } from '../store';
import { nameClassOf } from '../shared/badges';
import {
  EMPTY_RESULTS,
  TYPEAHEAD_DELAY_MS,
  TYPEAHEAD_MIN_CHARS,
  popupPosition,
  typeaheadSearch,
  type PopupPosition,
  type SearchResults,
} from './globalSearch';
import { PlayerName } from '../shared/PlayerMarks';
import type { PlayerListRow } from '../data/playerTypes';

/** What the header hands to the search box of the player search, once that exists. */
export interface SearchBoxProps {
  lens: Lens;
  sexContext: number | null;
  onSubmit: (text: string) => void;
  onOpenPlayer: (uid: number) => void;
  onOpenClub: (club: NavClub) => void;
  onOpenNation: (nationId: number) => void;
  look: 'next' | 'classic';
  onPalette?: (() => void) | undefined;
}

/** The header's search box with its typeahead of players, clubs and nations. */
export function HeaderSearch({
  lens,
  sexContext,
  onSubmit,
  onOpenPlayer,
  onOpenClub,
  onOpenNation,
  look,
  onPalette,
}: SearchBoxProps) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const shortlist = useAppStore((s) => s.shortlist);
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [results, setResults] = useState<SearchResults>(EMPTY_RESULTS);
  const [loading, setLoading] = useState(false);
  const [position, setPosition] = useState<PopupPosition | null>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  const trimmed = text.trim();
  const abilityShown = lens === 'full' && !hideAbility;

  // Every change of the text or the sex context starts over; only the last one, 180 ms after it, asks.
  useEffect(() => {
    if (trimmed.length < TYPEAHEAD_MIN_CHARS) {
      setResults(EMPTY_RESULTS);
      setLoading(false);
      return;
    }
    setLoading(true);
    let cancelled = false;
    const timer = window.setTimeout(() => {
      void typeaheadSearch(trimmed, { lens, hideAbility, sex: sexContext }).then((answer) => {
        if (cancelled) return;
        setResults(answer);
        setLoading(false);
      });
    }, TYPEAHEAD_DELAY_MS);
    return () => {
      cancelled = true;
      window.clearTimeout(timer);
    };
  }, [trimmed, sexContext, lens, hideAbility]);

  const shown = open && trimmed.length >= TYPEAHEAD_MIN_CHARS;

  useLayoutEffect(() => {
    if (!shown) return;
    const place = () => {
      const box = boxRef.current?.getBoundingClientRect();
      if (!box) return;
      const rtl = boxRef.current ? getComputedStyle(boxRef.current).direction === 'rtl' : false;
      setPosition(popupPosition(box, window.innerWidth, rtl));
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [shown, results]);

  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (target && (boxRef.current?.contains(target) || popupRef.current?.contains(target))) return;
      setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const submit = () => {
    if (trimmed === '') return;
    setOpen(false);
    onSubmit(trimmed);
  };

  const choose = (action: () => void) => {
    setOpen(false);
    setText('');
    action();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape') setOpen(false);
    else if (event.key === 'Enter') {
      event.preventDefault();
      submit();
    }
  };

  const empty = results.players.length + results.clubs.length + results.nations.length === 0;
  const next = look === 'next';

  return (
    <div className={`header-search-box ${look}`} ref={boxRef}>
      {next && <Search size={14} aria-hidden="true" className="header-search-icon" />}
      <input
        type="search"
        aria-label="search"
        placeholder={t(next ? 'search.placeholderNext' : 'search.placeholderClassic')}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          setOpen(true);
        }}
        onFocus={() => setOpen(true)}
        onKeyDown={onKeyDown}
      />
      {next && (
        <button
          type="button"
          className="header-search-key"
          title={t('nav.searchEverything')}
          aria-label={t('nav.searchEverything')}
          aria-keyshortcuts="Control+K"
          disabled={!onPalette}
          onClick={onPalette}
        >
          {t('nextShell.ctrlK')}
        </button>
      )}
      {shown &&
        position &&
        createPortal(
          <div
            ref={popupRef}
            className="typeahead"
            data-testid="typeahead"
            style={{ position: 'fixed', left: position.left, top: position.top, width: position.width }}
            onMouseDown={(event) => event.preventDefault()}
          >
            {loading && empty && <div className="typeahead-note">{t('search.searching')}</div>}
            {!loading && empty && (
              <div className="typeahead-note">{t('search.noMatches', { q: trimmed })}</div>
            )}
            {results.players.length > 0 && (
              <section className="typeahead-section" aria-label={t('search.players')}>
                <h4>{t('search.players')}</h4>
                {results.players.map((row) => (
                  <TypeaheadPlayer
                    key={row.uid}
                    row={row}
                    abilityShown={abilityShown}
                    nameClass={nameClassOf(row, shortlist.has(row.uid), false, managedClubId)}
                    onOpen={() => choose(() => onOpenPlayer(row.uid))}
                    onSimilar={() => choose(() => void appStore.getState().findSimilarPlayers(row))}
                  />
                ))}
              </section>
            )}
            {results.clubs.length > 0 && (
              <section className="typeahead-section" aria-label={t('search.teams')}>
                <h4>{t('search.teams')}</h4>
                {results.clubs.map((club) => (
                  <button
                    type="button"
                    key={club.id}
                    className="typeahead-row"
                    onClick={() => choose(() => onOpenClub({ id: club.id, name: club.name }))}
                  >
                    <LogoImage kind="club" id={club.id} size={22}>
                      {crestInitials(club.name)}
                    </LogoImage>
                    <span className="typeahead-main">
                      <span className="typeahead-name">{club.name}</span>
                      <span className="typeahead-sub">
                        {t('search.clubLine', { league: club.league_name || '—', n: club.players ?? 0 })}
                      </span>
                    </span>
                  </button>
                ))}
              </section>
            )}
            {results.nations.length > 0 && (
              <section className="typeahead-section" aria-label={t('search.nations')}>
                <h4>{t('search.nations')}</h4>
                {results.nations.map((nation) => (
                  <button
                    type="button"
                    key={nation.id}
                    className="typeahead-row"
                    onClick={() => choose(() => onOpenNation(nation.id))}
                  >
                    <NationFlag nation={nation.name} nationId={nation.id} size={20} />
                    <span className="typeahead-main">
                      <span className="typeahead-name">{nation.name}</span>
                      <span className="typeahead-sub">
                        {t('search.playerCount', { n: nation.players ?? 0 })}
                      </span>
                    </span>
                  </button>
                ))}
              </section>
            )}
            {!empty && (
              <button type="button" className="typeahead-all" onClick={submit}>
                {t('search.seeAll', { q: trimmed })}
              </button>
            )}
          </div>,
          document.body,
        )}
    </div>
  );
}

function TypeaheadPlayer({
  row,
  abilityShown,
  nameClass,
  onOpen,
  onSimilar,
}: {
  row: PlayerListRow;
  abilityShown: boolean;
  nameClass: string | null;
  onOpen: () => void;
  onSimilar: () => void;
}) {
  const { t } = useTranslation();
  const first = positionsOfRow(row)[0];
  return (
    <div
      className="typeahead-row typeahead-player"
      role="button"
      tabIndex={0}
      data-uid={row.uid}
      onClick={onOpen}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onOpen();
        }
      }}
    >
      <FacePicture uid={row.uid} name={row.common_name} size={28} />
      <span className="typeahead-main">
        <PlayerName row={row} nameClass={nameClass} />
        <span className="typeahead-sub">
          {t('search.playerLine', { pos: gameTermOrDash(first), age: row.age, club: row.club_display ?? '' })}
        </span>
      </span>
      {abilityShown && typeof row.ca === 'number' && (
        <span className="typeahead-ca" style={{ color: abilityColour(row.ca) }}>
          {row.ca}
        </span>
      )}
      <button
        type="button"
        className="typeahead-similar"
        title={t('search.similar')}
        aria-label={t('search.similar')}
        onClick={(event) => {
          event.stopPropagation();
          onSimilar();
        }}
      >
        ≈
      </button>
    </div>
  );
}
