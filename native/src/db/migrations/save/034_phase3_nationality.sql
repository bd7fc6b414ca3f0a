ALTER TABLE player_managed ADD COLUMN intl_goals INTEGER;
ALTER TABLE player_managed ADD COLUMN u21_apps INTEGER;
ALTER TABLE player_managed ADD COLUMN u21_goals INTEGER;
