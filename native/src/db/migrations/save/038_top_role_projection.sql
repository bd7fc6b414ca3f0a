-- Projected ceilings of the best role fit, by age and potential headroom.
ALTER TABLE player ADD COLUMN top_ip_proj_pct REAL;
ALTER TABLE player ADD COLUMN top_oop_proj_pct REAL;
