-- Every column the player search sorts on across a whole save gets its own index.
CREATE INDEX IF NOT EXISTS idx_player_value ON player (value_native);
CREATE INDEX IF NOT EXISTS idx_player_wage ON player (wage_native);
CREATE INDEX IF NOT EXISTS idx_player_pa ON player (pa);
CREATE INDEX IF NOT EXISTS idx_player_rec_score ON player (rec_score);
CREATE INDEX IF NOT EXISTS idx_player_eff_score ON player (eff_score);
CREATE INDEX IF NOT EXISTS idx_player_top_ip ON player (top_ip_pct);
CREATE INDEX IF NOT EXISTS idx_player_top_oop ON player (top_oop_pct);
CREATE INDEX IF NOT EXISTS idx_player_top_ip_proj ON player (top_ip_proj_pct);
CREATE INDEX IF NOT EXISTS idx_player_top_oop_proj ON player (top_oop_proj_pct);
CREATE INDEX IF NOT EXISTS idx_player_name ON player (common_name);
CREATE INDEX IF NOT EXISTS idx_player_surname ON player (native_surname);
-- The slot probe of the position filters.
CREATE INDEX IF NOT EXISTS idx_pos_slot_fam ON player_position (slot, familiarity, uid);
