CREATE TABLE IF NOT EXISTS fm27_recruit (
    kind TEXT NOT NULL CHECK (kind IN ('loan', 'staff')),
    uid INTEGER NOT NULL,
    class TEXT NOT NULL CHECK (class IN ('interested', 'notInterested', 'unknown')),
    reason TEXT,
    read_at INTEGER NOT NULL,
    game_date_packed INTEGER NOT NULL,
    club_id INTEGER NOT NULL,
    checked_at INTEGER NOT NULL,
    PRIMARY KEY (kind, uid)
);
