-- Raw condition values as the game keeps them.
ALTER TABLE player_managed ADD COLUMN match_sharpness INTEGER;
ALTER TABLE player_managed ADD COLUMN fatigue INTEGER;
