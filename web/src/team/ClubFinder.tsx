import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { currencySymbol, wagePeriodLabel } from '../money/money';
import { getCurrency, getWagePeriod } from '../prefs';
import {
  CLUB_FINDER_SORT_KEYS,
  CORPORATE_FACILITY_LADDER,
  TRAINING_FACILITY_LADDER,
  emptyClubFinderForm,
  type ClubFinderForm,
} from '../shared/filters';
import { useFlag } from '../prefs/flags';
import { NationFlag } from '../shared';
import { AppIcons } from '../shared/icons';
import { useAppStore, type Lens } from '../store';
import { ClubCard, ClubCrestMark, SORT_LABEL_KEYS, type ClubDirRow } from './ClubCard';
import { clubFilterLimitCount, clubFinderFilter, isClubFilterActive, withoutMaxWage } from './clubFinder';

interface NationGroup {
  id: number;
  name: string;
  clubs: number;
}

interface CompetitionGroup {
  id: number | null;
  name: string;
  clubs: number;
}

type Level =
  | { kind: 'nations' }
  | { kind: 'comps'; nationId: number; nationName: string }
  | { kind: 'clubs'; nationId: number; nationName: string; leagueId: number | null; leagueName: string };

/** A nation's name without a leading "the ". */
function nationName(name: string): string {
  return name.replace(/^the\s+/i, '');
}

/** A list that is loading (null), or its rows; a failure is an empty list. */
function useList<T>(command: string | null, args: Record<string, unknown>): T[] | null {
  const [rows, setRows] = useState<T[] | null>(null);
  const argsText = JSON.stringify(args);
  useEffect(() => {
    if (command === null) return;
    let live = true;
    setRows(null);
    invoke<T[]>(command, JSON.parse(argsText) as Record<string, unknown>).then(
      (answer) => live && setRows(Array.isArray(answer) ? answer : []),
      () => live && setRows([]),
    );
    return () => {
      live = false;
    };
  }, [command, argsText]);
  return rows;
}

export interface ClubFinderProps {
  lens: Lens;
  onOpenClub: (club: { id: number; name: string }) => void;
}

/** Finds a club by name, by finances and facilities, or by nation and competition. */
export function ClubFinder({ lens, onOpenClub }: ClubFinderProps) {
  const { t } = useTranslation();
  const sex = useAppStore((s) => s.sexScope);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const scope = useAppStore((s) => s.scope);
  const edition = useAppStore((s) => s.loadEdition);
  const scoutFog = lens === 'scout' || (lens === 'full' && hideAbility);
  const [text, setText] = useState('');
  const [panelOpen, setPanelOpen] = useState(false);
  const [form, setForm] = useState<ClubFinderForm>(emptyClubFinderForm);
  const [level, setLevel] = useState<Level>({ kind: 'nations' });
  const [results, setResults] = useState<{ rows: ClubDirRow[] | null; total: number | null }>({
    rows: null,
    total: null,
  });
  const [managedRow, setManagedRow] = useState<ClubDirRow | null>(null);
  const counter = useRef(0);
  const maxWageApplies = edition === 'fm26' || edition === 'fm27';
  const filter = useMemo(
    () => clubFinderFilter(form, { currency: getCurrency(), period: getWagePeriod() }),
    [form],
  );
  const filterActive = isClubFilterActive(filter);
  const searching = text.trim() !== '' || filterActive;
  const filterText = JSON.stringify(filter);
  // The fog of the moment a search starts; a change of lens alone does not search again.
  const fogRef = useRef(scoutFog);
  fogRef.current = scoutFog;

  useEffect(() => {
    counter.current += 1;
    const ticket = counter.current;
    if (text.trim() === '' && !filterActive) {
      setResults({ rows: null, total: null });
      return;
    }
    const active = JSON.parse(filterText) as ReturnType<typeof clubFinderFilter>;
    const request = filterActive
      ? invoke<{ rows: ClubDirRow[]; total: number }>('db_query_club_directory_page', {
          q: text.trim() === '' ? null : text,
          sex,
          filter: maxWageApplies ? active : withoutMaxWage(active),
          scoutFog: fogRef.current,
        }).then((page) => ({ rows: page?.rows ?? [], total: page?.total ?? null }))
      : invoke<ClubDirRow[]>('db_query_club_directory', {
          q: text,
          sex,
          competition: null,
          scoutFog: fogRef.current,
        }).then((rows) => ({ rows: Array.isArray(rows) ? rows : [], total: null }));
    request.then(
      (answer) => ticket === counter.current && setResults(answer),
      () => ticket === counter.current && setResults({ rows: [], total: null }),
    );
  }, [text, sex, filterText, filterActive, maxWageApplies]);

  const managedId = scope?.managed_club_id ?? null;
  const managedName = scope?.managed_club_name ?? null;
  useEffect(() => {
    setManagedRow(null);
    if (managedId === null) return;
    let live = true;
    invoke<ClubDirRow[]>('db_query_club_directory', {
      q: managedName,
      sex,
      competition: null,
      scoutFog: fogRef.current,
    }).then(
      (rows) =>
        live && setManagedRow((Array.isArray(rows) ? rows : []).find((r) => r.id === managedId) ?? null),
      () => live && setManagedRow(null),
    );
    return () => {
      live = false;
    };
  }, [managedId, managedName, sex]);

  const nations = useList<NationGroup>('db_query_nation_groups', { sex });
  const comps = useList<CompetitionGroup>(
    level.kind === 'comps' ? 'db_query_competition_groups' : null,
    level.kind === 'comps' ? { nationId: level.nationId, sex } : {},
  );
  const clubs = useList<ClubDirRow>(
    level.kind === 'clubs' ? 'db_query_clubs_in_group' : null,
    level.kind === 'clubs'
      ? { nationId: level.nationId, leagueId: level.leagueId, sex, scoutFog: fogRef.current }
      : {},
  );

  const open = (row: ClubDirRow) => onOpenClub({ id: row.id, name: row.name });
  const card = (row: ClubDirRow) => (
    <ClubCard
      key={row.id}
      row={row}
      yours={row.id === managedId}
      showAvg={!scoutFog}
      sortKey={filterActive && filter.sort !== undefined ? filter.sort : null}
      onOpen={open}
    />
  );
  const field = (key: keyof ClubFinderForm) => ({
    value: form[key],
    onChange: (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value }),
  });
  const limits = clubFilterLimitCount(filter);
  const moneyRow = (label: string, min: keyof ClubFinderForm, max: keyof ClubFinderForm, unit: string) => (
    <div className="finder-row">
      <span>
        {label} <small>{unit}</small>
      </span>
      <input
        aria-label={t('team.find.minimum', { field: label })}
        placeholder={t('filter.stats.phMin')}
        {...field(min)}
      />
      <input
        aria-label={t('team.find.maximum', { field: label })}
        placeholder={t('filter.stats.phMax')}
        {...field(max)}
      />
    </div>
  );
  const nextLayout = useFlag('ui.next.clubs');
  const millions = t('team.find.inMillions', { currency: currencySymbol() });
  const thousands = t('team.find.inThousands', { currency: currencySymbol(), period: wagePeriodLabel() });

  return (
    <div className="club-finder">
      {nextLayout ? (
        <header className="finder-head next">
          <h1>{t('team.find.title')}</h1>
          <p>{t('team.find.sub')}</p>
        </header>
      ) : (
        <header className="finder-head classic">
          <AppIcons.team size={22} aria-hidden />
          <div>
            <h1>{t('team.find.title')}</h1>
            <p>{t('team.find.sub')}</p>
          </div>
        </header>
      )}
      <input
        type="search"
        placeholder={t('team.find.searchPh')}
        aria-label={t('team.find.searchPh')}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <button type="button" aria-expanded={panelOpen} onClick={() => setPanelOpen(!panelOpen)}>
        {t('team.find.panel')}
        {limits > 0 && ` (${limits})`}
      </button>
      {panelOpen && (
        <div className="finder-panel">
          {moneyRow(t('team.profile.balance'), 'balanceMin', 'balanceMax', millions)}
          {moneyRow(t('team.profile.transferBudget'), 'transferBudgetMin', 'transferBudgetMax', millions)}
          {moneyRow(t('team.profile.wageBudget'), 'wageBudgetMin', 'wageBudgetMax', thousands)}
          {maxWageApplies ? (
            moneyRow(t('team.profile.maxWage'), 'maxWageMin', 'maxWageMax', thousands)
          ) : (
            <div className="finder-row">
              <span>{t('team.profile.maxWage')}</span>
              <span>{t('compat.err.notCertified')}</span>
              <span>{t('next.state.unavailable')}</span>
            </div>
          )}
          {(
            [
              ['trainingMin', 'team.profile.training'],
              ['youthMin', 'team.profile.youthFacilities'],
            ] as const
          ).map(([key, label]) => (
            <label key={key}>
              {t(label)}
              <select {...field(key)}>
                <option value="">{t('common.any')}</option>
                {TRAINING_FACILITY_LADDER.map((rung) => (
                  <option key={rung.key} value={rung.key}>
                    {t('team.find.atLeast', { rung: t(`team.profile.fac.${rung.key}`) })}
                  </option>
                ))}
              </select>
            </label>
          ))}
          <label>
            {t('team.profile.corpFacilities')}
            <select {...field('corporateMin')}>
              <option value="">{t('common.any')}</option>
              {CORPORATE_FACILITY_LADDER.map((rung) => (
                <option key={rung.key} value={rung.key}>
                  {t('team.find.atLeast', { rung: t(`club.corp.${rung.key}`) })}
                </option>
              ))}
            </select>
          </label>
          <label title={t('team.find.sortNote')}>
            {t('team.find.sortBy')}
            <select {...field('sort')}>
              <option value="">{t('team.find.defaultOrder')}</option>
              {CLUB_FINDER_SORT_KEYS.filter((key) => maxWageApplies || key !== 'max_wage').map((key) => (
                <option key={key} value={key}>
                  {t(SORT_LABEL_KEYS[key]!)}
                </option>
              ))}
            </select>
          </label>
          <button type="button" onClick={() => setForm(emptyClubFinderForm())}>
            {t('common.clear')}
          </button>
        </div>
      )}
      {searching ? (
        <section className="finder-results">
          {filterActive && results.rows !== null && results.total !== null && (
            <p>{t('team.find.showing', { shown: results.rows.length, total: results.total })}</p>
          )}
          {results.rows === null ? (
            <p>{t('common.loading')}</p>
          ) : results.rows.length === 0 ? (
            <p>
              <strong>{t('team.find.noClubs')}</strong> {t('team.find.tryAnother')}
            </p>
          ) : (
            <div className="club-grid">{results.rows.map(card)}</div>
          )}
        </section>
      ) : level.kind === 'nations' ? (
        <>
          {managedRow !== null && (
            <section className="finder-yours">
              <h2>{t('team.find.yourClub')}</h2>
              {card(managedRow)}
            </section>
          )}
          <section>
            <h2>{t('team.find.nationsAz')}</h2>
            {nations === null ? (
              <p>{t('common.loading')}</p>
            ) : nations.length === 0 ? (
              <p>
                <strong>{t('team.find.noNations')}</strong> {t('team.find.noNationsHint')}
              </p>
            ) : (
              <div className="club-grid">
                {nations.map((n) => (
                  <button
                    type="button"
                    key={n.id}
                    className="nation-card"
                    onClick={() =>
                      setLevel({ kind: 'comps', nationId: n.id, nationName: nationName(n.name) })
                    }
                  >
                    <NationFlag nationId={n.id} nation={n.name} />
                    <span className="name">{nationName(n.name)}</span>
                    <span>{t('team.find.clubCount', { n: n.clubs })}</span>
                  </button>
                ))}
              </div>
            )}
          </section>
        </>
      ) : (
        <>
          <nav className="finder-crumbs">
            <button type="button" onClick={() => setLevel({ kind: 'nations' })}>
              {t('team.find.allNations')}
            </button>
            {level.kind === 'comps' ? (
              <span>
                <NationFlag nationId={level.nationId} nation={level.nationName} /> {level.nationName}
              </span>
            ) : (
              <>
                <button
                  type="button"
                  onClick={() =>
                    setLevel({ kind: 'comps', nationId: level.nationId, nationName: level.nationName })
                  }
                >
                  {level.nationName}
                </button>
                <span>{level.leagueName}</span>
              </>
            )}
          </nav>
          {level.kind === 'comps' ? (
            <section>
              <h2>{t('team.find.compsByRep')}</h2>
              {comps === null ? (
                <p>{t('common.loading')}</p>
              ) : comps.length === 0 ? (
                <p>{t('team.find.noComps')}</p>
              ) : (
                <div className="club-grid">
                  {comps.map((c) => (
                    <button
                      type="button"
                      key={c.id ?? 'other'}
                      className="comp-card"
                      onClick={() =>
                        setLevel({
                          kind: 'clubs',
                          nationId: level.nationId,
                          nationName: level.nationName,
                          leagueId: c.id,
                          leagueName: c.name,
                        })
                      }
                    >
                      {c.id === null ? <span className="team-icon">⚑</span> : <ClubCrestMark name={c.name} />}
                      <span className="name">{c.name}</span>
                      <span>{t('team.find.clubCount', { n: c.clubs })}</span>
                    </button>
                  ))}
                </div>
              )}
            </section>
          ) : (
            <section>
              <h2>{t('team.find.compAz', { name: level.leagueName })}</h2>
              {clubs === null ? (
                <p>{t('common.loading')}</p>
              ) : clubs.length === 0 ? (
                <p>{t('team.find.noClubsShort')}</p>
              ) : (
                <div className="club-grid">{clubs.map(card)}</div>
              )}
            </section>
          )}
        </>
      )}
    </div>
  );
}
