CREATE INDEX IF NOT EXISTS idx_player_release_clause ON player (release_clause_native);
