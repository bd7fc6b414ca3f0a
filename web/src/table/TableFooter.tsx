import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

export interface TableFooterProps {
  /** The rows in view, 1-based (0–0 without rows). */
  from: number;
  to: number;
  loaded: number;
  /** Players matching the search; shown when more match than are loaded. */
  matching?: number | null;
  /** The sorted column's label and direction; none for the loaded order. */
  sortLabel?: string | null;
  sortDir?: 'asc' | 'desc';
  /** Rows drawn by the virtual window. */
  drawn: number;
  /** Labels of the columns width fitting hid. */
  hiddenColumns?: readonly string[];
  legend?: ReactNode;
  /** Space selects rows instead of adding them to the comparison. */
  selectMode?: boolean;
}

/** The status line under a data table. */
export function TableFooter({
  from,
  to,
  loaded,
  matching,
  sortLabel,
  sortDir = 'desc',
  drawn,
  hiddenColumns = [],
  legend,
  selectMode = false,
}: TableFooterProps) {
  const { t } = useTranslation();
  const hidden = hiddenColumns.join(t('table.footer.hiddenJoin'));
  const hiddenText =
    hiddenColumns.length > 0 ? t('table.footer.hidden', { n: hiddenColumns.length, cols: hidden }) : null;
  return (
    <div className="fmt-dt-foot">
      <span>{t('table.footer.rows', { from, to, loaded })}</span>
      {matching != null && matching > loaded ? (
        <span>{t('table.footer.matching', { n: matching })}</span>
      ) : null}
      <span>
        {sortLabel
          ? t('table.footer.sorted', { col: sortLabel, dir: sortDir })
          : t('table.footer.loadedOrder')}
      </span>
      <span>{t('table.footer.drawn', { n: drawn })}</span>
      {hiddenText ? (
        <span className="fmt-dt-hidden" title={hiddenText}>
          {hiddenText}
        </span>
      ) : null}
      {legend}
      <span className="fmt-dt-keys">
        {t(selectMode ? 'table.footer.keysSelect' : 'table.footer.keys', {
          shortlist: t('table.footer.shortlist'),
        })}
      </span>
    </div>
  );
}
