ALTER TABLE player ADD COLUMN top_ip_attr_pct REAL;
ALTER TABLE player ADD COLUMN top_ip_role TEXT;
ALTER TABLE player ADD COLUMN rec_score REAL;
ALTER TABLE player ADD COLUMN rec_low_conf INTEGER;
