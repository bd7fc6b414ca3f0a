-- The game's codes, kept raw.
ALTER TABLE player ADD COLUMN ethnicity INTEGER;
ALTER TABLE player ADD COLUMN skin_tone INTEGER;
