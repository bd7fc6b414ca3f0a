ALTER TABLE save_meta ADD COLUMN managed_club_id INTEGER;
