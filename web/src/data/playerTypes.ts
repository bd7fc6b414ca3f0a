/** One player of a player list as the search answers it. */
export interface PlayerListRow {
  uid: number;
  common_name?: string | null;
  age: number;
  ca?: number | null;
  value_native?: number | null;
  club_id?: number | null;
  club_name?: string | null;
  nation_id?: number | null;
  nation_name?: string | null;
  is_ours?: boolean;
  club_display?: string;
  nation_display?: string;
  competition_id?: number | null;
  competition_name?: string | null;
  competition_display?: string;
  sex?: number | null;
  league_reputation?: number | null;
  league_tier?: number | null;
  league_nation_id?: number | null;
  agreed_playing_time?: number | null;
  pa?: number | null;
  wage_native?: number | null;
  best_position_short?: string | null;
  knowledge_level?: number | null;
  apps?: number | null;
  minutes?: number | null;
  goals?: number | null;
  assists?: number | null;
  avg_rating?: number | null;
  contract_type?: string | null;
  is_retiring?: boolean;
  transfer_listed?: boolean;
  loan_listed?: boolean;
  not_for_sale?: boolean;
  top_ip_pct?: number | null;
  top_oop_pct?: number | null;
  native_surname?: string | null;
  career_goals?: number | null;
  career_apps?: number | null;
  gk_xg_prevented?: number | null;
  finishing_delta?: number | null;
  player_of_match?: number | null;
  red_cards?: number | null;
  top_ip_proj_pct?: number | null;
  top_oop_proj_pct?: number | null;
  is_player_coach?: boolean;
  contract_expiry_packed?: number | null;
  rec_score?: number | null;
  rec_low_conf?: boolean | null;
  unavailable_for_loan?: boolean;
  release_clause_native?: number | null;
  owner_club_id?: number | null;
  owner_club_reputation?: number | null;
  owner_league_reputation?: number | null;
  owner_league_tier?: number | null;
  owner_league_nation_id?: number | null;
  listed_by_request?: boolean;
  scout_percentile?: number | null;
  happiness?: number | null;
  future_transfer_club_id?: number | null;
  sell_on_pct?: number | null;
  xg?: number | null;
  xa?: number | null;
  key_passes?: number | null;
  tackles_won?: number | null;
  interceptions?: number | null;
  save_pct?: number | null;
  contract_owning_club_id?: number | null;
  in_save?: boolean;
  morale?: number | null;
  wage_managed?: number | null;
  own_club_id?: number | null;
  club_reputation?: number | null;
  positions_short?: string | null;
  positions_natural_short?: string | null;
  reputation_world?: number | null;
  reputation_current?: number | null;
  transfer_realism?: string | null;
  loan_realism?: string | null;
  injury_type?: string | null;
  injury_severity?: number | null;
  eu_status?: string | null;
  interest27?: string | null;
  interest27_reason?: string | null;
  loan27?: string | null;
  loan27_reason?: string | null;
  homegrown_club_ids?: number[];
  homegrown_nation_ids?: number[];
  /** The derived season metrics and anything a later answer adds. */
  [member: string]: unknown;
}

/** The answer of `db_query_players_counted`. */
export interface CountedPlayers {
  rows: PlayerListRow[];
  total: number;
}

/** One attribute of a `db_query_player_attrs` answer; `knowledge` is the stored text. */
export interface AttributeEntry {
  attr_key: string;
  true_value: number;
  knowledge: string | null;
  masked_min: number | null;
  masked_max: number | null;
}

/** One player of a `db_query_player_attrs` answer. */
export interface PlayerAttrs {
  uid: number;
  attributes: AttributeEntry[];
  positions: Array<{ slot: string; familiarity: number }>;
}
