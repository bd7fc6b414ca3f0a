-- Finances, facilities and the stadium of a club; NULL until a read fills them.
ALTER TABLE club ADD COLUMN balance INTEGER;
ALTER TABLE club ADD COLUMN transfer_budget INTEGER;
ALTER TABLE club ADD COLUMN wage_budget INTEGER;
ALTER TABLE club ADD COLUMN max_wage INTEGER;
ALTER TABLE club ADD COLUMN corporate_facilities INTEGER;
ALTER TABLE club ADD COLUMN year_founded INTEGER;
ALTER TABLE club ADD COLUMN season_ticket_holders INTEGER;
ALTER TABLE club ADD COLUMN training_facilities INTEGER;
ALTER TABLE club ADD COLUMN youth_facilities INTEGER;
ALTER TABLE club ADD COLUMN youth_coaching INTEGER;
ALTER TABLE club ADD COLUMN youth_recruitment INTEGER;
ALTER TABLE club ADD COLUMN club_morale INTEGER;
ALTER TABLE club ADD COLUMN youth_importance INTEGER;
ALTER TABLE club ADD COLUMN ownership_type INTEGER;
ALTER TABLE club ADD COLUMN stadium_name TEXT;
