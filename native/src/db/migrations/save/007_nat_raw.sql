-- Raw nationality adjectives of a read, kept until they are mapped to nations.
CREATE TABLE IF NOT EXISTS nat_raw (
    uid INTEGER PRIMARY KEY,
    nationalities_text TEXT NOT NULL
);
