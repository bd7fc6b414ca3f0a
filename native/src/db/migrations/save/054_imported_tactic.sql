CREATE TABLE IF NOT EXISTS imported_tactic (
    name TEXT PRIMARY KEY,
    slots_json TEXT NOT NULL,
    imported_at INTEGER NOT NULL
);
