import { Check } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { RichText } from '../i18n/RichText';
import { useFlag } from '../prefs';
import { gameNameOfEdition } from '../shared/edition';
import { AppMark } from '../shared/images';
import type { ReadProgress } from '../store';
import {
  FLAVOUR_KEYS,
  LOADING_STEP_KEYS,
  barPercent,
  countLine,
  elapsedParts,
  flavourIndex,
  reassuranceLines,
  stepStates,
} from './loadingModel';

export interface LoadingScreenProps {
  progress: ReadProgress | null;
  /** The edition the read announced, else the one of the last game status; names the game in the first step. */
  edition: string | null;
  /** The first reassurance line; a random one when not given. */
  startIndex?: number;
}

/**
 * What the window shows while a full read runs: five steps, a bar and a count from the read's progress events,
 * the time since the screen appeared and a reassurance line that changes every few seconds.
 */
export function LoadingScreen({ progress, edition, startIndex }: LoadingScreenProps) {
  const { t } = useTranslation();
  const lines = reassuranceLines(useFlag('ui.next.system'));
  // Both lists have eleven lines, so the start stays valid when the look changes while the screen is up.
  const [start] = useState(() => startIndex ?? Math.floor(Math.random() * FLAVOUR_KEYS.length));
  const [shownAt] = useState(() => Date.now());
  const [elapsed, setElapsed] = useState(0);

  useEffect(() => {
    const timer = setInterval(() => setElapsed(Math.floor((Date.now() - shownAt) / 1000)), 1000);
    return () => clearInterval(timer);
  }, [shownAt]);

  const states = stepStates(progress);
  const percent = barPercent(progress);
  const count = countLine(progress);
  const game = gameNameOfEdition(edition);

  return (
    <section className="loading-screen" role="status" data-testid="loading-screen">
      <AppMark size={40} glow />
      <h1 className="loading-title">{t('loading.title')}</h1>
      <ol className="loading-steps">
        {LOADING_STEP_KEYS.map((key, index) => (
          <li
            key={key}
            className={`loading-step ${states[index]}`}
            data-testid="loading-step"
            data-state={states[index]}
          >
            <span className="loading-step-mark" aria-hidden="true">
              {states[index] === 'done' ? <Check size={12} /> : null}
            </span>
            {index === 0 ? t(key, { game }) : t(key)}
          </li>
        ))}
      </ol>
      <div
        className="loading-bar"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
        data-testid="loading-bar"
      >
        <div className="loading-bar-fill" style={{ width: `${percent}%` }} />
      </div>
      <p className="loading-count" data-testid="loading-count">
        {count.rich ? (
          <RichText k={count.key} values={count.values} components={{ b: <b /> }} />
        ) : (
          t(count.key)
        )}
      </p>
      <p className="loading-meta">
        <span data-testid="loading-flavour">{t(lines[flavourIndex(start, elapsed, lines.length)]!)}</span>{' '}
        <span className="loading-elapsed" data-testid="loading-elapsed">
          {t('loading.elapsed', elapsedParts(elapsed))}
        </span>
      </p>
    </section>
  );
}
