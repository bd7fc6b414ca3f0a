import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';

/** One intake year as `db_query_intake_cohorts` counts it. */
export interface IntakeCohortRow {
  year: number;
  total: number;
  still_here: number;
  left_club: number;
  gone: number;
  baseline: number;
  first_seen_read_at: number | null;
}

const mono = { fontFamily: 'var(--font-mono)' } as const;

/**
 * What became of each youth intake of the managed club: asked once when shown; nothing at all while the answer is
 * out, for an empty answer or for a failed call.
 */
export function YouthIntakePanel() {
  const { t } = useTranslation();
  const [rows, setRows] = useState<IntakeCohortRow[] | null>(null);
  useEffect(() => {
    let live = true;
    invoke<IntakeCohortRow[]>('db_query_intake_cohorts').then(
      (answer) => {
        if (live) setRows(Array.isArray(answer) ? answer : []);
      },
      () => {
        if (live) setRows([]);
      },
    );
    return () => {
      live = false;
    };
  }, []);
  if (rows === null || rows.length === 0) return null;
  const seen = rows.reduce((sum, row) => sum + row.total, 0);
  return (
    <section className="panel youth-intake" style={{ padding: 0, marginBottom: 'var(--sec-gap)' }}>
      <header className="panel-head">
        <h3>{t('intake.title')}</h3>
      </header>
      <p>{t('intake.hint', { n: seen })}</p>
      <p className="faint">{t('intake.sinceFirstRead')}</p>
      {rows.map((row) => (
        <div
          key={row.year}
          className="intake-row"
          style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'baseline', gap: 10, fontSize: 11.5 }}
        >
          {row.baseline === row.total ? (
            <span>{t('intake.baselineRow')}</span>
          ) : (
            <strong style={mono}>{row.year}</strong>
          )}
          <span style={{ color: 'var(--band-exc)' }}>{t('intake.stillHere', { n: row.still_here })}</span>
          <span style={{ color: 'var(--text-dim)' }}>{t('intake.leftClub', { n: row.left_club })}</span>
          {row.gone > 0 && (
            <span style={{ color: 'var(--text-faint)' }}>{t('intake.gone', { n: row.gone })}</span>
          )}
          <span style={mono}>{row.total}</span>
        </div>
      ))}
    </section>
  );
}
