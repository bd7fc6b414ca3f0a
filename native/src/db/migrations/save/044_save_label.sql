ALTER TABLE save_meta ADD COLUMN user_label TEXT;
