-- Per-player, per-nation inputs of the eligibility verdicts; a missing row means unknown.
CREATE TABLE IF NOT EXISTS player_nationality (
    uid INTEGER NOT NULL,
    nation_id INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'NoInfo',
    total_caps INTEGER NOT NULL DEFAULT 0,
    competitive_caps INTEGER,
    youth_caps INTEGER NOT NULL DEFAULT 0,
    residency_days INTEGER,
    is_non_fifa INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (uid, nation_id)
);
