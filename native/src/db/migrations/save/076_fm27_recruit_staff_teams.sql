-- Staff verdicts are now kept per team (reserves, youth). The old 'staff' rows cannot be mapped to
-- either team and are dropped; loan verdicts are kept as they are. The work table is created without
-- IF NOT EXISTS so that a leftover one stops the migration instead of being reused.
CREATE TABLE fm27_recruit_076 (
    kind TEXT NOT NULL CHECK (kind IN ('loan', 'staff_reserves', 'staff_youth')),
    uid INTEGER NOT NULL,
    class TEXT NOT NULL CHECK (class IN ('interested', 'notInterested', 'unknown')),
    reason TEXT,
    read_at INTEGER NOT NULL,
    game_date_packed INTEGER NOT NULL,
    club_id INTEGER NOT NULL,
    checked_at INTEGER NOT NULL,
    PRIMARY KEY (kind, uid)
);

INSERT INTO fm27_recruit_076 (kind, uid, class, reason, read_at, game_date_packed, club_id, checked_at)
SELECT kind, uid, class, reason, read_at, game_date_packed, club_id, checked_at
FROM fm27_recruit
WHERE kind = 'loan';

DROP TABLE fm27_recruit;

ALTER TABLE fm27_recruit_076 RENAME TO fm27_recruit;
