-- Home-grown data of a companion source. Part of the file format; nothing writes these tables.
CREATE TABLE IF NOT EXISTS player_trained_status (
    uid INTEGER NOT NULL,
    scope TEXT NOT NULL,
    entity_id INTEGER,
    entity_label TEXT,
    age_window TEXT,
    days_accumulated INTEGER,
    days_required INTEGER,
    qualified INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (uid, scope, entity_id, age_window)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_trained_scope_entity ON player_trained_status (scope, entity_id, qualified);

CREATE TABLE IF NOT EXISTS player_homegrown_rule (
    uid INTEGER PRIMARY KEY,
    rule_name TEXT,
    age_window TEXT,
    can_view INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;

ALTER TABLE save_meta ADD COLUMN homegrown_synced_at INTEGER;
ALTER TABLE save_meta ADD COLUMN homegrown_row_count INTEGER;
