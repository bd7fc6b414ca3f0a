import type { MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { isBrowserMode } from '../ipc';
import { useFlag } from '../prefs';
import { BrandMark, CloseIcon, MaximizeIcon, MinimizeIcon } from '../shared/frameIcons';
import { windowOp } from './windowOps';

export type LiveStatus = 'live' | 'snapshot';

export interface TitleBarProps {
  /** The save line or a phase title; nothing beside the brand when absent or empty. */
  context?: string | null;
  /** The last refresh updated only the tracked squad. */
  partial?: boolean;
  status?: LiveStatus | null;
  statusTip?: string | null;
}

const STATUS_TEXTS = {
  live: { label: 'nextShell.status.live', tip: 'nextShell.status.liveTip' },
  snapshot: { label: 'nextShell.status.snapshot', tip: 'nextShell.status.snapshotTip' },
} as const satisfies Record<LiveStatus, { label: string; tip: string }>;

/**
 * The window has no system frame: this bar is its title bar and its drag region. A press on the bar (not on
 * one of its buttons) moves the window; a double press maximizes or restores it.
 */
function onBarMouseDown(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0 || isBrowserMode()) return;
  if (event.target instanceof Element && event.target.closest('button')) return;
  void windowOp(event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging');
}

export function TitleBar({ context, partial = false, status = null, statusTip = null }: TitleBarProps) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.chrome');
  const pill = next && status !== null ? STATUS_TEXTS[status] : null;
  // A browser tab has its own frame: the buttons would act on no window.
  const windowButtons = !isBrowserMode();

  return (
    <div
      className={next ? 'title-bar next' : 'title-bar'}
      data-testid="title-bar"
      onMouseDown={onBarMouseDown}
    >
      <BrandMark />
      <strong className="title-bar-product">{t('shell.productTitle')}</strong>
      {context ? (
        <>
          <span className="title-bar-sep" aria-hidden="true">
            ·
          </span>
          <span className="title-bar-context" data-testid="title-text">
            {context}
          </span>
        </>
      ) : null}
      {pill && (
        <span className={`status-pill ${status}`} data-testid="status-pill" title={statusTip || t(pill.tip)}>
          {t(pill.label)}
        </span>
      )}
      {partial && (
        <span className="partial-badge" data-testid="partial-badge" title={t('shell.partialHint')}>
          {t('shell.partialBadge')}
        </span>
      )}
      <span className="title-bar-spacer" />
      {windowButtons && (
        <div className="window-buttons">
          <button
            type="button"
            title={t('titlebar.minimize')}
            aria-label={t('titlebar.minimize')}
            onClick={() => void windowOp('minimize')}
          >
            <MinimizeIcon size={14} />
          </button>
          <button
            type="button"
            title={t('titlebar.maximize')}
            aria-label={t('titlebar.maximize')}
            onClick={() => void windowOp('toggle_maximize')}
          >
            <MaximizeIcon size={14} />
          </button>
          <button
            type="button"
            className="close"
            title={t('common.close')}
            aria-label={t('common.close')}
            onClick={() => void windowOp('close')}
          >
            <CloseIcon size={14} />
          </button>
        </div>
      )}
    </div>
  );
}
