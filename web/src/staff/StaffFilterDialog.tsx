import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { DialogFrame } from '../shared';
import { foldForMatch } from '../shared/text';
import { STAFF_FILTER_ATTRS } from './staffChips';
import { licenseName, preferredJobName, staffAttrName, staffRoleName } from './staffModel';
import { COACHING_LICENSES, STAFF_ROLE_KEY_ATTRS, STAFF_ROLES, type StaffRoleId } from './staffTables';
import type { StaffFilterFields } from './types';

/** How the "Within reach" choice of the Standing section stands for this career. */
export type StaffReachOffer =
  | { kind: 'fm26'; clubRep: number }
  | { kind: 'fm27Unavailable' }
  | { kind: 'fm27OtherLens' }
  | { kind: 'none' };

export interface StaffNation {
  id: number;
  name: string;
}

/** The preferred-job ordinals some role answers to, that have a label. */
const PREFERRED_JOB_CHOICES = [1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14];

function numberOrNull(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? Math.trunc(value) : null;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

export interface StaffFilterDialogProps {
  filter: StaffFilterFields;
  /** What the live count adds to the working copy: the text and the shortlist. */
  countExtras: Record<string, unknown>;
  total: number | null;
  reach: StaffReachOffer;
  nations: StaffNation[];
  onApply: (filter: StaffFilterFields) => void;
  onClose: () => void;
}

/** The filter dialog: edits a working copy, counts it live and applies it as a whole. */
export function StaffFilterDialog({
  filter,
  countExtras,
  total,
  reach,
  nations,
  onApply,
  onClose,
}: StaffFilterDialogProps) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState<StaffFilterFields>(filter);
  const [changed, setChanged] = useState(false);
  const [liveCount, setLiveCount] = useState<number | null>(null);
  const [prefillRole, setPrefillRole] = useState<StaffRoleId>('attacking_tactical');
  const [prefillValue, setPrefillValue] = useState(14);
  const [nationText, setNationText] = useState('');
  const counter = useRef(0);
  const f = draft as Record<string, unknown>;

  const update = (fields: Record<string, unknown>) => {
    setDraft((d) => ({ ...d, ...fields }));
    setChanged(true);
  };

  useEffect(() => {
    if (!changed) return;
    counter.current += 1;
    const ticket = counter.current;
    invoke<number>('db_count_staff', { filter: { ...draft, ...countExtras, offset: 0, limit: 0 } }).then(
      (n) => ticket === counter.current && setLiveCount(n),
      () => {},
    );
  }, [draft, changed, countExtras]);

  const setAttr = (key: string, text: string) => {
    const value = numberOrNull(text);
    const rest = draft.attr_minimums.filter(([k]) => k !== key);
    update({ attr_minimums: value === null || value <= 0 ? rest : [...rest, [key, clamp(value, 1, 20)]] });
  };

  const nationMatches = useMemo(() => {
    const typed = foldForMatch(nationText.trim());
    if (typed === '') return [];
    return nations.filter((n) => n.id !== f.nation_id && foldForMatch(n.name).includes(typed)).slice(0, 8);
  }, [nationText, nations, f.nation_id]);
  const chosenNation = nations.find((n) => n.id === f.nation_id);

  const roleSettings = [f.role, f.fit_min, f.hireable_only, f.hide_managers, f.preferred_job_ordinal].filter(
    (v) => v !== null && v !== undefined && v !== false,
  ).length;
  const standingSettings = [
    f.reach_managed_club_rep,
    f.coaching_license_min,
    f.league_reputation_min,
    f.nation_id,
  ].filter((v) => v !== null && v !== undefined).length;
  const shown = liveCount ?? total;
  const minimums = new Map(draft.attr_minimums);

  return (
    <DialogFrame title={t('staff.filters.title')} className="staff-filters" closeButton onClose={onClose}>
      <section>
        <h3>
          {t('staff.filters.roleFit')} {roleSettings > 0 && <span className="count">{roleSettings}</span>}
        </h3>
        <label title={t('staff.filters.rankByRoleHint')}>
          {t('staff.filters.rankByRole')}
          <select
            value={(f.role as string | null) ?? ''}
            onChange={(e) => update({ role: e.target.value === '' ? null : e.target.value })}
          >
            <option value="">{t('staff.filters.noRole')}</option>
            {STAFF_ROLES.map((role) => (
              <option key={role.id} value={role.id}>
                {staffRoleName(role.id)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t('staff.filters.minFit')}
          <input
            type="number"
            min={0}
            max={100}
            placeholder={t('staff.filters.minFitHint')}
            value={(f.fit_min as number | null) ?? ''}
            onChange={(e) => update({ fit_min: numberOrNull(e.target.value) })}
          />
        </label>
        <label title={t('staff.filters.hideUnavailableHint')}>
          <input
            type="checkbox"
            checked={f.hireable_only === true}
            onChange={(e) => update({ hireable_only: e.target.checked ? true : null })}
          />
          {t('staff.chip.hireable')}
        </label>
        <label title={t('staff.filters.hideManagersHint')}>
          <input
            type="checkbox"
            checked={f.hide_managers === true}
            onChange={(e) => update({ hide_managers: e.target.checked ? true : null })}
          />
          {t('staff.chip.managers')}
        </label>
        <label title={t('staff.filters.prefersHint')}>
          {t('staff.filters.prefers')}
          <select
            value={(f.preferred_job_ordinal as number | null) ?? ''}
            onChange={(e) => {
              const ordinal = numberOrNull(e.target.value);
              update(
                ordinal === null
                  ? { preferred_job_ordinal: null, preferred_job_min: null }
                  : {
                      preferred_job_ordinal: ordinal,
                      preferred_job_min: (f.preferred_job_min as number | null) ?? 10,
                    },
              );
            }}
          >
            <option value="">{t('staff.filters.anyJob')}</option>
            {PREFERRED_JOB_CHOICES.map((ordinal) => (
              <option key={ordinal} value={ordinal}>
                {preferredJobName(ordinal)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t('staff.filters.atLeast')}
          <input
            type="number"
            min={0}
            max={20}
            value={(f.preferred_job_min as number | null) ?? ''}
            onChange={(e) => {
              const value = numberOrNull(e.target.value);
              update(
                value === null
                  ? { preferred_job_ordinal: null, preferred_job_min: null }
                  : { preferred_job_min: clamp(value, 0, 20) },
              );
            }}
          />
        </label>
      </section>
      <section>
        <h3>
          {t('staff.filters.attributes')}{' '}
          {draft.attr_minimums.length > 0 && <span className="count">{draft.attr_minimums.length}</span>}
        </h3>
        <label title={t('staff.filters.prefillHint')}>
          {t('staff.filters.prefill')}
          <select value={prefillRole} onChange={(e) => setPrefillRole(e.target.value as StaffRoleId)}>
            {STAFF_ROLES.map((role) => (
              <option key={role.id} value={role.id}>
                {staffRoleName(role.id)}
              </option>
            ))}
          </select>
          <input
            type="number"
            min={1}
            max={20}
            value={prefillValue}
            onChange={(e) => setPrefillValue(clamp(numberOrNull(e.target.value) ?? 14, 1, 20))}
          />
          <button
            type="button"
            onClick={() =>
              update({ attr_minimums: STAFF_ROLE_KEY_ATTRS[prefillRole].map((key) => [key, prefillValue]) })
            }
          >
            {t('staff.filters.fill')}
          </button>
        </label>
        <p>{t('staff.filters.anyAttr')}</p>
        <div className="staff-attr-fields">
          {STAFF_FILTER_ATTRS.map(([key]) => (
            <label key={key}>
              {staffAttrName(key)}
              <input
                type="number"
                min={0}
                max={20}
                value={minimums.get(key) ?? ''}
                onChange={(e) => setAttr(key, e.target.value)}
              />
            </label>
          ))}
        </div>
      </section>
      <section>
        <h3>
          {t('staff.filters.standing')}{' '}
          {standingSettings > 0 && <span className="count">{standingSettings}</span>}
        </h3>
        {reach.kind === 'fm26' && (
          <label title={t('staff.filters.reachHint')}>
            <input
              type="checkbox"
              checked={f.reach_managed_club_rep !== null && f.reach_managed_club_rep !== undefined}
              onChange={(e) => update({ reach_managed_club_rep: e.target.checked ? reach.clubRep : null })}
            />
            {t('staff.chip.reach')}
          </label>
        )}
        {(reach.kind === 'fm27Unavailable' || reach.kind === 'fm27OtherLens') && (
          <label>
            <input type="checkbox" disabled checked={false} readOnly />
            {t('staff.chip.reach')}{' '}
            <span className="hint">
              {reach.kind === 'fm27OtherLens'
                ? t('staff.filters.reachFullOnly')
                : t('staff.filters.reachUnavailable')}
            </span>
          </label>
        )}
        <label>
          {t('staff.filters.minLicense')}
          <select
            value={(f.coaching_license_min as number | null) ?? ''}
            onChange={(e) => update({ coaching_license_min: numberOrNull(e.target.value) })}
          >
            <option value="">{t('common.any')}</option>
            {Object.keys(COACHING_LICENSES).map((rank) => (
              <option key={rank} value={rank}>
                {licenseName(Number(rank))}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t('staff.filters.minLeagueRep')}
          <input
            type="number"
            min={0}
            value={(f.league_reputation_min as number | null) ?? ''}
            onChange={(e) => update({ league_reputation_min: numberOrNull(e.target.value) })}
          />
        </label>
        <label title={t('staff.filters.nationalityHint')}>
          {t('staff.filters.nationality')}
          {chosenNation !== undefined && (
            <button type="button" onClick={() => update({ nation_id: null })}>
              {chosenNation.name} ×
            </button>
          )}
          <input value={nationText} onChange={(e) => setNationText(e.target.value)} />
        </label>
        {nationMatches.map((n) => (
          <button
            type="button"
            key={n.id}
            onClick={() => {
              update({ nation_id: n.id });
              setNationText('');
            }}
          >
            {n.name}
          </button>
        ))}
      </section>
      <footer>
        <button type="button" onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" className="primary" onClick={() => onApply(draft)}>
          {shown === null ? t('staff.filters.apply') : t('staff.filters.show', { n: shown })}
        </button>
      </footer>
    </DialogFrame>
  );
}
