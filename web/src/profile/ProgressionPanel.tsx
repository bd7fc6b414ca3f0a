import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { formatMoney } from '../money';
import { attributePanelLabel } from './AttributesPanel';
import { LineChart } from './LineChart';
import {
  attributeSeries,
  changedAttributes,
  recentChangeRows,
  snapshotSeries,
  type PlayerProgression,
  type RecentChange,
} from './progression';

const money = (v: number) => formatMoney(v);

function RecentRow({
  row,
  abilityLabel,
  potentialLabel,
  valueLabel,
}: {
  row: RecentChange;
  abilityLabel: string;
  potentialLabel: string;
  valueLabel: string;
}) {
  const up = row.new_value > row.old_value;
  const isValue = row.kind === 'scalar' && row.key === 'value_native';
  const name =
    row.kind === 'attr'
      ? attributePanelLabel(row.attr_key)
      : row.key === 'ca'
        ? abilityLabel
        : row.key === 'pa'
          ? potentialLabel
          : valueLabel;
  const show = (v: number) => (isValue ? money(v) : String(v));
  return (
    <li className="prog-row">
      <span style={{ color: up ? 'var(--band-exc)' : 'var(--band-low)' }}>{up ? '▲' : '▼'}</span>{' '}
      <span className="prog-name">{name}</span>{' '}
      <span className="mono">
        {show(row.old_value)} → {show(row.new_value)}
      </span>{' '}
      <span className="faint">{formatGameDate(row.date_packed) ?? ''}</span>
    </li>
  );
}

/**
 * The player's recorded development: ability, potential and value over time, the history of one attribute at a
 * time and the latest changes. Attributes the lens does not know exactly are left out.
 */
export function ProgressionPanel({
  progression,
  exactSet,
  abilityShown,
}: {
  progression: PlayerProgression;
  /** The attributes known exactly; none means every attribute. */
  exactSet: ReadonlySet<string> | null;
  abilityShown: boolean;
}) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState('');
  const attrs = exactSet ? progression.attrs.filter((c) => exactSet.has(c.attr_key)) : progression.attrs;
  const ca = snapshotSeries(progression.scalars, 'ca');
  const pa = snapshotSeries(progression.scalars, 'pa');
  const value = snapshotSeries(progression.scalars, 'value_native');
  const showAbility = abilityShown && (ca.length >= 2 || pa.length >= 2);
  const showValue = value.length >= 2;
  const keys = changedAttributes(attrs);
  const key = chosen && keys.includes(chosen) ? chosen : (keys[0] ?? '');
  const attrPoints = key ? attributeSeries(attrs, key) : [];
  const recent = recentChangeRows(attrs, progression.scalars, abilityShown);
  const nothing = !showAbility && !showValue && keys.length === 0 && recent.length === 0;
  const since = progression.tracked_since !== null ? formatGameDate(progression.tracked_since) : null;
  return (
    <section className="panel prog-panel" data-testid="progression-panel">
      <header className="panel-head">
        <h3>{t('prog.title')}</h3>
        <span className="sub">
          {progression.tracked
            ? t('prog.tracked', { hasSince: since ? 'true' : 'false', date: since ?? '' })
            : t('prog.notTracked')}
        </span>
      </header>
      {!progression.tracked && progression.scalars.length === 0 && <p className="faint">{t('prog.hint')}</p>}
      {progression.tracked && nothing && <p className="faint">{t('prog.noChanges')}</p>}
      {showAbility && (
        <div className="prog-block">
          <div className="lab">{t('prog.abilityOverTime')}</div>
          <LineChart
            series={[
              { label: 'CA', colour: 'var(--accent)', points: ca },
              { label: 'PA', colour: 'var(--band-good)', points: pa },
            ]}
          />
        </div>
      )}
      {showValue && (
        <div className="prog-block">
          <div className="lab">{t('prog.valueOverTime')}</div>
          <LineChart
            series={[{ label: t('common.value'), colour: 'var(--accent)', points: value }]}
            format={money}
          />
        </div>
      )}
      {keys.length > 0 && (
        <div className="prog-block">
          <div className="lab">
            {t('prog.attrHistory')}{' '}
            <select
              value={key}
              onChange={(e) => setChosen(e.target.value)}
              aria-label={t('prog.attrHistory')}
            >
              {keys.map((k) => (
                <option key={k} value={k}>
                  {attributePanelLabel(k)}
                </option>
              ))}
            </select>
          </div>
          <LineChart
            series={[{ label: attributePanelLabel(key), colour: 'var(--accent)', points: attrPoints }]}
            range={{ lo: 1, hi: 20 }}
          />
        </div>
      )}
      {recent.length > 0 && (
        <div className="prog-block">
          <div className="lab">{t('prog.recentChanges')}</div>
          <ul className="prog-recent">
            {recent.map((row, i) => (
              <RecentRow
                key={i}
                row={row}
                abilityLabel={t('tessary.summary.ability')}
                potentialLabel={t('sug.m.potential')}
                valueLabel={t('common.value')}
              />
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
