import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { formatMoney } from '../money';
import { appStore, useAppStore } from '../store';
import { attributePanelLabel } from './AttributesPanel';
import {
  EMPTY_SQUAD_PROGRESSION,
  developmentRows,
  visibleDevelopmentRows,
  type DevelopmentRow,
  type SquadGroup,
  type SquadProgression,
} from './progression';

type DevWindow = 'since' | 'all';

const signed = (n: number) => `${n >= 0 ? '+' : '\u2212'}${Math.abs(n)}`;
const signedMoney = (n: number) => `${n >= 0 ? '+' : '−'}${formatMoney(Math.abs(n))}`;
const tone = (n: number) => ({ color: n > 0 ? 'var(--band-exc)' : 'var(--band-low)' });

function DevRow({ row, abilityShown }: { row: DevelopmentRow; abilityShown: boolean }) {
  const { t } = useTranslation();
  return (
    <li className="dev-row">
      <button type="button" className="dev-name linklike" onClick={() => appStore.getState().select(row.uid)}>
        {row.name ?? t('team.dev.unknown')}
      </button>{' '}
      <span className="dev-age">{t('team.dev.age', { age: row.age })}</span>{' '}
      <span className="dev-scalars">
        {abilityShown && row.caDelta ? (
          <span className="dev-ca" style={tone(row.caDelta)}>
            {t('tessary.summary.ability')} {signed(row.caDelta)}{' '}
          </span>
        ) : null}
        {abilityShown && row.paDelta ? (
          <span className="dev-pa" style={tone(row.paDelta)}>
            {t('sug.m.potential')} {signed(row.paDelta)}{' '}
          </span>
        ) : null}
        {row.valueDelta ? (
          <span className="dev-value" style={tone(row.valueDelta)}>
            {t('common.value')} {signedMoney(row.valueDelta)}
          </span>
        ) : null}
      </span>
      <span className="dev-moves">
        {row.movements.map((m) => (
          <span key={m.attrKey} className="dev-chip" style={tone(m.delta)}>
            {attributePanelLabel(m.attrKey)} {m.from} → {m.to}
          </span>
        ))}
      </span>
    </li>
  );
}

/**
 * The Development tab of the managed club's squad page: who of the chosen squad group moved, since the previous
 * read or over the whole recorded history. The host gives the group and shows the tab only for the managed club.
 */
export function DevelopmentTab({ group }: { group: SquadGroup }) {
  const { t } = useTranslation();
  const prev = useAppStore((s) => s.readStatus?.prev_game_date_packed ?? null);
  const lastReadAt = useAppStore((s) => s.readStatus?.last_read_at ?? null);
  const abilityShown = useAppStore((s) => s.mode === 'full' && !s.hideAbility);
  const [chosen, setChosen] = useState<DevWindow>('since');
  const window: DevWindow = chosen === 'since' && prev !== null ? 'since' : 'all';
  const since = window === 'since' ? prev : null;
  const [answer, setAnswer] = useState<SquadProgression | null>(null);
  useEffect(() => {
    let live = true;
    invoke<SquadProgression | null>('db_query_squad_progression', { since }).then(
      (result) => live && setAnswer(result ?? EMPTY_SQUAD_PROGRESSION),
      () => live && setAnswer(EMPTY_SQUAD_PROGRESSION),
    );
    return () => {
      live = false;
    };
  }, [since, lastReadAt]);
  const rows = answer ? visibleDevelopmentRows(developmentRows(answer), group, abilityShown) : [];
  return (
    <section className="panel dev-tab">
      <header className="panel-head">
        <h3>{t('team.dev.title')}</h3>
        <span className="seg devseg" role="group" aria-label={t('team.dev.window.label')}>
          <button
            type="button"
            className={window === 'since' ? 'on' : ''}
            disabled={prev === null}
            title={t(prev === null ? 'team.dev.window.needsSecondRead' : 'team.dev.window.sinceHint')}
            onClick={() => setChosen('since')}
          >
            {t('team.dev.window.since')}
          </button>
          <button
            type="button"
            className={window === 'all' ? 'on' : ''}
            title={t('team.dev.window.allHint')}
            onClick={() => setChosen('all')}
          >
            {t('team.dev.window.all')}
          </button>
        </span>
        <span className="sub">
          {rows.length > 0
            ? t('team.dev.count', { n: rows.length })
            : t(window === 'since' ? 'team.dev.hintSince' : 'team.dev.hint')}
        </span>
      </header>
      {!answer ? (
        <p className="dev-empty">{t('team.dev.loading')}</p>
      ) : rows.length === 0 ? (
        <p className="dev-empty">{t(window === 'since' ? 'team.dev.noneSince' : 'team.dev.none')}</p>
      ) : (
        <ul className="dev-list">
          {rows.map((row) => (
            <DevRow key={row.uid} row={row} abilityShown={abilityShown} />
          ))}
        </ul>
      )}
    </section>
  );
}
