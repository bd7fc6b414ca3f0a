import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { errorText, invoke } from '../ipc';
import { formatWage } from '../money/money';
import { useFlag } from '../prefs/flags';
import { DialogFrame } from '../shared';
import {
  attrBand,
  bestStaffRole,
  licenseName,
  preferredJobName,
  staffAttrName,
  staffEmployer,
  staffGroupName,
  staffJobLabel,
  staffRoleFits,
  staffRoleName,
} from './staffModel';
import { STAFF_ROLE_PREFERRED_JOB, STAFF_ATTR_GROUPS, PREFERRED_JOB_LABELS } from './staffTables';
import { staffRoleWeights } from './staffRoleFit';
import type { StaffRow } from './types';

interface StaffAppointment {
  chain: string;
  job_byte: number | null;
  employer_kind: string | null;
  employer_name: string | null;
}

export interface StaffProfile extends StaffRow {
  contract: {
    club_id: number | null;
    club_name: string | null;
    wage: number | null;
    expiry_packed: number | null;
  };
  appointments: StaffAppointment[];
}

type DrawerState =
  { kind: 'loading' } | { kind: 'missing' } | { kind: 'failed' } | { kind: 'loaded'; profile: StaffProfile };

/** One member of staff, read afresh from the save: a side drawer in the newer layout, else a centred dialog. */
export function StaffDrawer({ uid, onClose }: { uid: number; onClose: () => void }) {
  const { t } = useTranslation();
  const sideDrawer = useFlag('ui.next.tessary');
  const [state, setState] = useState<DrawerState>({ kind: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  useEffect(() => {
    let live = true;
    setState({ kind: 'loading' });
    invoke<StaffProfile | null>('db_staff_tessary', { uid }).then(
      (profile) => live && setState(profile ? { kind: 'loaded', profile } : { kind: 'missing' }),
      (reason: unknown) => {
        if (!live) return;
        console.error('[staff-profile]', errorText(reason));
        setState({ kind: 'failed' });
      },
    );
    return () => {
      live = false;
    };
  }, [uid, attempt]);

  const title = state.kind === 'loaded' ? (state.profile.name ?? `#${uid}`) : t('staff.drawer.title');
  return (
    <DialogFrame
      title={title}
      className={sideDrawer ? 'staff-drawer side-drawer' : 'staff-drawer'}
      closeButton
      onClose={onClose}
    >
      {state.kind === 'loading' && <p>{t('common.loading')}</p>}
      {state.kind === 'missing' && (
        <div role="status">
          <strong>{t('staff.drawer.notFound')}</strong>
          <p>{t('staff.drawer.notFoundHint')}</p>
        </div>
      )}
      {state.kind === 'failed' && (
        <div role="alert">
          <strong>{t('staff.drawer.failed')}</strong>
          <p>{t('staff.drawer.failedHint')}</p>
          <button type="button" onClick={retry}>
            {t('staff.drawer.retry')}
          </button>
        </div>
      )}
      {state.kind === 'loaded' && <StaffProfileBody profile={state.profile} />}
    </DialogFrame>
  );
}

function StaffProfileBody({ profile }: { profile: StaffProfile }) {
  const { t } = useTranslation();
  const [highlight, setHighlight] = useState<string | null>(null);
  const best = bestStaffRole(profile);
  const job = staffJobLabel(profile.job, profile.gender);
  const weights = highlight === null ? undefined : staffRoleWeights(highlight);
  const highlighted = new Set(Object.keys(weights ?? {}));
  const nationJob = profile.appointments.find((a) => a.employer_kind === 'nation');
  const preferred = Object.keys(PREFERRED_JOB_LABELS)
    .map((ordinal) => ({
      label: preferredJobName(Number(ordinal)) ?? ordinal,
      rating: profile.preferred_jobs[Number(ordinal)] ?? 0,
    }))
    .filter((p) => p.rating > 1)
    .sort((a, b) => b.rating - a.rating);
  const expiry = formatGameDate(profile.contract.expiry_packed ?? profile.expiry_packed);
  const license = licenseName(profile.coaching_license);
  return (
    <div className="staff-profile">
      <p className="staff-profile-head">
        {job !== null && <span>{job}</span>}
        {!profile.hireable && (
          <span className="pill una" title={t('staff.una.title')}>
            {t('staff.una.label')}
          </span>
        )}
      </p>
      <dl className="staff-facts">
        <dt>{t('staff.col.age')}</dt>
        <dd>{profile.age}</dd>
        <dt>{t('staff.drawer.nationality')}</dt>
        <dd>{profile.nation_name ?? '—'}</dd>
        <dt>{t('staff.col.club')}</dt>
        <dd>{staffEmployer(profile) ?? t('staff.freeAgent')}</dd>
        {(profile.wage ?? 0) > 0 && (
          <>
            <dt>{t('staff.col.wage')}</dt>
            <dd>{formatWage(profile.wage)}</dd>
          </>
        )}
        {expiry !== null && (
          <>
            <dt>{t('staff.drawer.expires')}</dt>
            <dd>{expiry}</dd>
          </>
        )}
        {license !== null && (
          <>
            <dt>{t('staff.col.license')}</dt>
            <dd>{license}</dd>
          </>
        )}
        {nationJob !== undefined && (
          <>
            <dt>{staffJobLabel(nationJob.job_byte, profile.gender) ?? '—'}</dt>
            <dd>{nationJob.employer_name ?? '—'}</dd>
          </>
        )}
        {best !== null && best.fit > 0 && (
          <>
            <dt>{t('staff.col.bestRole')}</dt>
            <dd>
              {best.label} {best.fit}%
            </dd>
          </>
        )}
        <dt>{t('staff.col.rep')}</dt>
        <dd>{profile.reputation ?? '—'}</dd>
      </dl>
      <section className="staff-attrs">
        <h3>
          {t('staff.drawer.attributes')}
          {highlight !== null && (
            <span> {t('staff.drawer.highlighting', { role: staffRoleName(highlight) })}</span>
          )}
        </h3>
        {STAFF_ATTR_GROUPS.map((group) => (
          <div key={group.group} className="staff-attr-group">
            <h4>{staffGroupName(group.group)}</h4>
            {group.attrs.map(([key]) => {
              const value = profile[key] as number | null | undefined;
              return (
                <div key={key} className={`staff-attr${highlighted.has(key) ? ' highlighted' : ''}`}>
                  <span>{staffAttrName(key)}</span>
                  <span className={`band-${attrBand(value)}`}>{value ?? '—'}</span>
                </div>
              );
            })}
          </div>
        ))}
      </section>
      <section>
        <h3>{t('staff.drawer.preferredJobs')}</h3>
        {preferred.map((p) => (
          <div key={p.label} className="staff-preferred">
            <span>{p.label}</span>
            <span>{p.rating}</span>
          </div>
        ))}
      </section>
      <section>
        <h3>{t('staff.drawer.roleFits')}</h3>
        {staffRoleFits(profile).map((role) => {
          const ordinal = STAFF_ROLE_PREFERRED_JOB[role.id];
          const rating = ordinal === undefined ? undefined : profile.preferred_jobs[ordinal];
          return (
            <button
              type="button"
              key={role.id}
              className={`staff-role-fit${highlight === role.id ? ' selected' : ''}`}
              onClick={() => setHighlight(highlight === role.id ? null : role.id)}
            >
              <span>{role.label}</span>
              <span>{role.fit}%</span>
              <span className="bar" style={{ width: `${role.fit}%` }} />
              {rating !== undefined && <span>{t('staff.prefers', { n: rating })}</span>}
              {rating !== undefined && rating < 10 && (
                <span className="harder">{t('staff.harderToSign')}</span>
              )}
            </button>
          );
        })}
      </section>
    </div>
  );
}
