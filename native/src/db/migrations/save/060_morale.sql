-- 1..20, or NULL for anything outside that range.
ALTER TABLE player_managed ADD COLUMN morale INTEGER;
