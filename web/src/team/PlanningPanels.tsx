import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import {
  abilityColour,
  bandColour,
  formatMoney,
  formatValue,
  millionsFieldToPounds,
  percentBand,
} from '../money';
import { BEST_PER_POSITION_STEPS, getBestPerPosition, getCurrency, setBestPerPosition } from '../prefs';
import type { PlayerListRow } from '../data/playerTypes';
import { scoutFogFlag } from '../scout/lensFog';
import { COARSE_LABELS, COARSE_POSITIONS, type CoarsePosition, type PitchCell } from '../shared/pitch';
import { useAppStore } from '../store';
import {
  DEPTH_WANT_MAX,
  SHOWN_SALE_CANDIDATES,
  bestPerPosition,
  catalogueCells,
  listedGaps,
  moveInRow,
  rowsForFormation,
  wantsOutsideShape,
  writeDepthOrder,
  writeDepthWants,
  type DepthMove,
  type PositionRow,
  type TargetLimits,
} from '../planning';
import type { PlanningHostProps } from './planningHost';
import {
  announceDepth,
  knownExactly,
  useMarketTargets,
  usePlanningModel,
  type PlanningModel,
} from './planningModel';

export const MONEYBALL_ROLES_NOTICE = 'club.plan.moneyballRoles';
export const MONEYBALL_SELL_NOTICE = 'club.plan.moneyballSell';

function nameOf(row: PlayerListRow | undefined, uid: number): string {
  return row?.common_name || `#${uid}`;
}

function PlayerLink({
  row,
  uid,
  onOpen,
  title,
}: {
  row: PlayerListRow | undefined;
  uid: number;
  onOpen: (uid: number) => void;
  title?: ((name: string) => string) | undefined;
}) {
  return (
    <button type="button" className="linklike" title={title?.(nameOf(row, uid))} onClick={() => onOpen(uid)}>
      {nameOf(row, uid)}
    </button>
  );
}

interface PanelProps {
  host: PlanningHostProps;
  model: PlanningModel;
  rows: ReadonlyMap<number, PlayerListRow>;
  onOpenPlayer: (uid: number) => void;
}

/** "Best per position": the strongest players at each position they can actually play. */
export function BestPerPositionPanel({ host, model, rows, onOpenPlayer }: PanelProps) {
  const all = useMemo(
    () =>
      bestPerPosition({
        players: host.squad,
        considered: model.considered,
        fits: host.side.size > 0 ? model.fits : null,
        knownExactly: knownExactly(host.lens),
      }),
    [host.squad, host.side, host.lens, model],
  );
  return (
    <BestPerPositionList
      all={all}
      ipCells={model.ipCells}
      formationName={model.names.ip}
      rows={rows}
      onOpenPlayer={onOpenPlayer}
    />
  );
}

export interface BestPerPositionListProps {
  /** Every position's row, in the shown order. */
  all: readonly PositionRow[];
  /** The formation's in-possession cells and its name, for the "My formation" scope. */
  ipCells: readonly PitchCell[];
  formationName: string;
  rows: ReadonlyMap<number, PlayerListRow>;
  onOpenPlayer: (uid: number) => void;
  /** A fixed number of players per position, in place of the user's "Top {n}" choice and the panel's title. */
  count?: number;
  /** Tags shown after a player's name. */
  marks?: (uid: number) => ReactNode;
  /** The tooltip of a player's name. */
  linkTitle?: (name: string) => string;
}

/** The rows of the best-per-position list with its scope switch (all positions or the formation's). */
export function BestPerPositionList({
  all,
  ipCells,
  formationName,
  rows,
  onOpenPlayer,
  count: fixedCount,
  marks,
  linkTitle,
}: BestPerPositionListProps) {
  const { t } = useTranslation();
  const [chosenCount, setCount] = useState(getBestPerPosition);
  const [mine, setMine] = useState(true);
  const count = fixedCount ?? chosenCount;
  const shown = rowsForFormation(all, mine ? ipCells : null);
  return (
    <section className="panel best-per-position">
      <header className="panel-head">
        {fixedCount === undefined && (
          <>
            <h3>{t('club.best.title')}</h3>
            <span className="sub">{t('club.best.hint', { n: count })}</span>
          </>
        )}
        <span className="seg" role="group">
          <button type="button" className={mine ? '' : 'on'} onClick={() => setMine(false)}>
            {t('club.best.all')}
          </button>
          <button type="button" className={mine ? 'on' : ''} onClick={() => setMine(true)}>
            {catalogueCells(formationName) || formationName === 'Custom'
              ? t('club.best.mineNamed', { name: formationName })
              : t('club.best.mine')}
          </button>
        </span>
        {fixedCount === undefined && (
          <span className="seg" role="group">
            {BEST_PER_POSITION_STEPS.map((n) => (
              <button
                key={n}
                type="button"
                className={count === n ? 'on' : ''}
                onClick={() => {
                  setBestPerPosition(n);
                  setCount(n);
                }}
              >
                {t('club.best.top', { n })}
              </button>
            ))}
          </span>
        )}
      </header>
      {all.length === 0 ? (
        <p className="faint">{t('club.best.none')}</p>
      ) : (
        <ul className="best-rows">
          {shown.map((row) => (
            <li key={row.position} data-position={row.position}>
              <b className="best-pos">{COARSE_LABELS[row.position]}</b>
              {row.players.slice(0, count).map((entry) => (
                <span key={entry.uid} className="best-entry" data-uid={entry.uid}>
                  <PlayerLink
                    row={rows.get(entry.uid)}
                    uid={entry.uid}
                    onOpen={onOpenPlayer}
                    title={linkTitle}
                  />
                  {entry.fit !== null && (
                    <small style={{ color: bandColour(percentBand(entry.fit)) }}>
                      {' '}
                      {Math.round(entry.fit)}%
                    </small>
                  )}
                  {marks?.(entry.uid)}
                </span>
              ))}
              <small className="faint">{row.total}</small>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** What the Nation view's depth chart adds: its own title and switch, marks and the considered-position menu. */
export interface DepthPanelExtras {
  title?: string;
  headExtra?: ReactNode;
  /** Players marked "●", with the mark's tooltip. */
  mark?: { uids: ReadonlySet<number>; tip: string };
  /** Sets a player's considered position (null: his best position). */
  onConsidered?: (uid: number, position: CoarsePosition | null) => void;
}

/** The menu that files a player under a position of the user's choice. */
function ConsideredMenu({
  uid,
  value,
  onChange,
}: {
  uid: number;
  value: CoarsePosition | null;
  onChange: (uid: number, position: CoarsePosition | null) => void;
}) {
  const { t } = useTranslation();
  return (
    <select
      className="depth-considered"
      aria-label={t('xi.considered')}
      title={t('xi.considered')}
      value={value ?? ''}
      onChange={(event) =>
        onChange(uid, event.target.value === '' ? null : (event.target.value as CoarsePosition))
      }
    >
      <option value="">{t('xi.consideredAuto')}</option>
      {COARSE_POSITIONS.map((position) => (
        <option key={position} value={position}>
          {COARSE_LABELS[position]}
        </option>
      ))}
    </select>
  );
}

/** "Squad depth": the players at each position of the shape, in the user's order, against the want. */
export function SquadDepthPanel({
  host,
  model,
  rows,
  onOpenPlayer,
  extras,
}: PanelProps & { extras?: DepthPanelExtras }) {
  const { t } = useTranslation();
  const marked = (uid: number) =>
    extras?.mark?.uids.has(uid) ? (
      <span className="mark" title={extras.mark.tip}>
        {' '}
        ●
      </span>
    ) : null;
  const menu = (uid: number) =>
    extras?.onConsidered ? (
      <ConsideredMenu uid={uid} value={model.considered.get(uid) ?? null} onChange={extras.onConsidered} />
    ) : null;
  const hideAbility = useAppStore((s) => s.hideAbility);
  const abilityShown = host.lens === 'full' && !hideAbility;
  const move = (position: CoarsePosition, row: number[], uid: number, how: DepthMove | 'reset') => {
    const order = { ...model.savedOrder };
    if (how === 'reset') delete order[position];
    else order[position] = moveInRow(row, uid, how);
    writeDepthOrder(model.saveId, model.formationKey, order);
    announceDepth();
  };
  return (
    <section className="panel squad-depth">
      <header className="panel-head">
        <h3>{extras?.title ?? t('club.depth.title')}</h3>
        {extras?.headExtra}
      </header>
      <ul className="depth-rows">
        {model.depth.rows.map((row) => (
          <li key={row.position} className={row.short ? 'short' : ''} data-position={row.position}>
            <b className="depth-pos">
              {row.label} <small>{t('club.depth.count', { n: row.players.length, want: row.want })}</small>
            </b>
            <ol>
              {row.players.map((uid, index) => {
                const player = rows.get(uid);
                return (
                  <li key={uid}>
                    <PlayerLink row={player} uid={uid} onOpen={onOpenPlayer} />
                    {marked(uid)}
                    {abilityShown && typeof player?.ca === 'number' && (
                      <small style={{ color: abilityColour(player.ca) }}> {player.ca}</small>
                    )}
                    {menu(uid)}
                    <span className="depth-moves">
                      <button
                        type="button"
                        title={t('club.depth.top')}
                        disabled={index === 0}
                        onClick={() => move(row.position, row.players, uid, 'top')}
                      >
                        ⤒
                      </button>
                      <button
                        type="button"
                        title={t('club.depth.up')}
                        disabled={index === 0}
                        onClick={() => move(row.position, row.players, uid, 'up')}
                      >
                        ▴
                      </button>
                      <button
                        type="button"
                        title={t('club.depth.down')}
                        disabled={index === row.players.length - 1}
                        onClick={() => move(row.position, row.players, uid, 'down')}
                      >
                        ▾
                      </button>
                    </span>
                  </li>
                );
              })}
            </ol>
            {model.savedOrder[row.position] && (
              <button
                type="button"
                className="btn-ghost"
                onClick={() => move(row.position, row.players, 0, 'reset')}
              >
                {t('club.depth.reset')}
              </button>
            )}
          </li>
        ))}
        {model.depth.doesntFit.length > 0 && (
          <li className="depth-misfits">
            <b className="depth-pos">{t('club.depth.doesntFit')}</b>
            <ol>
              {model.depth.doesntFit.map((uid) => (
                <li key={uid}>
                  <PlayerLink row={rows.get(uid)} uid={uid} onOpen={onOpenPlayer} />
                  {marked(uid)}
                  {menu(uid)}
                </li>
              ))}
            </ol>
          </li>
        )}
      </ul>
    </section>
  );
}

interface NationChoice {
  id: number;
  name: string;
}

/** A target taken from a known pool, with its tag. */
export interface PoolTarget {
  row: PlayerListRow;
  tag: { text: string; title?: string } | null;
}

/** Targets that come from a pool rather than a market search (the Nation view's eligible players). */
export interface GapTargetSource {
  of: (position: CoarsePosition) => readonly PoolTarget[];
  /** The text shown when no position needs listing. */
  none: string;
}

/** "Gaps & targets": thin and weak positions, the depth wants, and market targets for each flagged one. */
export function GapsPanel({
  host,
  model,
  rows,
  onOpenPlayer,
  targetSource,
}: PanelProps & { targetSource?: GapTargetSource }) {
  const { t } = useTranslation();
  const pooled = targetSource ?? null;
  const hideAbility = useAppStore((s) => s.hideAbility);
  const [maxAge, setMaxAge] = useState('');
  const [maxValue, setMaxValue] = useState('');
  const [nations, setNations] = useState<NationChoice[]>([]);
  const [nationText, setNationText] = useState('');
  const [directory, setDirectory] = useState<NationChoice[]>([]);
  useEffect(() => {
    // The nationality picker belongs to the market search.
    if (pooled) return;
    let live = true;
    invoke<NationChoice[]>('db_query_nation_directory', {
      q: null,
      sex: host.sex,
      scoutFog: scoutFogFlag(host.lens, hideAbility),
    }).then(
      (answer) => live && setDirectory(Array.isArray(answer) ? answer : []),
      () => live && setDirectory([]),
    );
    return () => {
      live = false;
    };
  }, [host.sex, host.lens, hideAbility, pooled]);
  const limits: TargetLimits = useMemo(() => {
    const age = Number.parseInt(maxAge, 10);
    const value = Number.parseFloat(maxValue.replace(',', '.'));
    return {
      maxAge: Number.isFinite(age) && age > 0 ? age : null,
      maxValue: Number.isFinite(value) && value > 0 ? millionsFieldToPounds(value, getCurrency()) : null,
      nationIds: nations.map((nation) => nation.id),
    };
  }, [maxAge, maxValue, nations]);
  const listed = listedGaps(model.gaps);
  const targets = useMarketTargets(host, model.gaps, limits, !pooled);
  const setWant = (position: CoarsePosition, want: number | null) => {
    const wants = { ...model.wants };
    if (want === null) delete wants[position];
    else wants[position] = Math.min(DEPTH_WANT_MAX, Math.max(0, want));
    writeDepthWants(model.saveId, wants);
    announceDepth();
  };
  const outside = wantsOutsideShape(model.wants, model.needs);
  const typed = nationText.trim().toLowerCase();
  const offered = typed
    ? directory
        .filter((n) => n.name.toLowerCase().includes(typed) && !nations.some((c) => c.id === n.id))
        .slice(0, 6)
    : [];
  const abilityShown = host.lens === 'full' && !hideAbility;
  return (
    <section className="panel gaps-targets">
      <header className="panel-head">
        <h3>{t('club.gaps.title')}</h3>
        {Object.keys(model.wants).length > 0 && (
          <button
            type="button"
            className="btn-ghost"
            onClick={() => {
              writeDepthWants(model.saveId, {});
              announceDepth();
            }}
          >
            {t('club.gaps.resetTargets')}
          </button>
        )}
      </header>
      {!pooled && (
        <div className="gaps-limits">
          <label>
            {t('club.gaps.maxAge')}{' '}
            <input inputMode="numeric" value={maxAge} onChange={(e) => setMaxAge(e.target.value)} size={3} />
          </label>
          <label>
            {t('club.gaps.maxValue')}{' '}
            <input
              inputMode="decimal"
              value={maxValue}
              onChange={(e) => setMaxValue(e.target.value)}
              size={5}
            />
          </label>
          <span className="gaps-nations">
            {nations.map((nation) => (
              <button
                key={nation.id}
                type="button"
                className="chip"
                onClick={() => setNations((list) => list.filter((n) => n.id !== nation.id))}
              >
                {nation.name} ×
              </button>
            ))}
            <input
              placeholder={t('club.gaps.nationality')}
              aria-label={t('club.gaps.nationality')}
              value={nationText}
              onChange={(e) => setNationText(e.target.value)}
            />
            {offered.length > 0 && (
              <span className="gaps-nation-offers">
                {offered.map((nation) => (
                  <button
                    key={nation.id}
                    type="button"
                    onClick={() => {
                      setNations((list) => [...list, nation]);
                      setNationText('');
                    }}
                  >
                    {nation.name}
                  </button>
                ))}
              </span>
            )}
          </span>
        </div>
      )}
      {listed.length === 0 ? (
        <p className="faint">{pooled ? pooled.none : t('club.gaps.none')}</p>
      ) : (
        <ul className="gap-rows">
          {listed.map((gap) => {
            const found = targets.byGap[gap.position];
            return (
              <li
                key={gap.position}
                data-position={gap.position}
                className={gap.flags.length > 0 ? 'flagged' : ''}
              >
                <b>{gap.label}</b>{' '}
                <span className="gap-figures">
                  {gap.ipBest !== null && <>{t('club.gaps.ip', { pct: Math.round(gap.ipBest) })} </>}
                  {gap.oopBest !== null
                    ? t('club.gaps.oop', { pct: Math.round(gap.oopBest), bodies: gap.bodies, want: gap.want })
                    : t('club.gaps.bodies', { bodies: gap.bodies, want: gap.want })}
                </span>{' '}
                <span className="gap-want">
                  <button
                    type="button"
                    title={t('club.gaps.wantMore')}
                    disabled={gap.want >= DEPTH_WANT_MAX}
                    onClick={() => setWant(gap.position, gap.want + 1)}
                  >
                    ▴
                  </button>
                  <button
                    type="button"
                    title={t('club.gaps.wantFewer')}
                    disabled={gap.want <= 0}
                    onClick={() => setWant(gap.position, gap.want - 1)}
                  >
                    ▾
                  </button>
                  {gap.storedWant && (
                    <button type="button" className="btn-ghost" onClick={() => setWant(gap.position, null)}>
                      {t('club.gaps.resetWant')}
                    </button>
                  )}
                </span>
                {gap.flags.map((flag) => (
                  <span key={flag} className="chip gap-flag">
                    {flag}
                  </span>
                ))}
                {gap.flags.length > 0 && pooled && (
                  <div className="gap-targets">
                    {pooled.of(gap.position).length === 0 ? (
                      <small className="faint">{t('club.gaps.noTargets')}</small>
                    ) : (
                      pooled.of(gap.position).map(({ row, tag }) => (
                        <span key={row.uid} className="gap-target">
                          <PlayerLink row={row} uid={row.uid} onOpen={onOpenPlayer} />{' '}
                          <small>
                            {row.age}
                            {abilityShown && typeof row.ca === 'number' ? ` · ${row.ca}` : ''}
                          </small>
                          {tag && (
                            <>
                              {' '}
                              <span className="chip gap-tag" title={tag.title}>
                                {tag.text}
                              </span>
                            </>
                          )}
                        </span>
                      ))
                    )}
                  </div>
                )}
                {gap.flags.length > 0 && !pooled && (
                  <div className="gap-targets">
                    {found === undefined ? (
                      targets.loading ? (
                        <small className="faint">{t('common.loading')}</small>
                      ) : null
                    ) : found.length === 0 ? (
                      <small className="faint">{t('club.gaps.noTargets')}</small>
                    ) : (
                      found.map((row) => (
                        <span key={row.uid} className="gap-target">
                          <PlayerLink row={row} uid={row.uid} onOpen={onOpenPlayer} />{' '}
                          <small>
                            {row.age}
                            {abilityShown && typeof row.ca === 'number' ? ` · ${row.ca}` : ''} ·{' '}
                            {formatValue(row.value_native ?? null)}
                          </small>
                        </span>
                      ))
                    )}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {outside.length > 0 && (
        <p className="faint">
          {t('club.gaps.outside', { list: outside.map((position) => COARSE_LABELS[position]).join(', ') })}
        </p>
      )}
    </section>
  );
}

/** "Consider selling": the players whose sale reasons weigh 2.5 or more, with an asking range. */
export function SellPanel({ model, rows, onOpenPlayer }: PanelProps) {
  const { t } = useTranslation();
  const shown = model.sales.slice(0, SHOWN_SALE_CANDIDATES);
  return (
    <section className="panel consider-selling">
      <header className="panel-head">
        <h3>{t('club.sell.title')}</h3>
        <span className="sub">
          {model.sales.length > 0 ? t('club.sell.count', { n: model.sales.length }) : t('club.sell.settled')}
        </span>
      </header>
      <ul className="sell-rows">
        {shown.map((candidate) => {
          const row = rows.get(candidate.uid);
          const value = row?.value_native ?? null;
          return (
            <li key={candidate.uid}>
              <PlayerLink row={row} uid={candidate.uid} onOpen={onOpenPlayer} />{' '}
              <small>
                {row?.age} · {row?.best_position_short ?? '—'}
              </small>{' '}
              {candidate.reasons.map((reason) => (
                <span key={reason.kind} className="chip">
                  {reason.label}
                </span>
              ))}{' '}
              <small className="sell-ask">
                {candidate.ask
                  ? t('club.sell.ask', {
                      low: formatMoney(candidate.ask.low),
                      high: formatMoney(candidate.ask.high),
                    })
                  : typeof value === 'number' && value > 0
                    ? t('club.sell.value', { v: formatValue(value) })
                    : formatValue(value)}
              </small>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

/** The planning tools of the managed club's squad tab. */
export function PlanningTools({
  host,
  groupIndex,
  onOpenPlayer,
}: {
  host: PlanningHostProps;
  groupIndex: number;
  onOpenPlayer: (uid: number) => void;
}) {
  const { t } = useTranslation();
  const model = usePlanningModel(host);
  const rows = useMemo(() => new Map(host.squad.map((row) => [row.uid, row])), [host.squad]);
  const moneyball = host.lens === 'moneyball';
  const props = { host, model, rows, onOpenPlayer };
  return (
    <div className="planning-tools">
      {moneyball ? (
        <p className="notice" data-notice="roles">
          {t(MONEYBALL_ROLES_NOTICE)}
        </p>
      ) : (
        <BestPerPositionPanel {...props} />
      )}
      <SquadDepthPanel {...props} />
      <GapsPanel {...props} />
      {groupIndex === 0 &&
        (moneyball ? (
          <p className="notice" data-notice="sell">
            {t(MONEYBALL_SELL_NOTICE)}
          </p>
        ) : (
          <SellPanel {...props} />
        ))}
    </div>
  );
}
