ALTER TABLE player_stats ADD COLUMN form_json TEXT;
