ALTER TABLE save_meta ADD COLUMN prev_read_at INTEGER;
