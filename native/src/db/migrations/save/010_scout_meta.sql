-- Scout mode: the user's knowledge level per player, and whether it has been populated for this save.
ALTER TABLE player ADD COLUMN knowledge_level INTEGER NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS scout_meta (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    populated INTEGER NOT NULL DEFAULT 0,
    player_count INTEGER NOT NULL DEFAULT 0,
    populated_at TEXT
);

-- The single row exists from now on; writers only update it.
INSERT OR IGNORE INTO scout_meta (id, populated, player_count, populated_at) VALUES (1, 0, 0, NULL);
