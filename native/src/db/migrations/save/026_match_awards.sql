ALTER TABLE player_stats ADD COLUMN clean_sheets INTEGER;
ALTER TABLE player_stats ADD COLUMN player_of_match INTEGER;
ALTER TABLE player_stats ADD COLUMN red_cards INTEGER;
