import { useTranslation } from 'react-i18next';
import { DialogFrame } from '../shared';
import { useAppStore } from '../store';
import { bestStaffRole, staffAttrName, staffGroupName, staffRoleName } from './staffModel';
import { STAFF_ATTR_GROUPS, STAFF_ROLES } from './staffTables';
import { staffFitForRole } from './staffRoleFit';
import type { StaffRow } from './types';

/** The colours of the first, second and third person compared. */
export const STAFF_COMPARE_COLOURS = ['#0AFF6F', '#5b8cff', '#f0b23a'] as const;

/** The tray of people chosen for comparison, with "Clear" and the button that opens the comparison. */
export function StaffCompareTray({ onCompare }: { onCompare: () => void }) {
  const { t } = useTranslation();
  const entries = useAppStore((s) => s.staffCompare);
  const toggle = useAppStore((s) => s.toggleStaffCompare);
  const clear = useAppStore((s) => s.clearStaffCompare);
  if (entries.length === 0) return null;
  return (
    <div className="staff-compare-tray" role="region" aria-label={t('staff.compare.tray')}>
      <span>{t('staff.compare.tray')}</span>
      {entries.map((entry, i) => (
        <button
          type="button"
          key={entry.uid}
          className="chip"
          style={{ borderColor: STAFF_COMPARE_COLOURS[i] }}
          onClick={() => toggle(entry)}
        >
          {entry.name ?? `#${entry.uid}`} ×
        </button>
      ))}
      <button type="button" onClick={clear}>
        {t('common.clear')}
      </button>
      <button type="button" disabled={entries.length < 2} onClick={onCompare}>
        {t('staff.compare.open', { n: entries.length })}
      </button>
    </div>
  );
}

function marked(values: (number | null | undefined)[], i: number): boolean {
  const known = values.filter((v): v is number => typeof v === 'number');
  return known.length > 1 && values[i] === Math.max(...known);
}

/** The people of the tray side by side: best role, every role's fit and every attribute. */
export function StaffCompareDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const rows = useAppStore((s) => s.staffCompare) as unknown as StaffRow[];
  const line = (label: string, values: (number | null | undefined)[], suffix = '') => (
    <tr key={label}>
      <th scope="row">{label}</th>
      {values.map((v, i) => (
        <td key={rows[i]!.uid} className={marked(values, i) ? 'best' : undefined}>
          {v === null || v === undefined ? '—' : `${v}${suffix}`}
        </td>
      ))}
    </tr>
  );
  return (
    <DialogFrame title={t('staff.compare.title')} className="staff-compare" closeButton onClose={onClose}>
      <table>
        <thead>
          <tr>
            <th />
            {rows.map((row, i) => (
              <th key={row.uid} style={{ color: STAFF_COMPARE_COLOURS[i] }}>
                {row.name ?? `#${row.uid}`}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          <tr>
            <th scope="row">{t('staff.col.bestRole')}</th>
            {rows.map((row) => {
              const best = bestStaffRole(row);
              return <td key={row.uid}>{best === null ? '—' : `${best.label} ${best.fit}%`}</td>;
            })}
          </tr>
          <tr>
            <th colSpan={rows.length + 1}>{t('staff.drawer.roleFits')}</th>
          </tr>
          {STAFF_ROLES.map((role) =>
            line(
              staffRoleName(role.id),
              rows.map((row) => staffFitForRole(role.id, row) ?? null),
              '%',
            ),
          )}
          {STAFF_ATTR_GROUPS.flatMap((group) => [
            <tr key={group.group}>
              <th colSpan={rows.length + 1}>{staffGroupName(group.group)}</th>
            </tr>,
            ...group.attrs.map(([key]) =>
              line(
                staffAttrName(key),
                rows.map((row) => row[key] as number | null),
              ),
            ),
          ])}
        </tbody>
      </table>
    </DialogFrame>
  );
}
