-- The first global tables. Only their format matters today: nothing reads or writes them.
CREATE TABLE IF NOT EXISTS setting (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS shortlist (
    uid INTEGER PRIMARY KEY,
    added_at INTEGER NOT NULL,
    note TEXT
);

CREATE TABLE IF NOT EXISTS player_role_note (
    uid INTEGER NOT NULL,
    role_id TEXT NOT NULL,
    rating INTEGER,
    note TEXT,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (uid, role_id)
);

CREATE TABLE IF NOT EXISTS feedback_queue (
    client_request_id TEXT PRIMARY KEY,
    body_json TEXT NOT NULL,
    next_attempt_at INTEGER NOT NULL,
    attempt_count INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
