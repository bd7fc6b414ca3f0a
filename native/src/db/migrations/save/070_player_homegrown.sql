-- The game's trained-at-club and trained-in-nation records, as read; a player's rows are replaced whole.
CREATE TABLE IF NOT EXISTS player_homegrown (
    uid INTEGER NOT NULL,
    scope TEXT NOT NULL,
    entity_id INTEGER NOT NULL,
    hgty INTEGER NOT NULL,
    days INTEGER,
    PRIMARY KEY (uid, scope, entity_id, hgty)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_homegrown_scope_entity ON player_homegrown (scope, entity_id);
