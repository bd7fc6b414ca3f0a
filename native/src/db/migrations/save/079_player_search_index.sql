-- The player columns a search's count and known-value pass read most: the usual list's flags, the sex the
-- page searches within, age, the abilities, what a Scout lens tests to show a value, and the name typed
-- into the search. Led by uid, it is a narrow copy of those columns in the table's own order: a count
-- over every player reads it instead of the table's wide rows, and a join of position rows to their
-- player looks the player up in it. Built in the table's order, it adds little to a full read's write.
CREATE INDEX IF NOT EXISTS idx_player_search ON player (uid, in_save, is_retiring, sex, age, pa, ca, is_ours,
    knowledge_level, scout_percentile, common_name);
