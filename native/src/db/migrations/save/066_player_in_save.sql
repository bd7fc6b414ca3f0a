-- Reads never delete players: 1 marks whom the last full read returned. Existing rows start visible.
ALTER TABLE player ADD COLUMN in_save INTEGER NOT NULL DEFAULT 1;
CREATE INDEX IF NOT EXISTS idx_player_in_save ON player (in_save);
