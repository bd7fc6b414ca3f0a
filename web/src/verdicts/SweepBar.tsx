import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '../shared/ConfirmDialog';
import type { SweepKind, SweepRecord } from './sweep';

/** The time one player takes in a background check, for the estimates the bar gives. */
export const SWEEP_SECONDS_PER_PLAYER = 0.5;

/** Whole minutes for `players` players, at least one; 0 for none. */
export function sweepMinutes(players: number): number {
  if (players <= 0) return 0;
  return Math.max(1, Math.ceil((players * SWEEP_SECONDS_PER_PLAYER) / 60));
}

const countOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export interface SweepBarProps {
  kind: SweepKind;
  /** The scope of the shown list's checked filter. */
  scope: string;
  /** Players of the match set the check has not reached (null while unknown). */
  remaining: number | null;
  /** The newest background sweep, of any scope. */
  status: SweepRecord | null;
  /** Unknown answers a thorough re-check would cover, when one is offered. */
  thoroughCount: number | null;
  /** Why the last start failed, if it did. */
  error: string | null;
  onStart(): void;
  onThorough(): void;
  onCancel(): void;
  onShowInterested(): void;
}

/** The background check of the list's scope: running elsewhere, running here, finished, or offered. */
export function SweepBar({
  kind,
  scope,
  remaining,
  status,
  thoroughCount,
  error,
  onStart,
  onThorough,
  onCancel,
  onShowInterested,
}: SweepBarProps) {
  const { t } = useTranslation();
  const [confirm, setConfirm] = useState<'start' | 'thorough' | null>(null);
  const ours = status !== null && status.scope === scope;
  const running = status?.state === 'running';

  const stop = (
    <button type="button" className="btn btn-link btn-sm" onClick={onCancel}>
      {t('verdicts.sweep.stop')}
    </button>
  );
  const parts: ReactNode[] = [];
  if (running && !ours) {
    parts.push(
      <span key="elsewhere">
        {t('verdicts.sweep.elsewhere')} {stop}
      </span>,
    );
  } else if (running) {
    const done = countOf(status.done);
    const total = countOf(status.total);
    parts.push(
      <span key="running" aria-live="polite">
        {t('verdicts.sweep.running', { kind, done, total })}
        {total > done && <> · {t('verdicts.sweep.timeLeft', { min: sweepMinutes(total - done) })}</>} {stop}
      </span>,
    );
  } else {
    if (ours && status.state === 'done')
      parts.push(
        <span key="done">
          {t('verdicts.sweep.finished', { kind })}{' '}
          <button type="button" className="btn btn-link btn-sm" onClick={onShowInterested}>
            {t('verdicts.sweep.showInterested')}
          </button>
        </span>,
      );
    if (ours && status.state === 'failed') parts.push(<span key="failed">{t('verdicts.sweep.failed')}</span>);
    if (remaining !== null && remaining > 0)
      parts.push(
        <span key="remaining">
          {t('verdicts.sweep.remaining', { n: remaining })} ·{' '}
          <button type="button" className="btn btn-link btn-sm" onClick={() => setConfirm('start')}>
            {ours && status.state === 'cancelled' ? t('verdicts.sweep.resume') : t('verdicts.sweep.start')}
          </button>
        </span>,
      );
    if (thoroughCount !== null && thoroughCount > 0)
      parts.push(
        <button
          key="thorough"
          type="button"
          className="btn btn-link btn-sm"
          onClick={() => setConfirm('thorough')}
        >
          {t('verdicts.sweep.thorough', { n: thoroughCount })}
        </button>,
      );
  }
  if (error !== null) parts.push(<span key="error">{t('verdicts.sweep.startFailed', { error })}</span>);
  if (parts.length === 0 && confirm === null) return null;

  const players = confirm === 'thorough' ? (thoroughCount ?? 0) : (remaining ?? 0);
  return (
    <span className="fmt-sweep-bar" data-testid={`${kind}-sweep`}>
      {parts}
      {confirm !== null && (
        <ConfirmDialog
          open
          title={confirm === 'thorough' ? t('verdicts.sweep.thoroughTitle') : t('verdicts.sweep.startTitle')}
          message={t('verdicts.sweep.confirm', { n: players, min: sweepMinutes(players) })}
          confirmLabel={t('verdicts.sweep.confirmButton')}
          onConfirm={() => {
            setConfirm(null);
            if (confirm === 'thorough') onThorough();
            else onStart();
          }}
          onCancel={() => setConfirm(null)}
        />
      )}
    </span>
  );
}
