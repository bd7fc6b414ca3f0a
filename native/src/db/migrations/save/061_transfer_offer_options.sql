ALTER TABLE player ADD COLUMN transfer_offer_options INTEGER;
