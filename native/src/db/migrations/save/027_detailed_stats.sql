-- The detailed season block. NULL means the read did not supply the value.
ALTER TABLE player_stats ADD COLUMN gk_xg_prevented REAL;
ALTER TABLE player_stats ADD COLUMN finishing_delta REAL;
ALTER TABLE player_stats ADD COLUMN distance_km REAL;
ALTER TABLE player_stats ADD COLUMN errors_to_goals INTEGER;
ALTER TABLE player_stats ADD COLUMN pressures_att INTEGER;
ALTER TABLE player_stats ADD COLUMN pressures_comp INTEGER;
ALTER TABLE player_stats ADD COLUMN fouls_drawn INTEGER;
ALTER TABLE player_stats ADD COLUMN op_crosses_att INTEGER;
ALTER TABLE player_stats ADD COLUMN op_crosses_comp INTEGER;
ALTER TABLE player_stats ADD COLUMN op_key_passes INTEGER;
ALTER TABLE player_stats ADD COLUMN shots_outside INTEGER;
ALTER TABLE player_stats ADD COLUMN goals_outside INTEGER;
ALTER TABLE player_stats ADD COLUMN fk_shots INTEGER;
ALTER TABLE player_stats ADD COLUMN key_tackles INTEGER;
ALTER TABLE player_stats ADD COLUMN pen_taken INTEGER;
ALTER TABLE player_stats ADD COLUMN pen_scored INTEGER;
