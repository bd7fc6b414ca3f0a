ALTER TABLE player ADD COLUMN agreed_playing_time INTEGER;
