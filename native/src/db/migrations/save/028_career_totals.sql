ALTER TABLE player_stats ADD COLUMN career_goals INTEGER;
ALTER TABLE player_stats ADD COLUMN career_apps INTEGER;
ALTER TABLE player_stats ADD COLUMN career_league_goals INTEGER;
ALTER TABLE player_stats ADD COLUMN career_league_apps INTEGER;
