import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FacePicture } from '../gfx';
import { positionTerm } from '../i18n';
import { invoke } from '../ipc';
import { BadgeGroup } from '../shared/PlayerMarks';
import type { PlayerListRow } from '../data/playerTypes';
import { basePlayerFilter } from '../shared/filters';
import { appStore, COMPARE_LIMIT, useAppStore, type CompareEntry } from '../store';
import { firstPosition } from './compare';
import { bandOfAttr } from './factsTables';

/** The search of the add box: the best eight by ability whose name matches. */
export function addBoxFilter(q: string, sex: 0 | 1 | null) {
  return { ...basePlayerFilter(), q, sex, limit: 8, sort_by: 'ca', sort_dir: 'desc' };
}

export const ADD_SEARCH_DELAY_MS = 180;

/** Adds a player to the comparison (and fetches his attributes), or takes him out when he is in it. */
export function toggleCompared(row: CompareEntry): void {
  const state = appStore.getState();
  const present = (state.compare as CompareEntry[]).some((entry) => entry.uid === row.uid);
  state.toggleCompare(row);
  if (!present) void state.enrichExternal([row as unknown as PlayerListRow]);
}

/**
 * "Add player": a button that opens a name search whose results add or remove a compared player. In the tray the
 * open box floats above it; in the comparison's add column (`below`) it opens downwards.
 */
export function AddBox({ compared, below = false }: { compared: readonly CompareEntry[]; below?: boolean }) {
  const { t } = useTranslation();
  const sex = useAppStore((s) => s.ctxSex);
  const mode = useAppStore((s) => s.mode);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [results, setResults] = useState<PlayerListRow[]>([]);
  const [searching, setSearching] = useState(false);
  const [searched, setSearched] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const full = compared.length >= COMPARE_LIMIT;
  const abilityShown = mode === 'full' && !hideAbility;

  const close = () => {
    setOpen(false);
    setText('');
    setResults([]);
  };

  useEffect(() => {
    const q = text.trim();
    if (q.length < 2) {
      setResults([]);
      setSearching(false);
      return;
    }
    let live = true;
    const timer = window.setTimeout(() => {
      setSearching(true);
      invoke<PlayerListRow[]>('db_query_players', { filter: addBoxFilter(q, sex) }).then(
        (rows) => {
          if (!live) return;
          setResults(Array.isArray(rows) ? rows : []);
          setSearched(q);
          setSearching(false);
        },
        () => live && setSearching(false),
      );
    }, ADD_SEARCH_DELAY_MS);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [text, sex]);

  useEffect(() => {
    if (!open) return;
    input.current?.focus();
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) close();
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const choose = (row: PlayerListRow) => {
    const present = compared.some((entry) => entry.uid === row.uid);
    if (!present && full) return;
    toggleCompared(row as unknown as CompareEntry);
    setText('');
    setResults([]);
    input.current?.focus();
  };

  if (!open)
    return (
      <button
        type="button"
        className="compare-add"
        disabled={full}
        title={full ? t('compare.fullTitle') : t('compare.addTitle')}
        onClick={() => setOpen(true)}
      >
        {full ? t('compare.full') : t('compare.add')}
      </button>
    );

  const q = text.trim();
  // The open box floats above the tray, holding the collapsed button's place so nothing in the tray moves.
  return (
    <span className={below ? 'compare-addbox-anchor below' : 'compare-addbox-anchor'}>
      <span className="compare-add-placeholder" aria-hidden>
        {t('compare.add')}
      </span>
      <div className="compare-addbox" ref={box}>
        <input
          ref={input}
          type="search"
          aria-label={t('compare.addLabel')}
          placeholder={t('compare.addPlaceholder')}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && results[0]) {
              event.preventDefault();
              choose(results[0]);
            } else if (event.key === 'Escape') {
              event.preventDefault();
              event.stopPropagation();
              close();
            }
          }}
        />
        <button type="button" onClick={close}>
          {t('compare.cancelAdd')}
        </button>
        {q.length >= 2 && (
          <div className="compare-results" role="listbox">
            {searching && results.length === 0 ? (
              <p className="faint">{t('compare.searching')}</p>
            ) : results.length === 0 && searched === q ? (
              <p className="faint">{t('compare.noMatches', { q })}</p>
            ) : results.length > 0 ? (
              <>
                <h4>{t('compare.players')}</h4>
                {results.map((row) => {
                  const present = compared.some((entry) => entry.uid === row.uid);
                  const name = row.common_name || `#${row.uid}`;
                  const pos = firstPosition(row as unknown as CompareEntry);
                  return (
                    <button
                      key={row.uid}
                      type="button"
                      role="option"
                      aria-selected={present}
                      className="compare-result"
                      disabled={full && !present}
                      onClick={() => choose(row)}
                    >
                      <FacePicture uid={row.uid} name={name} size={24} />
                      <span className="compare-result-name">
                        {name} <BadgeGroup row={row} />
                      </span>
                      <span className="faint">
                        {t('compare.line', {
                          pos: pos ? positionTerm(pos) : '—',
                          age: row.age,
                          club: row.club_display ?? '',
                        })}
                      </span>
                      {present ? (
                        <span aria-label={t('compare.inComparison')}>✓</span>
                      ) : abilityShown && typeof row.ca === 'number' ? (
                        <span className={`mono band-${bandOfAttr(row.ca / 10)}`}>{row.ca}</span>
                      ) : null}
                    </button>
                  );
                })}
              </>
            ) : null}
          </div>
        )}
      </div>
    </span>
  );
}
