-- Tracked players and their development over reads; history stays when a player stops being tracked.
CREATE TABLE IF NOT EXISTS tracked_player (
    uid INTEGER PRIMARY KEY,
    club INTEGER NOT NULL DEFAULT 0,
    shortlist INTEGER NOT NULL DEFAULT 0,
    since_date_packed INTEGER
);

CREATE TABLE IF NOT EXISTS player_history (
    uid INTEGER NOT NULL,
    date_packed INTEGER NOT NULL,
    ca INTEGER,
    pa INTEGER,
    value_native INTEGER,
    reputation_world INTEGER,
    reputation_current INTEGER,
    PRIMARY KEY (uid, date_packed)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS attr_history (
    uid INTEGER NOT NULL,
    date_packed INTEGER NOT NULL,
    attr_key TEXT NOT NULL,
    old_value INTEGER NOT NULL,
    new_value INTEGER NOT NULL,
    PRIMARY KEY (uid, attr_key, date_packed)
) WITHOUT ROWID;

CREATE INDEX IF NOT EXISTS idx_attr_history_uid_date ON attr_history (uid, date_packed);
