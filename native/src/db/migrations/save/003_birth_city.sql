ALTER TABLE player ADD COLUMN birth_city TEXT;
