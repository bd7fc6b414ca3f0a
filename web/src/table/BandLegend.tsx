import { useTranslation } from 'react-i18next';

const BANDS = [
  { band: 'exc', key: 'table.legend.excellent' },
  { band: 'good', key: 'table.legend.good' },
  { band: 'avg', key: 'table.legend.average' },
  { band: 'low', key: 'table.legend.low' },
] as const;

/** The four band colours and their words; hidden on small screens by its class. */
export function BandLegend() {
  const { t } = useTranslation();
  return (
    <span className="fmt-dt-legend">
      {BANDS.map(({ band, key }) => (
        <span key={band} className="fmt-dt-legend-item">
          <span className="fmt-dt-swatch" style={{ background: `var(--band-${band})` }} aria-hidden="true" />
          {t(key)}
        </span>
      ))}
    </span>
  );
}
