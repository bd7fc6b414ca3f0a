-- The game date of the full read before the current one: the lower bound of the squad-development window.
ALTER TABLE save_meta ADD COLUMN prev_game_date_packed INTEGER;

-- Saves read before this column existed take the latest history date below their current game date,
-- over both history tables (NULL when neither has one). MAX of two values is NULL when either is, hence
-- each side falls back to the other.
UPDATE save_meta
SET prev_game_date_packed = MAX(
    COALESCE((SELECT MAX(date_packed) FROM attr_history WHERE date_packed < save_meta.game_date_packed),
             (SELECT MAX(date_packed) FROM player_history WHERE date_packed < save_meta.game_date_packed)),
    COALESCE((SELECT MAX(date_packed) FROM player_history WHERE date_packed < save_meta.game_date_packed),
             (SELECT MAX(date_packed) FROM attr_history WHERE date_packed < save_meta.game_date_packed)))
WHERE game_date_packed IS NOT NULL;
