-- 'binding' (detected at a load) or 'user' (the user's pick, which later loads keep).
ALTER TABLE save_meta ADD COLUMN managed_club_source TEXT;
