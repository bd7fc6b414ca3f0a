-- Lets the national-pool query seek one nation's rows.
CREATE INDEX IF NOT EXISTS idx_player_nationality_nation ON player_nationality (nation_id, uid);
