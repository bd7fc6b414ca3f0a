-- The data epoch of the build that made the last full read (NULL counts as 0).
ALTER TABLE save_meta ADD COLUMN data_epoch INTEGER;
