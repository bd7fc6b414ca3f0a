ALTER TABLE player_managed ADD COLUMN injury_type TEXT;
ALTER TABLE player_managed ADD COLUMN injury_severity INTEGER;
