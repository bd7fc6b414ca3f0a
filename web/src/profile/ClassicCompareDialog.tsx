import { type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatMoney, formatWage } from '../money';
import { BadgeGroup } from '../shared/PlayerMarks';
import { statBand } from '../data/statBands';
import { DialogFrame } from '../shared/DialogFrame';
import { useAppStore, type CompareEntry } from '../store';
import { firstPosition, markedIndexes, slotColour } from './compare';
import type { CompareDialogProps } from './compare';
import { AddBox, toggleCompared } from './CompareAddBox';
import {
  CompareFooter,
  CompareRadar,
  CompareSections,
  PlayerLine,
  ProfileSectionTitle,
  axisValues,
  bestRoleCell,
  comparedModel,
  efficiency,
  keepOpenForAddBox,
  nameOf,
  num,
  roleFigure,
  scoutedShare,
  useBreakdown,
  type CompareRow,
} from './compareParts';
import { bandOfAttr, bandOfPct } from './factsTables';
import { formatDecimal } from '../i18n/format';

/** The colour of the "Scouted" figure on a classic card. */
const SCOUTED_COLOUR = '#7aa2ff';

function Figure({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="compare-figure">
      <span className="faint">{label}</span>
      <strong>{children}</strong>
    </div>
  );
}

function ratingFigure(entry: CompareEntry): ReactNode {
  const rating = num(entry.avg_rating);
  return rating === null ? (
    <span className="faint">—</span>
  ) : (
    <span className={`band-${statBand('rating', rating)}`}>{formatDecimal(rating, 2)}</span>
  );
}

/**
 * The classic comparison: a card per player (double-click opens him) with the lens's figures, the radar, then a
 * table whose rows mark the best value ("This season", and outside Moneyball the profile axes and best role).
 */
export function ClassicCompareDialog({ lens, onClose, onOpenPlayer }: CompareDialogProps) {
  const { t } = useTranslation();
  const compare = useAppStore((s) => s.compare) as CompareEntry[];
  const enriched = useAppStore((s) => s.enriched);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const { breakdown, hover } = useBreakdown(compare.length, lens);

  if (compare.length < 2) return null;
  const { abilityShown, someKeepers, series, ready, records, roles } = comparedModel(
    compare,
    enriched,
    lens,
    hideAbility,
  );
  const colours = compare.map((_, i) => slotColour(i, false));
  const addColumn = compare.length < 3;
  const columns = `160px repeat(${compare.length + (addColumn ? 1 : 0)}, minmax(0, 1fr))`;

  const figures = (entry: CompareEntry, i: number): ReactNode => {
    if (lens === 'moneyball') {
      const eff = efficiency(entry);
      return (
        <>
          <Figure label={t('compare.rows.rating')}>{ratingFigure(entry)}</Figure>
          <Figure label={t('compare.rows.efficiency')}>
            {eff === null ? '—' : <span className={`band-${bandOfPct(eff)}`}>{eff}</span>}
          </Figure>
          <Figure label={t('compare.rows.asking')}>{formatMoney(num(entry.value_native))}</Figure>
        </>
      );
    }
    return (
      <>
        {lens === 'scout' ? (
          <Figure label={t('compare.rows.scouted')}>
            <span style={{ color: SCOUTED_COLOUR }}>{scoutedShare(entry)}</span>
          </Figure>
        ) : abilityShown ? (
          <Figure label={t('compare.card.ability')}>
            {num(entry.ca) === null ? (
              '—'
            ) : (
              <span className={`band-${bandOfAttr(num(entry.ca)! / 10)}`}>{num(entry.ca)}</span>
            )}
          </Figure>
        ) : (
          <Figure label={t('compare.rows.rating')}>{ratingFigure(entry)}</Figure>
        )}
        <Figure label={t('compare.rows.topRole')}>{roleFigure(roles[i]!)}</Figure>
        <Figure label={t('compare.rows.value')}>{formatMoney(num(entry.value_native))}</Figure>
      </>
    );
  };

  interface Row extends CompareRow {
    cells: ReactNode[];
    /** The values whose highest is marked; none for a row without marks. */
    marks?: (number | null)[];
    pills?: boolean;
  }
  const numberRow = (
    label: string,
    pick: (e: CompareEntry) => number | null,
    show: (v: number) => ReactNode,
  ) => {
    const values = compare.map(pick);
    return { label, cells: values.map((v) => (v === null ? '—' : show(v))), marks: values };
  };
  const sections: { title: ReactNode; rows: Row[] }[] = [
    {
      title: t('compare.sections.season'),
      rows: [
        numberRow(
          t('compare.rows.avgRating'),
          (e) => num(e.avg_rating),
          (v) => formatDecimal(v, 2),
        ),
        numberRow(t('compare.rows.apps'), (e) => num(e.apps), String),
        numberRow(t('compare.rows.goals'), (e) => num(e.goals), String),
        numberRow(t('compare.rows.assists'), (e) => num(e.assists), String),
        numberRow(t('compare.rows.efficiency'), efficiency, String),
        numberRow(
          t('compare.rows.asking'),
          (e) => num(e.value_native),
          (v) => formatMoney(v),
        ),
        numberRow(
          t('compare.rows.wage'),
          (e) => num(e.wage_native),
          (v) => formatWage(v),
        ),
      ],
    },
  ];
  if (lens !== 'moneyball' && ready) {
    sections.push({
      title: <ProfileSectionTitle lens={lens} />,
      rows: series[0]!.data.map((axis, a) => {
        const values = axisValues(series, a);
        return {
          label: axis.axis,
          cells: values.map(({ lo, hi }) => (hi !== lo ? `${lo}–${hi}` : String(lo))),
          marks: values.map(({ lo }) => lo),
          pills: true,
          onHover: hover(axis),
        };
      }),
    });
    sections.push({
      title: t('compare.sections.bestRole'),
      rows: [
        {
          label: t('compare.rows.topSuitability'),
          cells: roles.map(bestRoleCell),
        },
      ],
    });
  }

  return (
    <DialogFrame
      title={t('compare.dialogTitle')}
      className="compare-dialog classic"
      closeButton
      onClose={onClose}
      onEscapeKeyDown={keepOpenForAddBox}
    >
      <p className="faint compare-sub">{t('compare.selected', { n: compare.length })}</p>
      <div className="compare-cards" style={{ gridTemplateColumns: columns }}>
        <div />
        {compare.map((entry, i) => {
          const name = nameOf(entry);
          const pos = firstPosition(entry);
          return (
            <div
              key={entry.uid}
              className="compare-card"
              data-uid={entry.uid}
              style={{ borderTopColor: colours[i] }}
              onDoubleClick={() => onOpenPlayer(entry.uid)}
            >
              <button
                type="button"
                className="compare-remove"
                title={t('compare.removeCard')}
                aria-label={t('compare.remove', { name })}
                onClick={() => toggleCompared(entry)}
              >
                ×
              </button>
              <div className="compare-card-name">
                {name} <BadgeGroup row={entry as never} />
              </div>
              <PlayerLine entry={entry} position={pos} />
              <div className="compare-figures">{figures(entry, i)}</div>
            </div>
          );
        })}
        {addColumn && (
          <div className="compare-card compare-add-col">
            <AddBox compared={compare} below />
          </div>
        )}
      </div>
      {lens !== 'moneyball' && ready && (
        <CompareRadar compare={compare} series={series} colours={colours} someKeepers={someKeepers} />
      )}
      <table className="compare-table classic">
        <colgroup>
          <col style={{ width: 160 }} />
        </colgroup>
        <tbody>
          <CompareSections
            sections={sections}
            players={compare.length}
            addColumn={addColumn}
            cells={(row) => {
              const marked = row.marks ? markedIndexes(row.marks) : [];
              return row.cells.map((cell, i) => {
                const win = marked.includes(i);
                const low = row.marks?.[i];
                return (
                  <td key={i} className={win ? 'win' : undefined}>
                    {row.pills ? (
                      <span className={win ? 'compare-pill' : `band-${bandOfAttr(low ?? 0)}`}>{cell}</span>
                    ) : (
                      cell
                    )}
                    {win && !row.pills && <span aria-hidden> ✓</span>}
                  </td>
                );
              });
            }}
          />
        </tbody>
      </table>
      <CompareFooter
        breakdown={breakdown}
        compare={compare}
        records={records}
        colours={colours}
        lens={lens}
      />
    </DialogFrame>
  );
}
