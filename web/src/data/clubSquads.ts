import type { PlayerListRow } from './playerTypes';

// The answer of `db_query_club_squads`: a club's squads by group and its profile figures.

export interface SquadGroup {
  club_id: number;
  club_name: string;
  players: PlayerListRow[];
}

export interface ClubProfile {
  balance?: number | null;
  transfer_budget?: number | null;
  wage_budget?: number | null;
  max_wage?: number | null;
  wage_bill?: number | null;
  transfer_revenue_pct?: number | null;
  corporate_facilities?: number | null;
  year_founded?: number | null;
  season_ticket_holders?: number | null;
  training_facilities?: number | null;
  youth_facilities?: number | null;
  youth_coaching?: number | null;
  youth_recruitment?: number | null;
  club_morale?: number | null;
  youth_importance?: number | null;
  ownership_type?: number | null;
  stadium_name?: string | null;
  stadium_capacity?: number | null;
  reputation?: number | null;
}

/** The answer of `db_query_club_squads`. */
export interface ClubSquads {
  senior_club_id: number;
  groups: SquadGroup[];
  profile: ClubProfile | null;
}
