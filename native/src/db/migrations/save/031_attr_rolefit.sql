-- Covers the role-fit aggregation, which sums true_value per uid over a set of attr_key.
CREATE INDEX IF NOT EXISTS idx_attr_rolefit ON player_attribute (attr_key, uid, true_value);
