import { positionsOfRow, type PositionsRow } from '../data';
import { gameTerm } from '../i18n';

/** A row's positions: the first as a tag (goalkeeper style for GK), the others small after it. */
export function positionCell(row: PositionsRow) {
  const positions = positionsOfRow(row);
  const [first, ...rest] = positions;
  if (first === undefined) return <span className="pos-cell faint">—</span>;
  const labels = positions.map(gameTerm);
  return (
    <span className="pos-cell" title={positions.length > 1 ? labels.join(', ') : undefined}>
      <span className={first === 'GK' ? 'pos-tag gk' : 'pos-tag'}>{labels[0]}</span>
      {rest.length > 0 && <small className="pos-more">{rest.map(gameTerm).join(' ')}</small>}
    </span>
  );
}

/** The position cell as a component. */
export function PositionCell({ row }: { row: PositionsRow }) {
  return positionCell(row);
}
