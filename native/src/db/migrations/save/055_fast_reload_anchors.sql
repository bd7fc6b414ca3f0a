-- Where each player's record sat in the game process, and which process that was, for the quick refresh.
ALTER TABLE player ADD COLUMN anchor_addr INTEGER;
ALTER TABLE save_meta ADD COLUMN fm_pid INTEGER;
ALTER TABLE save_meta ADD COLUMN fm_started_at INTEGER;
ALTER TABLE save_meta ADD COLUMN last_fast_read_at INTEGER;
