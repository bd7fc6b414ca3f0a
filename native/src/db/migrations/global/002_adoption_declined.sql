-- One row per pair of save files whose adoption offer the user turned down, so it is not offered again.
CREATE TABLE IF NOT EXISTS adoption_declined (
    target_stem TEXT NOT NULL,
    source_stem TEXT NOT NULL,
    declined_at INTEGER NOT NULL,
    PRIMARY KEY (target_stem, source_stem)
);
