import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { DEFAULT_STAFF_FILTER } from '../shared/filters';
import { useAppStore } from '../store';
import { StaffDrawer } from '../staff/StaffDrawer';
import { StaffTable, nextStaffSorts, sortedStaffRows, type StaffSort } from '../staff/StaffTable';
import {
  JOB_ROLE,
  candidateFilter,
  reachVerdict,
  shownCandidates,
  type ReachContext,
  type ReachVerdict,
  type UpgradeSettings,
} from '../staff/backroom';
import { STAFF_FILTER_ATTRS } from '../staff/staffChips';
import { staffAttrName, staffEmployer, staffJobLabel, staffRoleName } from '../staff/staffModel';
import { staffFitForRole } from '../staff/staffRoleFit';
import { STAFF_ROLES, STAFF_ROLE_PREFERRED_JOB } from '../staff/staffTables';
import type { StaffRow } from '../staff/types';

const TAB_COLUMNS = ['job', 'age', 'nat', 'rep'] as const;
/** Both lists start in the order they are asked in: reputation, highest first. */
const TAB_FIRST_SORT: StaffSort[] = [{ col: 'rep', dir: 'desc' }];

/** One of the tab's lists, sorted on the page by its headers. */
function SortedStaffList({ rows, onOpen }: { rows: readonly StaffRow[]; onOpen: (uid: number) => void }) {
  const [sorts, setSorts] = useState<StaffSort[]>(TAB_FIRST_SORT);
  const shown = useMemo(() => sortedStaffRows(rows, sorts), [rows, sorts]);
  return (
    <StaffTable
      rows={shown}
      columns={TAB_COLUMNS}
      role={null}
      sorts={sorts}
      onSort={(col, _serverKey, add) => setSorts((current) => nextStaffSorts(current, col, add))}
      onOpen={onOpen}
      showCompare={false}
    />
  );
}

/** The club's best fit per role among its signable staff, weakest first; a role with nobody counts -1. */
export function bestFits(
  staff: readonly StaffRow[],
): { id: string; label: string; best: number | null; who: StaffRow | null }[] {
  return STAFF_ROLES.map((role) => {
    let best: number | null = null;
    let who: StaffRow | null = null;
    for (const row of staff) {
      const fit = staffFitForRole(role.id, row) ?? 0;
      if (best === null || fit > best) {
        best = fit;
        who = row;
      }
    }
    return { id: role.id, label: staffRoleName(role.id), best, who };
  }).sort((a, b) => (a.best ?? -1) - (b.best ?? -1));
}

const VERDICT_TEXT: Record<ReachVerdict, { label: string; title: string; band: string }> = {
  likely: { label: 'team.staff.reachable', title: 'team.staff.reachableTitle', band: 'good' },
  stretch: { label: 'team.staff.stretch', title: 'team.staff.stretchTitle', band: 'average' },
  unlikely: { label: 'team.staff.outOfReach', title: 'team.staff.outOfReachTitle', band: 'low' },
};

/** A club's staff, split into the people it can sign and its appointed board and medical staff. */
export function ClubStaffTab({ clubId }: { clubId: number }) {
  const { t } = useTranslation();
  const lastRead = useAppStore((s) => s.readStatus?.last_read_at ?? null);
  const [state, setState] = useState<{ rows: StaffRow[] | null; failed: boolean }>({
    rows: null,
    failed: false,
  });
  const [drawerUid, setDrawerUid] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    setState({ rows: null, failed: false });
    invoke<StaffRow[]>('db_query_staff', {
      filter: {
        ...DEFAULT_STAFF_FILTER,
        attr_minimums: [],
        club_id: clubId,
        sort_by: 'reputation',
        sort_dir: 'desc',
      },
    }).then(
      (rows) => live && setState({ rows: Array.isArray(rows) ? rows : [], failed: false }),
      () => live && setState({ rows: [], failed: true }),
    );
    return () => {
      live = false;
    };
  }, [clubId, lastRead]);

  const backroom = state.rows?.filter((r) => r.hireable) ?? [];
  const board = state.rows?.filter((r) => !r.hireable) ?? [];
  const list = (rows: StaffRow[]) =>
    state.rows === null ? (
      <p>{t('common.loading')}</p>
    ) : state.failed ? (
      <p role="alert">{t('team.staff.failed')}</p>
    ) : rows.length === 0 ? (
      <p>{t('staff.empty.noMatch')}</p>
    ) : (
      <SortedStaffList rows={rows} onOpen={setDrawerUid} />
    );

  return (
    <div className="club-staff-tab">
      <section>
        <h2>{t('team.staff.backroom')}</h2>
        {list(backroom)}
      </section>
      {state.rows !== null && !state.failed && backroom.length > 0 && (
        <UpgradePanel clubId={clubId} staff={backroom} onOpen={setDrawerUid} />
      )}
      <section>
        <h2>{t('team.staff.board')}</h2>
        <p className="note">{t('team.staff.boardNote')}</p>
        {list(board)}
      </section>
      {drawerUid !== null && <StaffDrawer uid={drawerUid} onClose={() => setDrawerUid(null)} />}
    </div>
  );
}

function UpgradePanel({
  clubId,
  staff,
  onOpen,
}: {
  clubId: number;
  staff: StaffRow[];
  onOpen: (uid: number) => void;
}) {
  const { t } = useTranslation();
  const reach = useAppStore((s) => s.managedReach);
  const lastRead = useAppStore((s) => s.readStatus?.last_read_at ?? null);
  const context: ReachContext = {
    clubRep: reach?.clubRep ?? null,
    leagueRep: reach?.leagueRep ?? null,
    leagueTier: reach?.leagueTier ?? null,
    leagueNationId: reach?.leagueNationId ?? null,
  };
  const clubRep = context.clubRep !== null && context.clubRep > 0 ? context.clubRep : null;
  const [role, setRole] = useState<string | null>(null);
  const [settings, setSettings] = useState<UpgradeSettings>({
    realistic: true,
    coachesOnly: false,
    prefersRole: false,
    floor: null,
  });
  const [floorKey, setFloorKey] = useState('');
  const [floorValue, setFloorValue] = useState(10);
  const [answer, setAnswer] = useState<{ key: string; rows: StaffRow[] } | null>(null);
  const fits = useMemo(() => bestFits(staff), [staff]);
  const chosen = fits.find((f) => f.id === role) ?? null;
  const coaching = STAFF_ROLES.find((r) => r.id === role)?.coaching ?? false;
  const effective: UpgradeSettings = {
    ...settings,
    floor: floorKey === '' ? null : { key: floorKey, value: floorValue },
  };
  const filter =
    chosen === null ? null : candidateFilter(chosen.id, coaching, chosen.best, effective, clubRep);
  const key = JSON.stringify([filter, lastRead]);

  useEffect(() => {
    if (filter === null) return;
    let live = true;
    invoke<StaffRow[]>('db_query_staff', { filter }).then(
      (rows) => live && setAnswer({ key, rows: Array.isArray(rows) ? rows : [] }),
      () => live && setAnswer({ key, rows: [] }),
    );
    return () => {
      live = false;
    };
    // The key carries the filter and the read.
  }, [key]);

  const realisticApplies = settings.realistic && clubRep !== null;
  const candidates =
    answer !== null && answer.key === key
      ? shownCandidates(answer.rows, clubId, settings.realistic, context)
      : null;

  return (
    <section className="upgrade-panel">
      <h2>{t('team.staff.upgrade')}</h2>
      {clubRep === null ? (
        <p>{t('team.staff.reachNeedsClub')}</p>
      ) : (
        <div role="radiogroup">
          <button
            type="button"
            aria-pressed={settings.realistic}
            title={t('team.staff.realisticHint')}
            onClick={() => setSettings({ ...settings, realistic: true })}
          >
            {t('team.staff.realistic')}
          </button>
          <button
            type="button"
            aria-pressed={!settings.realistic}
            title={t('team.staff.everyoneHint')}
            onClick={() => setSettings({ ...settings, realistic: false })}
          >
            {t('team.staff.everyone')}
          </button>
        </div>
      )}
      <p className="hint">{realisticApplies ? t('team.staff.realisticNote') : t('team.staff.rolesNote')}</p>
      <label title={t('team.staff.floorHint')}>
        {t('team.staff.floor')}
        <select value={floorKey} onChange={(e) => setFloorKey(e.target.value)}>
          <option value="">{t('team.staff.noMinimum')}</option>
          {STAFF_FILTER_ATTRS.map(([attr]) => (
            <option key={attr} value={attr}>
              {staffAttrName(attr)}
            </option>
          ))}
        </select>
        <input
          type="number"
          min={1}
          max={20}
          disabled={floorKey === ''}
          value={floorValue}
          onChange={(e) => setFloorValue(Math.min(20, Math.max(1, Number(e.target.value) || 1)))}
        />
      </label>
      <ul className="upgrade-roles">
        {fits.map((fit) => (
          <li key={fit.id}>
            <button
              type="button"
              aria-expanded={role === fit.id}
              onClick={() => setRole(role === fit.id ? null : fit.id)}
            >
              <span>{fit.label}</span>
              <span>
                {t('team.staff.yourBest')} {fit.best === null ? t('team.staff.nobody') : fit.best}
              </span>
            </button>
            {role === fit.id && (
              <div className="upgrade-candidates">
                {coaching && (
                  <div>
                    <button
                      type="button"
                      aria-pressed={!settings.coachesOnly}
                      title={t('team.staff.allStaffHint')}
                      onClick={() => setSettings({ ...settings, coachesOnly: false })}
                    >
                      {t('staff.allStaff')}
                    </button>
                    <button
                      type="button"
                      aria-pressed={settings.coachesOnly}
                      title={t('team.staff.coachesOnlyHint')}
                      onClick={() => setSettings({ ...settings, coachesOnly: true })}
                    >
                      {t('team.staff.coachesOnly')}
                    </button>
                  </div>
                )}
                {STAFF_ROLE_PREFERRED_JOB[fit.id] !== undefined && (
                  <div>
                    <button
                      type="button"
                      aria-pressed={settings.prefersRole}
                      title={t('team.staff.prefersHint')}
                      onClick={() => setSettings({ ...settings, prefersRole: true })}
                    >
                      {t('team.staff.prefers')}
                    </button>
                    <button
                      type="button"
                      aria-pressed={!settings.prefersRole}
                      title={t('team.staff.anyHint')}
                      onClick={() => setSettings({ ...settings, prefersRole: false })}
                    >
                      {t('common.any')}
                    </button>
                  </div>
                )}
                {candidates === null ? (
                  <p>{t('staff.searching')}</p>
                ) : candidates.length === 0 ? (
                  <p>{t('team.staff.nobodyBetter')}</p>
                ) : (
                  candidates.map((c) => (
                    <CandidateLine
                      key={c.uid}
                      row={c}
                      role={fit.id}
                      best={fit.best}
                      context={context}
                      onOpen={onOpen}
                    />
                  ))
                )}
              </div>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}

function CandidateLine(props: {
  row: StaffRow;
  role: string;
  best: number | null;
  context: ReachContext;
  onOpen: (uid: number) => void;
}) {
  const { t } = useTranslation();
  const { row, role, best, context } = props;
  const fit = row.fit ?? staffFitForRole(role, row) ?? 0;
  const jobRole = row.job === null ? undefined : JOB_ROLE[row.job];
  const job = staffJobLabel(row.job, row.gender);
  const ordinal = STAFF_ROLE_PREFERRED_JOB[role];
  const rating = ordinal === undefined ? undefined : row.preferred_jobs[ordinal];
  const verdict = reachVerdict(row, context);
  return (
    <button type="button" className="candidate" onClick={() => props.onOpen(row.uid)}>
      <span className="name">{row.name ?? `#${row.uid}`}</span>
      <span>
        {staffEmployer(row) ?? t('staff.freeAgent')}
        {row.employer_is_parent && <span title={t('staff.parentTitle')}> ({t('staff.parent')})</span>}
      </span>
      {job !== null &&
        (jobRole !== undefined && jobRole !== role ? (
          <span title={t('team.staff.heldJobTitle')}>
            {job} · {staffFitForRole(jobRole, row) ?? 0}
          </span>
        ) : (
          <span>{job}</span>
        ))}
      {rating !== undefined && (
        <span
          className={rating < 10 ? 'harder' : undefined}
          title={rating < 10 ? t('staff.harderToSign') : undefined}
        >
          {t('staff.prefers', { n: rating })}
        </span>
      )}
      {verdict !== null && (
        <span className={`band-${VERDICT_TEXT[verdict].band}`} title={t(VERDICT_TEXT[verdict].title)}>
          {t(VERDICT_TEXT[verdict].label)}
        </span>
      )}
      <span>{fit}</span>
      <span>+{fit - (best ?? 0)}</span>
    </button>
  );
}
