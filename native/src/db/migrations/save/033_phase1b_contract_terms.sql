ALTER TABLE player_managed ADD COLUMN agreed_playing_time INTEGER;
ALTER TABLE player_managed ADD COLUMN sign_date_packed INTEGER;
ALTER TABLE player_managed ADD COLUMN loyalty_bonus INTEGER;
ALTER TABLE player_managed ADD COLUMN agent_fees INTEGER;
ALTER TABLE player_managed ADD COLUMN listed_by_request INTEGER;
ALTER TABLE player_managed ADD COLUMN set_for_release INTEGER;
ALTER TABLE player_managed ADD COLUMN unavailable_for_loan INTEGER;
