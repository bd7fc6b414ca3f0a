import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { CountedPlayers, PlayerListRow } from '../data/playerTypes';
import { invokeTimed } from '../ipc';
import { percentColour } from '../money/bands';
import { currencySymbol, formatMoney } from '../money/money';
import { catalogueRole, editionState } from '../roles';
import { withLensFog } from '../scout';
import { isFullyKnown } from '../shared/players';
import { appStore, useAppStore, type Lens } from '../store';
import {
  BOUNDS_DELAY_MS,
  INITIAL_SORT,
  boundsOf,
  cacheKey,
  cachedRun,
  nextSort,
  recruitFit,
  recruitSlots,
  runKey,
  slotFilter,
  sortRecruits,
  storeRun,
  type RecruitBounds,
  type RecruitColumn,
  type RecruitSort,
  type RecruitSlot,
} from './recruit';
import type { ImportedTactic } from './tacticData';

// The recruitment panel of a tactic: per slot, the signings within the club's reach who fit its role.

const NO_BOUNDS: RecruitBounds = { ageMax: null, valueMax: null };

function lastReadAt(status: { last_read_at: number | null; last_fast_read_at?: number | null } | null) {
  if (!status) return null;
  const times = [status.last_read_at, status.last_fast_read_at].filter(
    (t): t is number => typeof t === 'number',
  );
  return times.length > 0 ? Math.max(...times) : null;
}

interface Found {
  rows: Record<number, PlayerListRow[]>;
  finished: number[];
}

export function TacticRecruit({ tactic, lens }: { tactic: ImportedTactic; lens: Lens }) {
  const { t, i18n } = useTranslation();
  const saveId = useAppStore((s) => s.readStatus?.save_id ?? null);
  const readAt = useAppStore((s) => lastReadAt(s.readStatus));
  const clubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const nationId = useAppStore((s) => s.scope?.managed_nation_id ?? null);
  const reach = useAppStore((s) => s.managedReach);
  const sex = useAppStore((s) => s.ctxSex);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const epoch = useAppStore((s) => s.enrichEpoch);
  const enriched = useAppStore((s) => s.enriched);

  const [ageText, setAgeText] = useState('');
  const [valueText, setValueText] = useState('');
  const [bounds, setBounds] = useState<RecruitBounds>(NO_BOUNDS);
  const [sort, setSort] = useState<RecruitSort>(INITIAL_SORT);
  const [found, setFound] = useState<Found>({ rows: {}, finished: [] });
  const [failed, setFailed] = useState(false);
  const generation = useRef(0);

  useEffect(() => {
    const timer = setTimeout(() => setBounds(boundsOf(ageText, valueText)), BOUNDS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [ageText, valueText]);

  const slots = useMemo(() => recruitSlots(tactic.slots), [tactic]);
  const searchable = useMemo(() => slots.filter((s) => s.ipRoleId !== null), [slots]);
  const run = runKey(tactic, saveId, reach, bounds);
  const key = cacheKey(run, sex, epoch, readAt, lens);

  useEffect(() => {
    const cached = cachedRun(key);
    const start: Found = { rows: { ...(cached?.rows ?? {}) }, finished: [...(cached?.finished ?? [])] };
    setFound(start);
    setFailed(false);
    const current = ++generation.current;
    if (saveId === null || reach === null || searchable.length === 0) return;
    if (searchable.every((s) => start.finished.includes(s.index))) return;
    void (async () => {
      const rows = { ...start.rows };
      const finished = [...start.finished];
      for (const slot of searchable) {
        let answer: CountedPlayers;
        try {
          const filter = withLensFog(slotFilter(slot.ipRoleId!, reach, sex, bounds), lens, hideAbility);
          answer = await invokeTimed<CountedPlayers>('db_query_players_counted', { filter });
        } catch {
          if (generation.current === current) setFailed(true);
          return;
        }
        if (generation.current !== current) return;
        const theirs = (Array.isArray(answer?.rows) ? answer.rows : []).filter((row) => !row.is_ours);
        rows[slot.index] = theirs;
        if (!finished.includes(slot.index)) finished.push(slot.index);
        storeRun(key, { rows: { ...rows }, finished: [...finished] });
        setFound({ rows: { ...rows }, finished: [...finished] });
        if (theirs.length > 0) void appStore.getState().enrichExternal(theirs);
      }
    })();
    return () => {
      // Closing the panel, or a newer run, stops this one at its next step.
      if (generation.current === current) generation.current++;
    };
    // The cache key holds everything the run depends on.
  }, [key]);

  if (saveId === null) return <p className="note">{t('tactics.recruit.noSave')}</p>;
  if (nationId !== null && clubId === null)
    return <p className="note">{t('tactics.recruit.nationNotApplicable')}</p>;
  if (reach === null)
    return (
      <p className="note">
        {editionState().fm27
          ? t('compat.fm27Data.recruitSuggestionsUnavailable')
          : t('tactics.recruit.noReach')}
      </p>
    );
  if (failed) return <p className="notice">{t('tactics.recruit.loadError')}</p>;
  if (searchable.length === 0) return <p className="note">{t('tactics.recruit.noRoles')}</p>;

  const done = searchable.filter((s) => found.finished.includes(s.index)).length;
  const abilityShown = lens === 'full' && !hideAbility;
  return (
    <div data-testid="tactic-recruit">
      <div className="tc-bounds">
        <input
          type="number"
          min={14}
          max={45}
          value={ageText}
          placeholder={t('club.gaps.maxAge')}
          aria-label={t('sug.maxAgeAria')}
          onChange={(e) => setAgeText(e.target.value)}
        />
        <input
          type="number"
          min={0}
          step={1}
          value={valueText}
          placeholder={t('sug.maxValuePh', { sym: currencySymbol() })}
          aria-label={t('sug.maxValueAria')}
          onChange={(e) => setValueText(e.target.value)}
        />
        {(ageText !== '' || valueText !== '') && (
          <button
            type="button"
            className="btn btn-sm"
            onClick={() => {
              setAgeText('');
              setValueText('');
            }}
          >
            {t('common.clear')}
          </button>
        )}
      </div>
      {done < searchable.length && (
        <p className="note" role="status">
          {done === 0
            ? t('tactics.recruit.loading')
            : t('tactics.recruit.progress', { done, total: searchable.length })}
        </p>
      )}
      {slots.map((slot) => (
        <SlotSection
          key={slot.index}
          slot={slot}
          rows={found.rows[slot.index]}
          finished={found.finished.includes(slot.index)}
          sort={sort}
          onSort={(column) => setSort((s) => nextSort(s, column))}
          lens={lens}
          abilityShown={abilityShown}
          enriched={enriched}
          locale={i18n.language}
        />
      ))}
    </div>
  );
}

const COLUMNS: ReadonlyArray<{ id: RecruitColumn; text: string; ability?: true }> = [
  { id: 'name', text: 'tactics.fit.col.player' },
  { id: 'club', text: 'tessary.facts.club' },
  { id: 'age', text: 'tessary.facts.age' },
  { id: 'ca', text: 'search.col.ca', ability: true },
  { id: 'pa', text: 'search.col.pa', ability: true },
  { id: 'value', text: 'common.value' },
  { id: 'ipFit', text: 'tactics.recruit.col.ipFit' },
  { id: 'oopFit', text: 'tactics.recruit.col.oopFit' },
];

function SlotSection({
  slot,
  rows,
  finished,
  sort,
  onSort,
  lens,
  abilityShown,
  enriched,
  locale,
}: {
  slot: RecruitSlot;
  rows: PlayerListRow[] | undefined;
  finished: boolean;
  sort: RecruitSort;
  onSort: (column: RecruitColumn) => void;
  lens: Lens;
  abilityShown: boolean;
  enriched: ReturnType<typeof appStore.getState>['enriched'];
  locale: string;
}) {
  const { t } = useTranslation();
  const fogged = (row: PlayerListRow) => lens === 'scout' && !isFullyKnown(row);
  const fitOf = (row: PlayerListRow, roleId: string | null) =>
    roleId === null ? null : recruitFit(enriched.get(row.uid), roleId, fogged(row));
  const columns = COLUMNS.filter((c) => !c.ability || abilityShown);
  const valueOf = (row: PlayerListRow, column: RecruitColumn): string | number | null => {
    switch (column) {
      case 'name':
        return row.common_name || `#${row.uid}`;
      case 'club':
        return row.club_display ?? '';
      case 'age':
        return typeof row.age === 'number' ? row.age : null;
      case 'ca':
        return abilityShown && typeof row.ca === 'number' ? row.ca : null;
      case 'pa':
        return abilityShown && typeof row.pa === 'number' ? row.pa : null;
      case 'value':
        return typeof row.value_native === 'number' ? row.value_native : null;
      case 'ipFit':
        return fitOf(row, slot.ipRoleId)?.sortValue ?? null;
      case 'oopFit':
        return fitOf(row, slot.oopRoleId)?.sortValue ?? null;
    }
  };
  const fitCell = (row: PlayerListRow, roleId: string | null) => {
    const fit = fitOf(row, roleId);
    if (!fit) return <td className="mono">—</td>;
    return (
      <td
        className="mono"
        style={fit.colourPct === null ? undefined : { color: percentColour(fit.colourPct) }}
      >
        {fit.label}
      </td>
    );
  };
  const open = (uid: number) => appStore.getState().select(uid);
  const onKey = (uid: number) => (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    open(uid);
  };

  let body = null;
  if (slot.ipRoleId !== null) {
    if (!finished) body = <p className="note">{t('search.searching')}</p>;
    else if (!rows || rows.length === 0) body = <p className="note">{t('tactics.recruit.noCandidates')}</p>;
    else
      body = (
        <table className="tc-grid">
          <thead>
            <tr>
              {columns.map((c) => {
                const label = t(c.text);
                const on = sort.column === c.id;
                return (
                  <th
                    key={c.id}
                    aria-sort={on ? (sort.dir === 'asc' ? 'ascending' : 'descending') : undefined}
                  >
                    <button
                      type="button"
                      className="btn btn-sm btn-ghost"
                      title={t('tactics.recruit.sortBy', { col: label })}
                      onClick={() => onSort(c.id)}
                    >
                      {label}
                      {on && (sort.dir === 'asc' ? ' ↑' : ' ↓')}
                    </button>
                  </th>
                );
              })}
            </tr>
          </thead>
          <tbody>
            {sortRecruits(rows, sort, valueOf, locale).map((row) => (
              <tr
                key={row.uid}
                data-uid={row.uid}
                tabIndex={0}
                title={t('tactics.openPlayer')}
                onClick={() => open(row.uid)}
                onKeyDown={onKey(row.uid)}
              >
                <td>{row.common_name || `#${row.uid}`}</td>
                <td>{row.club_display ?? ''}</td>
                <td className="mono">{row.age ?? '—'}</td>
                {abilityShown && <td className="mono">{row.ca ?? '—'}</td>}
                {abilityShown && <td className="mono">{row.pa ?? '—'}</td>}
                <td className="mono">{formatMoney(row.value_native ?? null)}</td>
                {fitCell(row, slot.ipRoleId)}
                {fitCell(row, slot.oopRoleId)}
              </tr>
            ))}
          </tbody>
        </table>
      );
  }
  return (
    <section className="tc-recruit-slot" data-slot={slot.index}>
      <h4 className="tc-recruit-head">
        <b>{slot.slot}</b>{' '}
        {slot.ipRoleId !== null ? (
          <>
            <span className="tc-faint">IP</span>
            {catalogueRole(slot.ipRoleId).name}
          </>
        ) : (
          <span className="note">{t('tactics.fit.roleNotRecognized')}</span>
        )}
        {slot.oopRoleId !== null && (
          <>
            {' '}
            <span className="tc-faint">OOP</span>
            {catalogueRole(slot.oopRoleId).name}
          </>
        )}
      </h4>
      {body}
    </section>
  );
}
