-- The in-game date of the last read, shown as the data's freshness.
ALTER TABLE save_meta ADD COLUMN game_date_packed INTEGER;
