ALTER TABLE player ADD COLUMN club_reputation INTEGER;
