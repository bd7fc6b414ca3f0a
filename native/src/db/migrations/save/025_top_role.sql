-- Precomputed best role fit, NULL until computed.
ALTER TABLE player ADD COLUMN top_ip_pct REAL;
ALTER TABLE player ADD COLUMN top_oop_pct REAL;
