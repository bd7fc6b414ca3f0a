import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { scoutFogFlag } from '../scout';
import { useAppStore, type Lens } from '../store';
import {
  deriveNoteSeeds,
  noteDate,
  openSeeds,
  typedNoteText,
  type NoteSeed,
  type ScoutNote,
  type SeedGrading,
  type SeedRole,
} from './scoutNotes';

export const OPPONENT_SEARCH_DELAY_MS = 180;
const OPPONENT_ROWS = 6;

interface ClubRow {
  id: number;
  name: string;
  league_name: string | null;
}

export interface ScoutNotesPanelProps {
  uid: number;
  playerName: string;
  mode: Lens;
  isOurs: boolean;
  fogExact: ReadonlySet<string> | null;
  bestIp: SeedRole | null;
  mb: SeedGrading | null;
  notes: readonly ScoutNote[];
  onChanged: () => void;
}

/** The clubs matching the opponent box, asked 180 ms after the last keystroke; late answers are dropped. */
function useOpponentSearch(query: string) {
  const ctxSex = useAppStore((s) => s.ctxSex);
  const scoutFog = useAppStore((s) => scoutFogFlag(s.mode, s.hideAbility));
  const [results, setResults] = useState<ClubRow[]>([]);
  useEffect(() => {
    const q = query.trim();
    if (q.length < 2) {
      setResults([]);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      invoke<ClubRow[]>('db_query_club_directory', { q, sex: ctxSex, competition: null, scoutFog }).then(
        (rows) => live && setResults(Array.isArray(rows) ? rows.slice(0, OPPONENT_ROWS) : []),
        () => live && setResults([]),
      );
    }, OPPONENT_SEARCH_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
    // The fog flag is sent as it stands; only the text and the sex start a new search.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query, ctxSex]);
  return [results, setResults] as const;
}

/** The user's own scouting remarks about the player, with suggestions drawn from his role and statistics. */
export function ScoutNotesPanel(props: ScoutNotesPanelProps) {
  const { t, i18n } = useTranslation();
  const { uid, playerName, notes, onChanged } = props;
  const gameDate = useAppStore((s) => s.readStatus?.game_date_packed ?? null);
  const [kind, setKind] = useState('note');
  const [typed, setTyped] = useState('');
  const [adding, setAdding] = useState(false);
  const addingRef = useRef(false);
  const [deleting, setDeleting] = useState<ReadonlySet<number>>(new Set());
  const deletingRef = useRef(new Set<number>());
  const [opponent, setOpponent] = useState<{ id: number; name: string } | null>(null);
  const [query, setQuery] = useState('');
  const [results, setResults] = useOpponentSearch(query);
  const oppRow = useRef<HTMLDivElement>(null);

  const seeds = useMemo(
    () =>
      openSeeds(
        deriveNoteSeeds(
          {
            bestIp: props.bestIp,
            mb: props.mb,
            mode: props.mode,
            fogExact: props.fogExact,
            isOurs: props.isOurs,
          },
          (key, options) => String(t(key, options as never)),
        ),
        notes,
      ),
    // The language is a dependency: the suggestions' texts follow it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [notes, props.bestIp, props.mb, props.mode, props.fogExact, props.isOurs, i18n.language],
  );

  useEffect(() => {
    if (results.length === 0) return;
    const onPress = (event: MouseEvent) => {
      if (oppRow.current && !oppRow.current.contains(event.target as Node)) setResults([]);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [results.length, setResults]);

  const add = async (note: { kind: string; text: string; source: string; opponent: number | null }) => {
    if (addingRef.current) return false;
    addingRef.current = true;
    setAdding(true);
    try {
      await invoke('db_add_scout_note', {
        note: {
          uid,
          player_name: playerName,
          kind: note.kind,
          text: note.text,
          source: note.source,
          opponent_club_id: note.opponent,
          created_at: new Date().toISOString(),
          game_date_packed: gameDate,
        },
      });
      onChanged();
      return true;
    } catch (error) {
      console.error('[scout-notes] add failed', error);
      return false;
    } finally {
      addingRef.current = false;
      setAdding(false);
    }
  };

  const addTyped = async () => {
    const text = typedNoteText(typed);
    if (text === null) return;
    if (await add({ kind, text, source: 'user', opponent: opponent?.id ?? null })) setTyped('');
  };

  const addSeed = (seed: NoteSeed) =>
    void add({ kind: seed.kind, text: seed.text, source: 'derived', opponent: null });

  const remove = async (id: number) => {
    if (deletingRef.current.has(id)) return;
    deletingRef.current.add(id);
    setDeleting(new Set(deletingRef.current));
    try {
      await invoke('db_delete_scout_note', { id });
      onChanged();
    } catch (error) {
      console.error('[scout-notes] delete failed', error);
    } finally {
      deletingRef.current.delete(id);
      setDeleting(new Set(deletingRef.current));
    }
  };

  return (
    <section className="panel scoutnotes" data-testid="scout-notes">
      <header className="panel-h panel-head">
        <h3>{t('notes.title')}</h3>
        <span className="sub">{t('notes.count', { n: notes.length })}</span>
      </header>
      {notes.length === 0 ? (
        <p className="faint">{t('notes.empty')}</p>
      ) : (
        <ul className="scoutnote-list">
          {notes.map((note) => (
            <li key={note.id} className={`scoutnote-row kind-${note.kind}`}>
              <div className="scoutnote-body">
                {note.kind === 'note' ? (
                  <p className="scoutnote-text">{note.text}</p>
                ) : (
                  <span className={`tag ${note.kind}`}>{note.text}</span>
                )}
              </div>
              <div className="scoutnote-meta">
                {note.source === 'derived' && <span className="tag derived-hint">{t('notes.derived')}</span>}
                {note.opponent_club_name && (
                  <span className="tag vs-opp">{t('notes.vs', { club: note.opponent_club_name })}</span>
                )}
                <span className="scoutnote-date mono faint">{noteDate(note)}</span>
                <button
                  type="button"
                  className="scoutnote-x"
                  aria-label={t('notes.delete')}
                  title={t('notes.delete')}
                  disabled={deleting.has(note.id)}
                  onClick={() => void remove(note.id)}
                >
                  ×
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {seeds.length > 0 && (
        <div className="scoutnote-suggest">
          <div className="lab">{t('notes.suggested')}</div>
          {seeds.map((seed) => (
            <button
              key={`${seed.kind}:${seed.text}`}
              type="button"
              className={`tag ${seed.kind} suggest-chip`}
              title={t('notes.addSuggestion')}
              disabled={adding}
              onClick={() => addSeed(seed)}
            >
              {`+ ${seed.text}`}
            </button>
          ))}
        </div>
      )}
      <div className="scoutnote-add">
        <select
          aria-label={t('notes.kindLabel')}
          style={{ width: 92 }}
          value={kind}
          onChange={(e) => setKind(e.target.value)}
        >
          <option value="note">{t('notes.kind.note')}</option>
          <option value="pro">{t('notes.kind.pro')}</option>
          <option value="con">{t('notes.kind.con')}</option>
        </select>
        <input
          type="text"
          value={typed}
          placeholder={t('notes.placeholder')}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') void addTyped();
          }}
        />
        <button
          type="button"
          disabled={adding || typedNoteText(typed) === null}
          onClick={() => void addTyped()}
        >
          {t('notes.add')}
        </button>
      </div>
      <div className="scoutnote-opp" ref={oppRow}>
        {opponent ? (
          <span className="tag vs-opp">
            {t('notes.vs', { club: opponent.name })}{' '}
            <button
              type="button"
              aria-label={t('notes.clearOpponent')}
              title={t('notes.clearOpponent')}
              onClick={() => setOpponent(null)}
            >
              ×
            </button>
          </span>
        ) : (
          <>
            <input
              type="text"
              value={query}
              aria-label={t('notes.opponentLabel')}
              placeholder={t('notes.opponentPlaceholder')}
              // The box takes the row's width, as the note box above it does, so its placeholder is read whole.
              style={{ flex: 1 }}
              onChange={(e) => setQuery(e.target.value)}
            />
            {results.length > 0 && (
              <div className="colpop scoutnote-oppdrop" style={{ maxHeight: 220, overflowY: 'auto' }}>
                {results.map((club) => (
                  <button
                    key={club.id}
                    type="button"
                    className="scoutnote-opprow"
                    onClick={() => {
                      setOpponent({ id: club.id, name: club.name });
                      setQuery('');
                      setResults([]);
                    }}
                  >
                    <b>{club.name}</b> <span className="faint">{club.league_name ?? '—'}</span>
                  </button>
                ))}
              </div>
            )}
          </>
        )}
      </div>
    </section>
  );
}
