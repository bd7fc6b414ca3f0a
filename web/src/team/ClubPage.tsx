import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { abilityColour, bandColour, formatMoney } from '../money';
import { DevelopmentTab } from '../profile';
import { YouthIntakePanel } from '../profile/YouthIntakePanel';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { isFlagOn } from '../prefs';
import { maskUnscoutedRows } from '../scout';
import { appStore, useAppStore, type Lens } from '../store';
import { ClubCrestMark } from './ClubCard';
import { ClubProfilePanel } from './ClubProfilePanel';
import { ClubStaffTab } from './ClubStaffTab';
import { ClubExportDialog, type ExportRequest } from './ClubExport';
import {
  averageRatingBand,
  isOnLoanGroup,
  meanAge,
  meanCa,
  meanRating,
  mergeYouthScope,
  profilePanelShown,
  squadValue,
  squadsCache,
  squadsCacheKey,
  toggleYouthScope,
  youthScopeChoices,
  youthScopeShown,
  type ClubSquads,
} from './clubPage';
import { sideDataFrom } from '../planning';
import { AdvicePlace, FormationPlace, type PlanningHostProps } from './planningPlaces';
import { PlanningTools } from './PlanningPanels';
import { SquadTable } from './SquadTable';
import { TransferPlanBoard } from './TransferPlanBoard';
import { formatDecimal } from '../i18n/format';

export type ClubTab = 'squad' | 'plan' | 'development' | 'staff';

export interface ClubPageProps {
  lens: Lens;
  club: { id: number; name?: string | null };
  onFindAnother: () => void;
}

function useClubSquads(clubId: number) {
  const saveId = useAppStore((s) => s.readStatus?.save_id ?? null);
  const lastReadAt = useAppStore((s) => s.readStatus?.last_read_at ?? null);
  const recPassEpoch = useAppStore((s) => s.recPassEpoch);
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const key = squadsCacheKey({ saveId, lastReadAt, recPassEpoch, clubId, managedClubId });
  const [, setTick] = useState(0);
  const entry = squadsCache.get(key);
  useEffect(() => {
    if (squadsCache.has(key)) return;
    let live = true;
    invoke<ClubSquads>('db_query_club_squads', { seniorClubId: clubId }).then(
      (squads) => {
        if (!squadsCache.has(key) && squads && Array.isArray(squads.groups))
          squadsCache.set(key, { squads, side: new Map() });
        if (live) setTick((n) => n + 1);
      },
      () => {
        // The page stays on "Loading squad…".
      },
    );
    return () => {
      live = false;
    };
  }, [key, clubId]);
  return { key, entry: entry ?? null, refresh: () => setTick((n) => n + 1) };
}

/** The side data of a list of players, asked once per list; a failure leaves it empty. */
function useSideData(
  uids: readonly number[],
  cached: PlayerAttrs[] | undefined,
  store: (answer: PlayerAttrs[]) => void,
) {
  const [answer, setAnswer] = useState<PlayerAttrs[] | null>(cached ?? null);
  const wanted = uids.join(',');
  useEffect(() => {
    if (cached) {
      setAnswer(cached);
      return;
    }
    if (uids.length === 0) {
      setAnswer([]);
      return;
    }
    let live = true;
    setAnswer(null);
    invoke<PlayerAttrs[]>('db_query_player_attrs', { uids: [...uids] }).then(
      (result) => {
        const list = Array.isArray(result) ? result : [];
        store(list);
        if (live) setAnswer(list);
      },
      () => live && setAnswer([]),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wanted, cached]);
  return answer;
}

/** The club page: a club's squads group by group, its profile, and on the user's own club the planning tools. */
export function ClubPage({ lens, club, onFindAnother }: ClubPageProps) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const managedClubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const managedClubName = useAppStore((s) => s.scope?.managed_club_name ?? null);
  const saveId = useAppStore((s) => s.readStatus?.save_id ?? null);
  const reach = useAppStore((s) => s.managedReach);
  const sex = useAppStore((s) => s.ctxSex);
  const abilityShown = lens === 'full' && !hideAbility;
  const managed = managedClubId !== null && managedClubId === club.id;
  const nextLayout = isFlagOn('ui.next.club');

  const { key, entry, refresh } = useClubSquads(club.id);
  const [groupIndex, setGroupIndex] = useState(0);
  const [tab, setTab] = useState<ClubTab>('squad');
  const [scope, setScope] = useState<Set<number>>(() => new Set([0]));
  const [exporting, setExporting] = useState<ExportRequest | null>(null);
  useEffect(() => {
    setGroupIndex(0);
    setScope(new Set([0]));
    setTab('squad');
  }, [club.id]);

  const groups = entry?.squads.groups ?? [];
  const group = groups[groupIndex] ?? null;
  const onLoan = group !== null && isOnLoanGroup(group);
  const scopeShown = youthScopeShown(groups, managed, groupIndex);
  const scopePlayers = useMemo(
    () => (group === null ? [] : scopeShown ? mergeYouthScope(groups, scope) : group.players),
    [group, groups, scope, scopeShown],
  );
  const shown = useMemo(() => [...maskUnscoutedRows(scopePlayers, lens)], [scopePlayers, lens]);

  const groupUids = useMemo(() => group?.players.map((p) => p.uid) ?? [], [group]);
  const groupSide = useSideData(groupUids, entry?.side.get(groupIndex), (answer) => {
    entry?.side.set(groupIndex, answer);
    refresh();
  });
  const extraUids = useMemo(() => {
    const own = new Set(groupUids);
    return scopePlayers.map((p) => p.uid).filter((uid) => !own.has(uid));
  }, [scopePlayers, groupUids]);
  const extraSide = useSideData(extraUids, undefined, () => undefined);
  const sideAnswer = useMemo(() => [...(groupSide ?? []), ...(extraSide ?? [])], [groupSide, extraSide]);
  const side = useMemo(() => sideDataFrom(sideAnswer), [sideAnswer]);

  // The uids a stored eleven may hold: on group 0 of the managed club with other sides, every player of them.
  const allowedXi = useMemo(() => {
    const sides = groups.filter((g, i) => i !== 0 && !isOnLoanGroup(g) && g.players.length > 0);
    const uids =
      managed && groupIndex === 0 && sides.length > 0
        ? [...(groups[0]?.players ?? []), ...sides.flatMap((g) => g.players)].map((p) => p.uid)
        : (group?.players ?? []).map((p) => p.uid);
    return new Set(uids);
  }, [groups, group, groupIndex, managed]);

  const tabShown = (which: ClubTab) =>
    which === 'squad' || which === 'staff' || (managed && (which === 'development' || groupIndex === 0));
  const shownTab: ClubTab = tabShown(tab) ? tab : 'squad';
  const openPlayer = (uid: number) => appStore.getState().navigate({ uid });
  const clubName = club.name ?? (managed ? managedClubName : null);
  const title = clubName ?? t('club.page.untitled', { id: club.id });

  const hostProps: PlanningHostProps = {
    saveId,
    clubId: club.id,
    lens,
    editable: managed,
    squad: shown,
    sideAnswer,
    side,
    allowedXi,
    reach: managed ? reach : null,
    sex,
  };

  const value = squadValue(shown);
  const avgCa = meanCa(shown);
  const rating = meanRating(shown);
  const nonLoanGroups = groups.filter((g) => !isOnLoanGroup(g));
  const header = (
    <header className={`club-head${nextLayout ? ' next' : ''}`}>
      <ClubCrestMark id={club.id} name={clubName ?? String(club.id)} size={nextLayout ? 48 : 36} />
      <div className="club-head-text">
        <h1>{title}</h1>
        {managed && <span className="club-yours">{t('club.page.yourClub')}</span>}
        <p className="sub">
          {t('club.page.subtitle', {
            n: shown.length,
            age: meanAge(shown) === 0 ? '—' : meanAge(shown),
          })}
        </p>
      </div>
      <dl className="club-head-figures">
        <div>
          <dt>{t('club.page.squadValue')}</dt>
          <dd>{value === null ? '—' : formatMoney(value)}</dd>
        </div>
        {abilityShown ? (
          <div>
            <dt>{t('club.page.avgCa')}</dt>
            <dd style={avgCa === 0 ? undefined : { color: abilityColour(avgCa) }}>
              {avgCa === 0 ? '—' : avgCa}
            </dd>
          </div>
        ) : (
          <div>
            <dt>{t('club.page.avgRating')}</dt>
            <dd style={rating === null ? undefined : { color: bandColour(averageRatingBand(rating)) }}>
              {rating === null ? '—' : formatDecimal(rating, 2)}
            </dd>
          </div>
        )}
      </dl>
      <div className="club-head-actions">
        <button type="button" className="btn-ghost" onClick={onFindAnother}>
          {t('team.find.another')}
        </button>
        {group !== null && group.players.length > 0 && (
          <>
            <button type="button" className="btn-ghost" onClick={() => scrollTo('club-squad-list')}>
              {t('club.page.squadList')}
            </button>
            {!onLoan && (
              <button type="button" className="btn-ghost" onClick={() => scrollTo('club-formation')}>
                {t('club.page.workbench')}
              </button>
            )}
            {managed && !onLoan && (
              <button type="button" className="btn-ghost" onClick={() => scrollTo('club-planning')}>
                {t('club.page.planning')}
              </button>
            )}
            {managed && (
              <button
                type="button"
                className="btn"
                title={t('club.export.oneTip')}
                onClick={() => setExporting({ kind: 'one', groupIndex })}
              >
                {t('club.export.one')}
              </button>
            )}
            {managed && nonLoanGroups.length > 1 && (
              <button
                type="button"
                className="btn-ghost"
                title={t('club.export.allTip')}
                onClick={() => setExporting({ kind: 'all', groupIndex })}
              >
                {t('club.export.all')}
              </button>
            )}
          </>
        )}
      </div>
    </header>
  );

  if (entry === null)
    return (
      <div className="club-page">
        {header}
        <p className="club-empty">{t('club.page.loading')}</p>
      </div>
    );

  const profile = entry.squads.profile;
  const profilePanel = profilePanelShown(profile) ? <ClubProfilePanel profile={profile} /> : null;
  const hasPlayers = group !== null && group.players.length > 0;

  return (
    <div className={`club-page${managed ? ' managed' : ''}`} data-cache-key={key}>
      {header}
      {!nextLayout && profilePanel}
      <nav className="club-groups" aria-label={t('club.page.groups')}>
        {groups.map((g, index) => (
          <button
            key={`${g.club_id}:${index}`}
            type="button"
            className={index === groupIndex ? 'on' : ''}
            aria-pressed={index === groupIndex}
            onClick={() => setGroupIndex(index)}
          >
            {isOnLoanGroup(g) ? t('club.page.onLoan') : g.club_name} <small>{g.players.length}</small>
          </button>
        ))}
      </nav>
      {scopeShown && (
        <div className="club-youth-scope" role="group" aria-label={t('club.page.youthScope')}>
          {[0, ...youthScopeChoices(groups)].map((index) => (
            <label
              key={index}
              title={t('club.page.youthScopeTip', { squad: groups[index]?.club_name ?? '' })}
              className={scope.has(index) ? 'on' : ''}
            >
              <input
                type="checkbox"
                checked={scope.has(index)}
                onChange={() => setScope((current) => toggleYouthScope(current, index))}
              />{' '}
              {index === 0
                ? t('club.page.senior')
                : t('club.page.addSquad', { squad: groups[index]?.club_name ?? '' })}
            </label>
          ))}
        </div>
      )}
      {!hasPlayers ? (
        <p className="club-empty">{t('club.page.noPlayers')}</p>
      ) : (
        <>
          <nav className="club-tabs" role="tablist">
            {(['squad', 'plan', 'development', 'staff'] as const).filter(tabShown).map((which) => (
              <button
                key={which}
                type="button"
                role="tab"
                aria-selected={shownTab === which}
                className={shownTab === which ? 'on' : ''}
                onClick={() => setTab(which)}
              >
                {t(`club.tab.${which}`)}
              </button>
            ))}
          </nav>
          {shownTab === 'squad' && (
            <div className={`club-squad-tab${nextLayout && !managed ? ' side-by-side' : ''}`}>
              <SquadTable
                players={shown}
                lens={lens}
                abilityShown={abilityShown}
                sideAnswer={sideAnswer}
                loanedOut={onLoan}
                onOpenPlayer={openPlayer}
              />
              {!onLoan && (
                <div id="club-formation" className="club-place">
                  <FormationPlace {...hostProps} />
                </div>
              )}
              {managed && !onLoan && (
                <div id="club-planning">
                  <div className="club-place">
                    <AdvicePlace {...hostProps} />
                  </div>
                  <PlanningTools host={hostProps} groupIndex={groupIndex} onOpenPlayer={openPlayer} />
                  {groupIndex === 0 && <YouthIntakePanel />}
                </div>
              )}
              {nextLayout && profilePanel}
            </div>
          )}
          {shownTab === 'plan' && (
            <TransferPlanBoard host={{ ...hostProps, squad: group.players }} onOpenPlayer={openPlayer} />
          )}
          {shownTab === 'development' && (
            <DevelopmentTab
              group={
                onLoan
                  ? { clubId: group.club_id, uids: new Set(group.players.map((p) => p.uid)) }
                  : { clubId: group.club_id }
              }
            />
          )}
          {shownTab === 'staff' && <ClubStaffTab clubId={club.id} />}
        </>
      )}
      {exporting && entry && (
        <ClubExportDialog
          request={exporting}
          squads={entry.squads}
          clubName={clubName}
          lens={lens}
          host={hostProps}
          onClose={() => setExporting(null)}
        />
      )}
    </div>
  );
}

function scrollTo(id: string): void {
  document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

export type { PlayerListRow };
