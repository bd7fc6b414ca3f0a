-- The club holding the contract: the parent club of a loaned player.
ALTER TABLE player ADD COLUMN contract_owning_club_id INTEGER;
