import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../../prefs';
import { AppMark, WordMark } from '../../shared/images';
import type { ReadProgress } from '../../store';
import { PitchBackdrop } from '../../shared/pitchDrawing/PitchBackdrop';

/** What the splash hands to the loading screen when that screen is the one to show. */
export interface SplashHandover {
  status?: string | undefined;
  version?: string | undefined;
  progress?: ReadProgress | null | undefined;
}

export interface SplashScreenProps extends SplashHandover {
  /**
   * Draws the loading screen, which takes over in the classic look and whenever a read reports progress.
   * Without it the splash itself is shown in those cases too.
   */
  renderLoading?: ((handover: SplashHandover) => ReactNode) | undefined;
}

export { SPLASH_REASSURANCES } from '../../loading/loadingModel';

/** The boot screen: the product's mark and name over the pitch, with a status line and the version. */
export function SplashScreen({ status, version, progress, renderLoading }: SplashScreenProps) {
  const { t } = useTranslation();
  const nextLook = useFlag('ui.next.system');
  const hasProgress = progress !== undefined && progress !== null;

  if ((!nextLook || hasProgress) && renderLoading) {
    return <>{renderLoading({ status, version, progress })}</>;
  }

  return (
    <section className="splash-screen" data-testid="splash-screen">
      <PitchBackdrop />
      <div className="splash-stack">
        <AppMark size={84} glow />
        <WordMark size={48} />
        {status ? (
          <p className="splash-status" role="status" aria-live="polite">
            {status}
          </p>
        ) : null}
      </div>
      {version ? (
        <p className="splash-version" aria-label={t('about.version', { version })}>
          {t('settings.version', { version })}
        </p>
      ) : null}
    </section>
  );
}
