import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { percentBand, bandColour } from '../../money/bands';
import { COARSE_LABELS, PITCH_CELLS, type PitchCell } from '../../shared/pitch';
import type { FormationAdvice, ScoredShape } from '../../planning/advice';

// "Best shape for this squad": the ranked shapes of the formation advice as cards, with a search by name.

const CARDS = 3;
const FOUND_LIMIT = 10;

/** A name compared for the search: lower case, letters and digits only. */
export function shapeSearchKey(text: string): string {
  return text.toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
}

/** Whether a shape's name or one of its aliases matches the search text. */
export function shapeMatches(shape: ScoredShape, text: string): boolean {
  const q = shapeSearchKey(text);
  if (q === '') return false;
  return [shape.shape.name, ...shape.shape.aliases].some((name) => shapeSearchKey(name).includes(q));
}

/** Shapes shown together under one name are told apart by the positions where they hold more slots. */
export function distinguishedNames(shapes: readonly ScoredShape[]): Map<ScoredShape, string> {
  const out = new Map<ScoredShape, string>();
  const byName = new Map<string, ScoredShape[]>();
  for (const s of shapes) byName.set(s.shape.name, [...(byName.get(s.shape.name) ?? []), s]);
  for (const [name, group] of byName) {
    if (group.length < 2) {
      out.set(group[0]!, name);
      continue;
    }
    const counts = group.map((s) => {
      const c = new Map<string, number>();
      for (const cell of s.shape.cells) {
        const coarse = PITCH_CELLS[cell].coarse;
        c.set(coarse, (c.get(coarse) ?? 0) + 1);
      }
      return c;
    });
    const positions = new Set(counts.flatMap((c) => [...c.keys()]));
    group.forEach((s, i) => {
      const more = [...positions].filter((pos) => {
        const fewest = Math.min(...counts.map((c) => c.get(pos) ?? 0));
        return (counts[i]!.get(pos) ?? 0) > fewest;
      });
      out.set(
        s,
        more.length
          ? `${name} · ${more.map((p) => COARSE_LABELS[p as keyof typeof COARSE_LABELS]).join(' ')}`
          : name,
      );
    });
  }
  return out;
}

export interface SuggestedRole {
  cell: PitchCell;
  roleId: string | null;
}

export function FormationAdvicePanel({
  advice,
  suggestedRoles,
  roleName,
}: {
  advice: FormationAdvice;
  /** For each filled slot of a shape's eleven, the role that suits the player best there in a phase. */
  suggestedRoles: (shape: ScoredShape, phase: 'IP' | 'OOP') => SuggestedRole[];
  roleName: (roleId: string) => string;
}) {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<'IP' | 'OOP'>('IP');
  const [more, setMore] = useState(false);
  const [query, setQuery] = useState('');
  const [foundMore, setFoundMore] = useState(false);
  const ranking = phase === 'IP' ? advice.ip : advice.oop;
  const n = advice.candidates.length;
  const found = useMemo(
    () => (query.trim() === '' ? null : ranking.filter((s) => shapeMatches(s, query))),
    [ranking, query],
  );
  const shown = [...ranking.slice(0, CARDS), ...(more ? ranking.slice(CARDS) : [])];
  const names = distinguishedNames(found ?? shown);
  const card = (s: ScoredShape, withRank: boolean) => {
    const rank = ranking.indexOf(s) + 1;
    const strong = s.slots.filter((slot) => slot.strong).slice(0, 3);
    const thin = s.slots.filter((slot) => slot.thin).slice(0, 3);
    const band = percentBand(s.score);
    return (
      <li key={`${s.shape.name}:${s.shape.cells.join(',')}`} className="adv-card">
        <span className="rank">{withRank ? t('advice.rankOf', { rank, n }) : rank}</span>
        <b>{names.get(s) ?? s.shape.name}</b>
        <span className="score" style={{ color: bandColour(band) }}>
          {t('advice.pct', { n: Math.round(s.score) })}
        </span>
        <span className="bar">
          <span style={{ width: `${Math.min(100, s.score)}%`, background: bandColour(band) }} />
        </span>
        {s.shape.aliases.length > 0 && (
          <span className="sub">{t('advice.alsoCalled', { names: s.shape.aliases.join(' · ') })}</span>
        )}
        {strong.length > 0 && (
          <span>
            {t('advice.carries')}{' '}
            {strong.map((slot) => COARSE_LABELS[PITCH_CELLS[slot.cell].coarse]).join(', ')}
          </span>
        )}
        {thin.length > 0 && (
          <span>
            {t('advice.thin')} {thin.map((slot) => COARSE_LABELS[PITCH_CELLS[slot.cell].coarse]).join(', ')}
          </span>
        )}
        <details>
          <summary title={t('advice.suggestedTitle')}>{t('advice.suggested')}</summary>
          <ul>
            {suggestedRoles(s, phase).map((r, i) => (
              <li key={i}>
                {COARSE_LABELS[PITCH_CELLS[r.cell].coarse]} — {r.roleId ? roleName(r.roleId) : '–'}
              </li>
            ))}
          </ul>
        </details>
      </li>
    );
  };
  const current = advice.current;
  return (
    <section className="panel adv-panel" data-testid="formation-advice">
      <header className="panel-head">
        <h3>{t('advice.title')}</h3>
      </header>
      <p className="sub">{t('advice.searched', { n })}</p>
      {!advice.decisive && <p className="sub">{t('advice.notDecisive')}</p>}
      <div className="xi-switch" role="group">
        {(['IP', 'OOP'] as const).map((ph) => (
          <button key={ph} type="button" className={phase === ph ? 'on' : ''} onClick={() => setPhase(ph)}>
            {t(ph === 'IP' ? 'advice.inPossession' : 'advice.outOfPossession')}
          </button>
        ))}
      </div>
      {current && (
        <p>
          {t('advice.youPlay', { pct: `${Math.round(current.score)}%` })}
          {current.rank > 0 && ` · ${t('advice.rankOf', { rank: current.rank, n })}`}
        </p>
      )}
      {phase === 'OOP' && <p className="sub">{t('advice.oopNote')}</p>}
      <input
        type="search"
        value={query}
        placeholder={t('advice.findPlaceholder')}
        aria-label={t('advice.find')}
        onChange={(e) => {
          setQuery(e.target.value);
          setFoundMore(false);
        }}
      />
      {found ? (
        found.length === 0 ? (
          <p className="empty">{t('advice.noMatch', { q: query })}</p>
        ) : (
          <>
            <ul className="adv-cards">
              {(foundMore ? found : found.slice(0, FOUND_LIMIT)).map((s) => card(s, true))}
            </ul>
            {!foundMore && found.length > FOUND_LIMIT && (
              <button type="button" className="btn" onClick={() => setFoundMore(true)}>
                {t('advice.showMore', { n: found.length - FOUND_LIMIT })}
              </button>
            )}
          </>
        )
      ) : (
        <>
          <ul className="adv-cards">{shown.map((s) => card(s, false))}</ul>
          {ranking.length > CARDS && (
            <button type="button" className="btn" onClick={() => setMore(!more)}>
              {more ? t('advice.showLess') : t('advice.showMore', { n: ranking.length - CARDS })}
            </button>
          )}
        </>
      )}
    </section>
  );
}
