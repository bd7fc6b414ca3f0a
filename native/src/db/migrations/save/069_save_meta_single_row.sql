-- save_meta holds one row: keep the newest read (ties to the latest inserted row), whatever its save_id.
DELETE FROM save_meta
WHERE rowid NOT IN (SELECT rowid FROM save_meta ORDER BY last_read_at DESC, rowid DESC LIMIT 1);
