import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useCompatTranslate } from '../compat';
import { formatDayMonthYear } from '../i18n';
import { invoke } from '../ipc';
import { useFlag } from '../prefs';
import { AppIcons } from '../shared/icons';
import type { Lens } from '../store';
import { TacticFormation } from './TacticFormation';
import { TacticRecruit } from './TacticRecruit';
import { TacticSquadFit } from './TacticSquadFit';
import { importTacticFile, listImportedTactics, type ImportedTactic } from './tacticData';

// The Tactics view: the tactics imported into the open save, an import from the game's tactic files, a delete
// per tactic, and the chosen tactic's formation, squad fit and recruitment.

type Tab = 'formation' | 'squadFit' | 'recruit';

const FolderIcon = AppIcons.folder;
const TrashIcon = AppIcons.trash;

/** The day an import was stored, from its seconds since 1970. */
function importedDay(seconds: number): string {
  const date = new Date(seconds * 1000);
  return formatDayMonthYear(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

export function TacticsView({ lens }: { lens: Lens }) {
  const { t } = useTranslation();
  const compatTranslate = useCompatTranslate();
  const cards = useFlag('ui.next.tactics');
  const [tactics, setTactics] = useState<ImportedTactic[]>([]);
  const [loading, setLoading] = useState(true);
  const [importing, setImporting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>('formation');
  const live = useRef(true);
  // Only the latest list asked for is shown, however the answers arrive.
  const asked = useRef(0);

  const reload = useCallback(() => {
    setLoading(true);
    const call = ++asked.current;
    void listImportedTactics().then((list) => {
      if (!live.current || call !== asked.current) return;
      setTactics(list);
      setLoading(false);
    });
  }, []);
  useEffect(() => {
    live.current = true;
    reload();
    return () => {
      live.current = false;
    };
  }, [reload]);

  const runImport = async () => {
    if (importing) return;
    setError(null);
    setImporting(true);
    const result = await importTacticFile(compatTranslate);
    if (!live.current) return;
    if (result.ok) reload();
    else if (result.detail !== null) setError(t('tactics.importError', { detail: result.detail }));
    setImporting(false);
  };
  const confirmDelete = async (name: string) => {
    try {
      await invoke('db_delete_imported_tactic', { name });
    } catch {
      // A delete that failed leaves the row; the reload shows what is stored.
    }
    if (!live.current) return;
    setConfirming(null);
    reload();
  };

  const selected = tactics.find((tactic) => tactic.name === chosen) ?? (cards ? (tactics[0] ?? null) : null);
  const moneyball = lens === 'moneyball';
  const slotCount = (tactic: ImportedTactic) => t('tactics.slotCount', { n: tactic.slots.length });
  const importedOn = (tactic: ImportedTactic) =>
    t('tactics.importedOn', { date: importedDay(tactic.imported_at) });

  const list = loading ? (
    <p className="note">{t('common.loading')}</p>
  ) : tactics.length === 0 ? (
    <p className="note">{t('tactics.empty')}</p>
  ) : (
    <ul className="tc-list">
      {tactics.map((tactic) => (
        <li key={tactic.name} className={`tc-row${selected?.name === tactic.name ? ' on' : ''}`}>
          <button
            type="button"
            className="tc-row-main"
            aria-current={selected?.name === tactic.name ? 'true' : undefined}
            onClick={() => setChosen(tactic.name)}
          >
            <b title={tactic.name}>{tactic.name}</b>
            <span className="note">
              {slotCount(tactic)} · {importedOn(tactic)}
            </span>
          </button>
          {confirming === tactic.name ? (
            <span className="tc-confirm">
              <span>{t('tactics.deleteConfirm')}</span>
              <button
                type="button"
                className="btn btn-sm btn-primary"
                onClick={() => void confirmDelete(tactic.name)}
              >
                {t('common.delete')}
              </button>
              <button type="button" className="btn btn-sm" onClick={() => setConfirming(null)}>
                {t('common.cancel')}
              </button>
            </span>
          ) : (
            <button
              type="button"
              className="btn btn-icon btn-sm btn-ghost"
              title={t('tactics.deleteTitle')}
              aria-label={t('tactics.deleteTitle')}
              onClick={() => setConfirming(tactic.name)}
            >
              <TrashIcon size={15} aria-hidden="true" />
            </button>
          )}
        </li>
      ))}
    </ul>
  );

  const notice = <p className="notice">{t('tessary.tiles.topRoleMoneyball')}</p>;
  const squadFit = (tactic: ImportedTactic): ReactNode =>
    moneyball ? notice : <TacticSquadFit tactic={tactic} lens={lens} />;
  const recruit = (tactic: ImportedTactic): ReactNode =>
    moneyball ? notice : <TacticRecruit tactic={tactic} lens={lens} />;
  const errorBar = error !== null && (
    <p className="notice tc-error" role="alert">
      {error}
    </p>
  );
  const importButton = (
    <button
      type="button"
      className="btn btn-primary"
      disabled={!cards && importing}
      onClick={() => void runImport()}
    >
      <FolderIcon size={15} aria-hidden="true" />
      {t(importing ? 'tactics.importing' : 'tactics.import')}
    </button>
  );

  if (cards) {
    return (
      <div className="tc-view next">
        <header className="tc-head">
          <div className="tc-title">
            <h2>{t('tactics.title')}</h2>
            <span className="note">
              {selected
                ? `${selected.name} · ${slotCount(selected)} · ${importedOn(selected)}`
                : t('tactics.intro')}
            </span>
          </div>
          {importButton}
        </header>
        {errorBar}
        {list}
        {!loading && selected && (
          <>
            <div className="tabs" role="tablist" aria-label={t('tactics.tabs.aria')}>
              <button
                type="button"
                role="tab"
                aria-selected={tab !== 'recruit'}
                onClick={() => setTab('formation')}
              >
                {t('nextViews.tactics.formationFit')}
              </button>
              <button
                type="button"
                role="tab"
                aria-selected={tab === 'recruit'}
                onClick={() => setTab('recruit')}
              >
                {t('tactics.tabs.recruit')}
              </button>
            </div>
            {tab !== 'recruit' ? (
              <div className="tc-cards">
                <section className="panel">
                  <h3 className="panel-h">{t('tactics.tabs.formation')}</h3>
                  <TacticFormation tactic={selected} />
                </section>
                <section className="panel">
                  <h3 className="panel-h">{t('tactics.tabs.squadFit')}</h3>
                  {squadFit(selected)}
                </section>
              </div>
            ) : (
              <div className="tc-tab">{recruit(selected)}</div>
            )}
          </>
        )}
      </div>
    );
  }

  const wide = !!selected && tab !== 'formation';
  return (
    <div className={`tc-view${wide ? ' wide' : ''}`}>
      <div className="tc-head">
        <h2>{t('tactics.title')}</h2>
        {importButton}
      </div>
      <p className="note">{t('tactics.intro')}</p>
      {errorBar}
      {list}
      {!loading &&
        tactics.length > 0 &&
        (selected ? (
          <>
            <div className="tabs" role="tablist" aria-label={t('tactics.tabs.aria')}>
              {(['formation', 'squadFit', 'recruit'] as const).map((id) => (
                <button
                  key={id}
                  type="button"
                  role="tab"
                  aria-selected={tab === id}
                  onClick={() => setTab(id)}
                >
                  {t(`tactics.tabs.${id}`)}
                </button>
              ))}
            </div>
            <div className="tc-tab">
              {tab === 'formation' && <TacticFormation tactic={selected} />}
              {tab === 'squadFit' && squadFit(selected)}
              {tab === 'recruit' && recruit(selected)}
            </div>
          </>
        ) : (
          <p className="note">{t('tactics.selectHint')}</p>
        ))}
    </div>
  );
}
