import { useEffect, useState } from 'react';
import { invoke } from '../ipc';
import type { PlayerListRow } from '../data/playerTypes';
import { DEFAULT_STAFF_FILTER } from '../shared/filters';
import type { StaffRow } from '../staff/types';
import { listImportedTactics, type ImportedTactic } from '../tactics';
import type { DivisionMetric } from './squadAnalysis';

// What the Analysis view reads of the back end, asked when it opens and again after every read.

export interface SquadGroup {
  club_id: number;
  club_name: string;
  players: PlayerListRow[];
}

export interface ClubProfile {
  balance: number | null;
  transfer_budget: number | null;
  wage_budget: number | null;
  max_wage: number | null;
  wage_bill: number | null;
  transfer_revenue_pct: number | null;
  corporate_facilities: number | null;
  year_founded: number | null;
  season_ticket_holders: number | null;
  training_facilities: number | null;
  youth_facilities: number | null;
  youth_coaching: number | null;
  youth_recruitment: number | null;
  club_morale: number | null;
  youth_importance: number | null;
  ownership_type: number | null;
  stadium_name: string | null;
  stadium_capacity: number | null;
  reputation: number | null;
}

export interface ClubSquads {
  senior_club_id: number;
  groups: SquadGroup[];
  profile: ClubProfile | null;
}

export type DivisionMetricKey =
  | 'age'
  | 'squad_value'
  | 'wage_total'
  | 'training'
  | 'youth_facilities'
  | 'youth_coaching'
  | 'youth_recruitment'
  | 'corporate'
  | 'staff_count';

export type DivisionComparison = {
  league_id: number | null;
  league_name: string | null;
  clubs: number;
} & { [key in DivisionMetricKey]: DivisionMetric | null };

export interface AnalysisInputs {
  squads: ClubSquads | null;
  squadsFailed: boolean;
  division: DivisionComparison | null;
  staff: StaffRow[] | null;
  tactics: ImportedTactic[];
  loading: boolean;
}

const EMPTY: AnalysisInputs = {
  squads: null,
  squadsFailed: false,
  division: null,
  staff: null,
  tactics: [],
  loading: true,
};

/** The inputs of the managed club, asked again whenever the club or the read changes. */
export function useAnalysisInputs(clubId: number | null, readAt: number | null, saveId: string | null) {
  const [state, setState] = useState<AnalysisInputs>(EMPTY);
  useEffect(() => {
    if (clubId === null) return;
    let live = true;
    setState((prev) => ({ ...prev, loading: true }));
    const squads = invoke<ClubSquads>('db_query_club_squads', { seniorClubId: clubId }).then(
      (answer) => ({ squads: answer, squadsFailed: false }),
      () => ({ squads: null, squadsFailed: true }),
    );
    const division = invoke<DivisionComparison>('db_query_division_comparison', {
      seniorClubId: clubId,
    }).then(
      (answer) => answer,
      () => null,
    );
    const staff = invoke<StaffRow[]>('db_query_staff', {
      filter: {
        ...DEFAULT_STAFF_FILTER,
        attr_minimums: [],
        club_id: clubId,
        sort_by: 'reputation',
        sort_dir: 'desc',
      },
    }).then(
      (rows) => (Array.isArray(rows) ? rows : []),
      () => [] as StaffRow[],
    );
    void Promise.all([squads, division, staff]).then(([s, d, st]) => {
      if (live) setState((prev) => ({ ...prev, ...s, division: d, staff: st, loading: false }));
    });
    return () => {
      live = false;
    };
  }, [clubId, readAt]);
  useEffect(() => {
    let live = true;
    void listImportedTactics().then((tactics) => live && setState((prev) => ({ ...prev, tactics })));
    return () => {
      live = false;
    };
  }, [saveId]);
  return state;
}
