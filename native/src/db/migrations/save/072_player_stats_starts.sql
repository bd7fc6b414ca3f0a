-- No default: NULL means not read, never zero.
ALTER TABLE player_stats ADD COLUMN starts INTEGER;
ALTER TABLE player_stats ADD COLUMN sub_apps INTEGER;
