ALTER TABLE save_meta ADD COLUMN reference_league_id INTEGER;
