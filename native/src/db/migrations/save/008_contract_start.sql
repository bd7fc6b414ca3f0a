ALTER TABLE player_managed ADD COLUMN contract_start_packed INTEGER;
