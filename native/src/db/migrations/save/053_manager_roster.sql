-- JSON array of the human manager's jobs; NULL for a single manager.
ALTER TABLE save_meta ADD COLUMN manager_roster TEXT;
