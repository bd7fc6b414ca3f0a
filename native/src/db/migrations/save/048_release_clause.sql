ALTER TABLE player ADD COLUMN release_clause_native INTEGER;
