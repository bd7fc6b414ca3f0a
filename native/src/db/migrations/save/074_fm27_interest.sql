-- Stored "Will they join you?" verdicts; a row counts only while it matches the current read and club.
CREATE TABLE IF NOT EXISTS fm27_interest (
    uid INTEGER PRIMARY KEY,
    class TEXT NOT NULL CHECK (class IN ('interested', 'notInterested', 'unknown')),
    reason TEXT,
    read_at INTEGER NOT NULL,
    game_date_packed INTEGER NOT NULL,
    club_id INTEGER NOT NULL,
    checked_at INTEGER NOT NULL
);
