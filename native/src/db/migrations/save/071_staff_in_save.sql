ALTER TABLE staff ADD COLUMN in_save INTEGER NOT NULL DEFAULT 1;
CREATE INDEX IF NOT EXISTS idx_staff_in_save ON staff (in_save);
