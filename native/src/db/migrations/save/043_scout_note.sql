-- The user's own notes. AUTOINCREMENT: an id is never handed out twice, even after a delete.
CREATE TABLE IF NOT EXISTS scout_note (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL,
    player_name TEXT NOT NULL,
    kind TEXT NOT NULL,
    text TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT 'user',
    opponent_club_id INTEGER,
    created_at TEXT NOT NULL,
    game_date_packed INTEGER
);
CREATE INDEX IF NOT EXISTS idx_scout_note_uid ON scout_note (uid);
