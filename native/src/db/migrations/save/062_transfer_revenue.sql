ALTER TABLE club ADD COLUMN transfer_revenue_pct INTEGER;
