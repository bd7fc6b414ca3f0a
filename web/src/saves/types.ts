/** One job of the human manager in a save: a club job, or a national-team job (a nation and no club). */
export interface ManagerEntry {
  entity_id: number;
  club_id: number | null;
  club_name: string | null;
  nation_id: number | null;
  nation_name: string | null;
  primary: boolean;
  manual: boolean;
}

/** The summary of one stored save, as `db_list_saves` and `db_open_saved` answer it. */
export interface SaveListEntry {
  file_stem: string;
  save_id: string | null;
  last_read_at: number | null;
  native_count: number | null;
  game_date_packed: number | null;
  managed_club_name: string | null;
  managed_nation_name: string | null;
  needs_reload: boolean;
  user_label: string | null;
}

/** What was read into the open save. Every value is null when no save is open. */
export interface ReadStatus {
  save_id: string | null;
  last_read_at: number | null;
  native_count: number | null;
  plugin_count: number | null;
  reader_version: string | null;
  plugin_version: string | null;
  last_log_at: number | null;
  last_log_source: string | null;
  game_date_packed: number | null;
  last_fast_read_at: number | null;
  fast_reload_available: boolean;
  prev_read_at: number | null;
  prev_game_date_packed: number | null;
}

/** Whom the human manages in the open save, with the league context. */
export interface ManagedScope {
  human_uid: number;
  managed_club_id: number | null;
  managed_club_name: string | null;
  managed_nation_id: number | null;
  managed_nation_name: string | null;
  managed_league_id: number | null;
  managed_league_name: string | null;
  managed_league_reputation: number | null;
  managed_league_tier: number | null;
  managed_league_nation_id: number | null;
  reference_league_id: number | null;
  reference_league_name: string | null;
  reference_league_reputation: number | null;
  roster: ManagerEntry[];
}

/** An earlier save that may be the same career as the one just read. */
export interface AdoptionCandidate {
  file_stem: string;
  last_read_at: number | null;
  user_label: string | null;
  /** Surely the same career: adopted without asking. */
  certain: boolean;
  club_name: string | null;
  tracked_count: number;
  note_count: number;
}

/** A safety copy an adoption left in the saves folder. */
export interface AdoptionBackup {
  file_name: string;
  size_bytes: number;
  modified_ms: number;
}
