-- The competition of a player's club, for filtering by league.
ALTER TABLE player ADD COLUMN native_competition_id INTEGER;
CREATE INDEX IF NOT EXISTS idx_player_competition ON player (native_competition_id);
