import { useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { ClubSquads } from '../data/clubSquads';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { invokeTimed } from '../ipc';
import { percentColour } from '../money/bands';
import { canonicalPlayer } from '../roles';
import { catalogueRole } from '../roles';
import { appStore, useAppStore, type Lens } from '../store';
import {
  fitInputOf,
  fitRowOrder,
  squadFit,
  type FitFlag,
  type FitPlayer,
  type SlotFitResult,
} from './squadFit';
import type { ImportedTactic } from './tacticData';

// The squad-fit panel of a tactic: the user's own squad placed into its slots, with both roles' fits.

interface Squad {
  players: FitPlayer[];
  notOurs: ReadonlySet<number>;
}

const EMPTY: Squad = { players: [], notOurs: new Set() };

const FLAG_TEXT: Readonly<Record<FitFlag, string>> = {
  'weak-IP': 'tactics.fit.flag.weakIp',
  'thin-IP': 'tactics.fit.flag.thinIp',
  'weak-OOP': 'tactics.fit.flag.weakOop',
  'thin-OOP': 'tactics.fit.flag.thinOop',
};

// Weak fits warn; thin cover is only marked.
const FLAG_CLASS: Readonly<Record<FitFlag, string>> = {
  'weak-IP': 'pill una',
  'thin-IP': 'badge',
  'weak-OOP': 'pill una',
  'thin-OOP': 'badge',
};

/** The rows of the user's squad with an attribute record, as the role model's players. */
async function loadSquad(clubId: number | null, nationId: number | null, sex: 0 | 1 | null): Promise<Squad> {
  let rows: PlayerListRow[];
  if (clubId !== null) {
    const squads = await invokeTimed<ClubSquads>('db_query_club_squads', { seniorClubId: clubId });
    rows = squads?.groups?.[0]?.players ?? [];
  } else {
    const answer = await invokeTimed<PlayerListRow[]>('db_query_national_squad', {
      nationId,
      level: 'Senior',
      sex,
    });
    rows = Array.isArray(answer) ? answer : [];
  }
  if (rows.length === 0) return EMPTY;
  const details = await invokeTimed<PlayerAttrs[]>('db_query_player_attrs', { uids: rows.map((r) => r.uid) });
  const byUid = new Map((Array.isArray(details) ? details : []).map((d) => [d.uid, d]));
  const players: FitPlayer[] = [];
  const notOurs = new Set<number>();
  for (const row of rows) {
    const detail = byUid.get(row.uid);
    if (!detail) continue;
    players.push(canonicalPlayer(row, detail));
    if (row.is_ours === false) notOurs.add(row.uid);
  }
  return { players, notOurs };
}

interface LoadState {
  squad: Squad;
  loading: boolean;
  failed: boolean;
}

export function TacticSquadFit({ tactic, lens }: { tactic: ImportedTactic; lens: Lens }) {
  const { t } = useTranslation();
  const saveId = useAppStore((s) => s.readStatus?.save_id ?? null);
  const clubId = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const nationId = useAppStore((s) => s.scope?.managed_nation_id ?? null);
  const sex = useAppStore((s) => s.ctxSex);
  const [state, setState] = useState<LoadState>({ squad: EMPTY, loading: true, failed: false });
  const managed = clubId !== null || nationId !== null;

  // A change of club, nation or save starts again from loading; the sex alone asks again over what is shown.
  useEffect(() => {
    setState({ squad: EMPTY, loading: managed, failed: false });
  }, [clubId, nationId, saveId, managed]);
  useEffect(() => {
    if (saveId === null || !managed) return;
    let live = true;
    loadSquad(clubId, nationId, sex).then(
      // A failure stays shown until the club, the nation or the save changes.
      (squad) => live && setState((s) => (s.failed ? s : { squad, loading: false, failed: false })),
      () => live && setState({ squad: EMPTY, loading: false, failed: true }),
    );
    return () => {
      live = false;
    };
  }, [clubId, nationId, saveId, sex, managed]);

  const inputs = useMemo(() => tactic.slots.map(fitInputOf), [tactic]);
  const scored = useMemo(() => inputs.filter((input) => input !== null), [inputs]);
  const result = useMemo(
    () => (state.loading || state.failed ? null : squadFit(state.squad.players, scored)),
    [state, scored],
  );

  if (saveId === null) return <p className="note">{t('tactics.fit.noSave')}</p>;
  if (!managed) return <p className="note">{t('tactics.fit.noClub')}</p>;
  if (state.loading || !result) {
    if (state.failed) return <p className="notice">{t('tactics.fit.loadError')}</p>;
    return <p className="note">{t('tactics.fit.loading')}</p>;
  }
  if (clubId === null && state.squad.players.length === 0)
    return <p className="note">{t('tactics.fit.noNationSquad')}</p>;

  // Each scored slot's result, by the slot's index.
  const bySlot = new Map<number, SlotFitResult>();
  let next = 0;
  inputs.forEach((input, index) => {
    if (input !== null) bySlot.set(index, result.perSlot[next++]!);
  });
  const fogged = (r: SlotFitResult) =>
    lens === 'scout' && r.player !== null && state.squad.notOurs.has(r.player.uid);
  const anyFogged = [...bySlot.values()].some(fogged);

  const fitCell = (pct: number, hidden: boolean) =>
    hidden ? (
      <span className="mono" title={t('tactics.fit.foggedTitle')}>
        —
      </span>
    ) : (
      <span className="mono" style={{ color: percentColour(pct) }}>
        {Math.round(pct)}%
      </span>
    );
  const open = (uid: number) => appStore.getState().select(uid);
  const onKey = (uid: number) => (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    open(uid);
  };

  return (
    <div data-testid="squad-fit">
      {scored.length === 0 ? (
        <p className="note">{t('tactics.fit.noRoles')}</p>
      ) : anyFogged ? (
        <p className="note tc-fit-head">{t('tactics.fit.headlineFogged')}</p>
      ) : (
        <p className="tc-fit-head">
          <b>{t('tactics.fit.headlineIp', { pct: Math.round(result.ipScore) })}</b>
          {' · '}
          <b>{t('tactics.fit.headlineOop', { pct: Math.round(result.oopScore) })}</b>
        </p>
      )}
      <table className="tc-grid">
        <thead>
          <tr>
            <th>{t('tactics.fit.col.position')}</th>
            <th>{t('tactics.fit.col.ipRole')}</th>
            <th>{t('tactics.fit.col.oopRole')}</th>
            <th>{t('tactics.fit.col.player')}</th>
            <th>{t('tactics.fit.col.flags')}</th>
          </tr>
        </thead>
        <tbody>
          {fitRowOrder(tactic.slots).map((index) => {
            const slot = tactic.slots[index]!;
            const row = bySlot.get(index);
            if (!row)
              return (
                <tr key={index} data-slot={index}>
                  <td>{slot.slot}</td>
                  <td colSpan={4} className="note">
                    {t('tactics.fit.roleNotRecognized')}
                  </td>
                </tr>
              );
            const hidden = fogged(row);
            const player = row.player;
            const clickable = player
              ? {
                  tabIndex: 0,
                  title: t('tactics.openPlayer'),
                  onClick: () => open(player.uid),
                  onKeyDown: onKey(player.uid),
                }
              : {};
            return (
              <tr key={index} data-slot={index} {...clickable}>
                <td>{row.slot}</td>
                <td>
                  {catalogueRole(row.ipRoleId).name} {fitCell(row.ipPct, hidden)}
                </td>
                <td>
                  {row.oopSlot !== row.slot && (
                    <span className="tc-faint">
                      {row.slot} → {row.oopSlot}
                    </span>
                  )}
                  {catalogueRole(row.oopRoleId).name} {fitCell(row.oopPct, hidden)}
                </td>
                <td>{player ? player.name : <span className="note">{t('tactics.fit.noPlayer')}</span>}</td>
                <td>
                  {hidden || row.flags.length === 0 ? (
                    '—'
                  ) : (
                    <span className="tc-flags">
                      {row.flags.map((flag) => (
                        <span key={flag} className={FLAG_CLASS[flag]}>
                          {t(FLAG_TEXT[flag])}
                        </span>
                      ))}
                    </span>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
