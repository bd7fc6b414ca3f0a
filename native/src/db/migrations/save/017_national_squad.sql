-- Each nation's selected squads by level, rewritten whole when read.
CREATE TABLE IF NOT EXISTS national_squad (
    nation_id INTEGER NOT NULL,
    uid INTEGER NOT NULL,
    shirt INTEGER,
    level TEXT NOT NULL DEFAULT 'Senior',
    PRIMARY KEY (nation_id, level, uid)
);
CREATE INDEX IF NOT EXISTS idx_national_squad_nation ON national_squad (nation_id, level);
