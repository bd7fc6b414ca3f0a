ALTER TABLE player_stats ADD COLUMN intl_caps INTEGER;
ALTER TABLE player_stats ADD COLUMN intl_goals INTEGER;
ALTER TABLE player_stats ADD COLUMN youth_apps INTEGER;
ALTER TABLE player_stats ADD COLUMN youth_goals INTEGER;
