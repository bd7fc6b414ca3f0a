ALTER TABLE save_meta ADD COLUMN managed_nation_id INTEGER;
ALTER TABLE save_meta ADD COLUMN managed_nation_source TEXT;
CREATE INDEX IF NOT EXISTS idx_pn_nation ON player_nationality (nation_id);
