-- The first sighting of a youth-contract player decides his intake cohort for good (insert-or-ignore only).
CREATE TABLE IF NOT EXISTS intake_cohort (
    uid INTEGER PRIMARY KEY,
    club_id INTEGER,
    year INTEGER,
    first_seen_read_at INTEGER
);
CREATE INDEX IF NOT EXISTS idx_intake_cohort_club_year ON intake_cohort (club_id, year);
