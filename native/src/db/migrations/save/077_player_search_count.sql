-- The player search counts its usual list (the players of the latest read, retiring ones hidden) from this
-- index alone instead of reading every player's row.
CREATE INDEX IF NOT EXISTS idx_player_in_save_retiring ON player (in_save, is_retiring);
