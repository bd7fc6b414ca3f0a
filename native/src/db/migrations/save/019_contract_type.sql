ALTER TABLE player ADD COLUMN contract_type TEXT;
ALTER TABLE player ADD COLUMN is_retiring INTEGER NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS idx_player_contract_type ON player (contract_type);
