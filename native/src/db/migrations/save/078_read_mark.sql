-- Whether the save's last full read finished. A read marks itself begun in the transaction of its first
-- rows and finished once its read log row is written, so a read cut short (the program killed, the
-- machine switched off) leaves the mark behind and the save asks to be read again.
CREATE TABLE IF NOT EXISTS read_mark (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    begun_at INTEGER,
    finished_at INTEGER
);

-- The single row exists from now on; writers only update it.
INSERT OR IGNORE INTO read_mark (id, begun_at, finished_at) VALUES (1, NULL, NULL);
