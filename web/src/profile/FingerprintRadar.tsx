import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { RadarBand, RadarPoint } from './radar';
import { RadarChart } from './Radar';

export interface FingerprintRadarProps {
  data: RadarPoint[];
  band: RadarBand | null;
  goalkeeper: boolean;
  size?: number;
  highlightKeys?: readonly string[] | null;
  /** The sub-title in place of the profile kind (the classic Focus layout shows the personality there). */
  sub?: string | undefined;
  provenance?: string | null;
  children?: ReactNode | undefined;
}

/** "Player fingerprint": the eight-axis radar of the player, banded under the scouting fog. */
export function FingerprintRadar({
  data,
  band,
  goalkeeper,
  size = 360,
  highlightKeys = null,
  sub,
  provenance = null,
  children,
}: FingerprintRadarProps) {
  const { t } = useTranslation();
  return (
    <section className="panel fingerprint-panel" data-testid="fingerprint-panel">
      <header className="panel-head">
        <h3>{t('tessary.radar.title')}</h3>
        <span className="sub">{sub ?? t(goalkeeper ? 'tessary.radar.gk' : 'tessary.radar.outfield')}</span>
        <span className="spacer" />
        {provenance && <span className="prov">{provenance}</span>}
      </header>
      <div className="fingerprint-body">
        <RadarChart data={data} band={band} size={size} highlightKeys={highlightKeys} />
        {children}
      </div>
    </section>
  );
}
