import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { FacePicture, useFacesEnabled } from '../gfx';
import { attributeTerm, formatCount, positionTerm } from '../i18n';
import { formatMoney, formatWage } from '../money';
import { BadgeGroup } from '../shared/PlayerMarks';
import { statBand } from '../data/statBands';
import { useFlag } from '../prefs';
import { DialogFrame } from '../shared/DialogFrame';
import { appStore, useAppStore, type CompareEntry } from '../store';
import { countFeature } from '../usage';
import {
  comparedFogged,
  firstPosition,
  KEY_ATTRIBUTES,
  leadIndex,
  lensAttribute,
  sendToTransferPlan,
  shortlistable,
  slotColour,
  type CompareDialogProps,
  type LeadValue,
} from './compare';
import { AddBox, toggleCompared } from './CompareAddBox';
import { ClassicCompareDialog } from './ClassicCompareDialog';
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
import { initials } from './profileModel';
import { formatDecimal } from '../i18n/format';

interface Row extends CompareRow {
  cells: ReactNode[];
  /** The lead values of a ticked row; none for a plain row. */
  leads?: LeadValue[];
}

interface Section {
  title: ReactNode;
  rows: Row[];
}

/**
 * "Compare players": two or three players side by side in the lens, in the newer styling (a table whose rows
 * tick their leader) or the classic one (cards over a table that marks the best value). Opening it counts one
 * use of the comparison.
 */
export function CompareDialog(props: CompareDialogProps) {
  const next = useFlag('ui.next.tessary');
  const [counted] = useState(() => {
    countFeature('compare');
    return true;
  });
  void counted;
  return next ? <NewerCompareDialog {...props} /> : <ClassicCompareDialog {...props} />;
}

function NewerCompareDialog({ lens, onClose, onOpenPlayer }: CompareDialogProps) {
  const { t } = useTranslation();
  const facesOn = useFacesEnabled();
  const compare = useAppStore((s) => s.compare) as CompareEntry[];
  const enriched = useAppStore((s) => s.enriched);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const saveId = useAppStore((s) => s.readStatus?.save_id ?? null);
  useAppStore((s) => s.shortlistColl);
  const [sent, setSent] = useState<number | null>(null);
  const { breakdown, hover } = useBreakdown(compare.length, lens);

  if (compare.length < 2) return null;
  const { abilityShown, keepers, someKeepers, series, ready, records, roles } = comparedModel(
    compare,
    enriched,
    lens,
    hideAbility,
  );
  const allOurs = compare.every((entry) => entry.is_ours === true);
  const toShortlist = shortlistable(compare);
  const colours = compare.map((_, i) => slotColour(i, true));

  const numberRow = (
    label: string,
    pick: (e: CompareEntry) => number | null,
    show?: (v: number) => ReactNode,
  ) => {
    const values = compare.map(pick);
    return {
      label,
      cells: values.map((v) => (v === null ? '—' : (show?.(v) ?? formatCount(v)))),
      leads: values,
    };
  };
  const sections: Section[] = [];
  sections.push({
    title: t('compare.sections.identity'),
    rows: [
      {
        label: t('compare.rows.position'),
        cells: compare.map((e) => {
          const pos = firstPosition(e);
          return pos ? positionTerm(pos) : '—';
        }),
      },
      { label: t('compare.rows.age'), cells: compare.map((e) => String(e.age ?? '—')) },
      {
        label: t(lens === 'moneyball' ? 'compare.rows.asking' : 'compare.rows.value'),
        cells: compare.map((e) => formatMoney(num(e.value_native))),
      },
      {
        label: t('compare.rows.wage'),
        cells: compare.map((e) => (num(e.wage_native) === null ? '—' : formatWage(num(e.wage_native)))),
      },
      {
        label: t('compare.rows.contract'),
        cells: compare.map((e) => formatGameDate(num(e.contract_expiry_packed)) ?? '—'),
      },
    ],
  });
  if (lens === 'full') {
    const rows: Row[] = abilityShown
      ? [
          numberRow(
            t('compare.rows.ca'),
            (e) => num(e.ca),
            (v) => <span className={`band-${bandOfAttr(v / 10)}`}>{v}</span>,
          ),
          numberRow(
            t('compare.rows.pa'),
            (e) => num(e.pa),
            (v) => <span className={`band-${bandOfAttr(v / 10)}`}>{v}</span>,
          ),
        ]
      : [
          numberRow(
            t('compare.rows.rating'),
            (e) => num(e.avg_rating),
            (v) => formatDecimal(v, 2),
          ),
        ];
    rows.push({
      label: t('compare.rows.topRole'),
      cells: roles.map(roleFigure),
      leads: roles.map((role) => (role ? role.colourPct : null)),
    });
    sections.push({ title: t('compare.sections.ability'), rows });
  }
  if (lens === 'scout') {
    sections.push({
      title: t('compare.sections.scouts'),
      rows: [
        {
          label: t('compare.rows.scouted'),
          cells: compare.map(scoutedShare),
        },
        { label: t('compare.rows.topRole'), cells: roles.map(roleFigure) },
      ],
    });
  }
  if (lens !== 'moneyball') {
    const keys = keepers ? KEY_ATTRIBUTES.goalkeeper : KEY_ATTRIBUTES.outfield;
    sections.push({
      title: t('compare.sections.attributes'),
      rows: keys.map((key) => {
        const shown = compare.map((e, i) => lensAttribute(records[i], key, comparedFogged(e, lens)));
        return {
          label: attributeTerm(key),
          cells: shown.map((v) =>
            v === null ? (
              '—'
            ) : 'value' in v ? (
              <span className={`band-${bandOfAttr(v.value)}`}>{v.value}</span>
            ) : (
              <span
                className={`fogged band-${bandOfAttr(Math.round((v.lo + v.hi) / 2))}`}
              >{`${v.lo}–${v.hi}`}</span>
            ),
          ),
          leads: shown.map((v) => (v === null ? null : 'value' in v ? v.value : v)),
        };
      }),
    });
  }
  if (lens !== 'moneyball' && ready) {
    const axes = series[0]!.data;
    sections.push({
      title: <ProfileSectionTitle lens={lens} />,
      rows: axes.map((axis, a) => {
        const values = axisValues(series, a);
        return {
          label: axis.axis,
          cells: values.map(({ lo, hi }) => (
            <span className={`${hi !== lo ? 'fogged ' : ''}band-${bandOfAttr(lo)}`}>
              {hi !== lo ? `${lo}–${hi}` : lo}
            </span>
          )),
          leads: values.map(({ lo, hi }) => (hi !== lo ? { lo, hi } : lo)),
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
  const seasonRows: Row[] = [
    numberRow(
      t('compare.rows.avgRating'),
      (e) => num(e.avg_rating),
      (v) => <span className={`band-${statBand('rating', v)}`}>{formatDecimal(v, 2)}</span>,
    ),
    numberRow(t('compare.rows.apps'), (e) => num(e.apps)),
    numberRow(t('compare.rows.goals'), (e) => num(e.goals)),
    numberRow(t('compare.rows.assists'), (e) => num(e.assists)),
  ];
  const efficiencyRow = numberRow(t('compare.rows.efficiency'), efficiency, (v) => (
    <span className={`band-${bandOfPct(v)}`}>{v}</span>
  ));
  if (lens !== 'moneyball') seasonRows.push(efficiencyRow);
  sections.push({ title: t('compare.sections.season'), rows: seasonRows });
  if (lens === 'moneyball') sections.push({ title: t('compare.sections.output'), rows: [efficiencyRow] });

  const addColumn = compare.length < 3;
  return (
    <DialogFrame
      title={t('compare.dialogTitle')}
      className="compare-dialog"
      closeButton
      onClose={onClose}
      onEscapeKeyDown={keepOpenForAddBox}
    >
      <div className="compare-head">
        <span>{t('compare.selected', { n: compare.length })}</span>
        <span className="faint">{t('compare.ticksNote')}</span>
        <span className="spacer" />
        <button
          type="button"
          disabled={allOurs || toShortlist.length === 0}
          onClick={() => appStore.getState().addManyToShortlist(toShortlist)}
        >
          {toShortlist.length === 0 && !allOurs ? t('compare.allShortlisted') : t('compare.shortlistAll')}
        </button>
        <button
          type="button"
          disabled={allOurs}
          title={t('compare.sendTitle')}
          onClick={() => setSent(sendToTransferPlan(compare, saveId))}
        >
          {t('compare.send')}
        </button>
        {sent !== null && <span role="status">{t('compare.sent', { n: sent })}</span>}
      </div>
      <div className="compare-scroll">
        <table className="compare-table">
          <thead>
            <tr>
              <th>{t('compare.lensHead', { lens: t(`compare.lens.${lens}`) })}</th>
              {compare.map((entry, i) => {
                const name = nameOf(entry);
                const pos = firstPosition(entry);
                return (
                  <th key={entry.uid} onDoubleClick={() => onOpenPlayer(entry.uid)} data-uid={entry.uid}>
                    <div className="hex-avatar" style={{ borderColor: colours[i] }} aria-hidden>
                      {facesOn ? (
                        <FacePicture uid={entry.uid} name={entry.common_name} big />
                      ) : (
                        initials(entry.common_name ?? null, entry.uid)
                      )}
                    </div>
                    <button
                      type="button"
                      className="link"
                      title={t('compare.openTitle')}
                      onClick={() => onOpenPlayer(entry.uid)}
                    >
                      {name}
                    </button>{' '}
                    <BadgeGroup row={entry as never} />
                    <PlayerLine entry={entry} position={pos} />
                    <button
                      type="button"
                      className="compare-remove"
                      aria-label={t('compare.remove', { name })}
                      onClick={() => toggleCompared(entry)}
                    >
                      ×
                    </button>
                  </th>
                );
              })}
              {addColumn && (
                <th className="compare-add-col">
                  <AddBox compared={compare} below />
                </th>
              )}
            </tr>
          </thead>
          <tbody>
            <CompareSections
              sections={sections}
              players={compare.length}
              addColumn={addColumn}
              cells={(row) => {
                const lead = row.leads ? leadIndex(row.leads) : null;
                return row.cells.map((cell, i) => (
                  <td key={i} className={lead === i ? 'lead' : undefined}>
                    {cell}
                    {lead === i && (
                      <span
                        className="lead-tick"
                        style={{ color: colours[i] }}
                        aria-label={t('compare.leads')}
                      >
                        {' '}
                        ✓
                      </span>
                    )}
                  </td>
                ));
              }}
            />
          </tbody>
        </table>
      </div>
      {lens !== 'moneyball' && ready && (
        <CompareRadar compare={compare} series={series} colours={colours} someKeepers={someKeepers} />
      )}
      {lens !== 'full' && (
        <p className="compare-note">
          <strong>{t('compare.notCompared', { lens: t(`compare.lens.${lens}`) })}</strong>{' '}
          {t(lens === 'scout' ? 'compare.notComparedScout' : 'compare.notComparedMoneyball')}
        </p>
      )}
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
