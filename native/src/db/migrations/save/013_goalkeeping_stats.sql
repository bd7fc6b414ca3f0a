ALTER TABLE player_stats ADD COLUMN saves_held INTEGER;
ALTER TABLE player_stats ADD COLUMN saves_parried INTEGER;
ALTER TABLE player_stats ADD COLUMN saves_tipped INTEGER;
ALTER TABLE player_stats ADD COLUMN goals_conceded INTEGER;
