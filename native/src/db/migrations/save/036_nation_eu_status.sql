-- EU status of nations. The nation writer sets these flags on every read; the updates below only fill
-- in nations stored before that, matched by the game's display name.
ALTER TABLE nation ADD COLUMN is_eu_member INTEGER NOT NULL DEFAULT 0;
ALTER TABLE nation ADD COLUMN is_eea_extra INTEGER NOT NULL DEFAULT 0;
ALTER TABLE nation ADD COLUMN is_swiss_style INTEGER NOT NULL DEFAULT 0;
ALTER TABLE nation ADD COLUMN counts_as_eu_default INTEGER NOT NULL DEFAULT 0;

-- The 27 member states of the European Union.
UPDATE nation SET is_eu_member = 1, counts_as_eu_default = 1
WHERE name IN ('Austria', 'Belgium', 'Bulgaria', 'Croatia', 'Cyprus', 'Czechia', 'Denmark', 'Estonia',
               'Finland', 'France', 'Germany', 'Greece', 'Hungary', 'Republic of Ireland', 'Italy', 'Latvia',
               'Lithuania', 'Luxembourg', 'Malta', 'Netherlands', 'Poland', 'Portugal', 'Romania',
               'Slovakia', 'Slovenia', 'Spain', 'Sweden');

-- The other members of the European Economic Area.
UPDATE nation SET is_eea_extra = 1, counts_as_eu_default = 1
WHERE name IN ('Iceland', 'Liechtenstein', 'Norway');

UPDATE nation SET is_swiss_style = 1, counts_as_eu_default = 1
WHERE name IN ('Switzerland');
