ALTER TABLE nation ADD COLUMN short_name TEXT;
