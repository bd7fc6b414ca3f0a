-- No query uses it; idx_attr_rolefit serves the attribute lookups.
DROP INDEX IF EXISTS idx_attr_filter;
