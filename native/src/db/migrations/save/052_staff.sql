-- Non-playing staff and their appointments, plus contract bonuses and stadium capacity.
CREATE TABLE IF NOT EXISTS staff (
    uid INTEGER PRIMARY KEY,
    name TEXT,
    age INTEGER,
    nation_id INTEGER,
    gender INTEGER,
    ca INTEGER,
    pa INTEGER,
    reputation INTEGER,
    coaching_license INTEGER,
    -- The attributes in the order a staff record carries them, as display values 1..20.
    coach_attacking INTEGER,
    coach_defending INTEGER,
    coach_fitness INTEGER,
    coach_goalkeeping INTEGER,
    coach_possession INTEGER,
    coach_set_pieces INTEGER,
    coach_tactical INTEGER,
    coach_technical INTEGER,
    coach_working_with_youngsters INTEGER,
    mental_authority INTEGER,
    mental_determination INTEGER,
    mental_motivating INTEGER,
    mental_people_management INTEGER,
    know_judging_player_ability INTEGER,
    know_judging_player_potential INTEGER,
    know_judging_staff_ability INTEGER,
    know_negotiating INTEGER,
    know_tactical_knowledge INTEGER,
    med_physiotherapy INTEGER,
    med_sports_science INTEGER,
    scout_analysing_data INTEGER,
    adaptability INTEGER,
    -- One byte per job ordinal: the person's 1..20 rating for that job.
    preferred_jobs BLOB
);

-- At most two appointments per person: the club job ('full') and the national job ('nation').
CREATE TABLE IF NOT EXISTS staff_appointment (
    staff_uid INTEGER NOT NULL,
    chain TEXT NOT NULL CHECK (chain IN ('full', 'nation')),
    job_byte INTEGER,
    employer_id INTEGER,
    employer_kind TEXT CHECK (employer_kind IN ('club', 'nation')),
    wage INTEGER,
    expiry_packed INTEGER,
    PRIMARY KEY (staff_uid, chain)
);

CREATE INDEX IF NOT EXISTS idx_staff_ca ON staff (ca);
CREATE INDEX IF NOT EXISTS idx_staff_pa ON staff (pa);
CREATE INDEX IF NOT EXISTS idx_staff_reputation ON staff (reputation);
CREATE INDEX IF NOT EXISTS idx_staff_appt_employer ON staff_appointment (employer_id, employer_kind);
CREATE INDEX IF NOT EXISTS idx_staff_appt_job ON staff_appointment (job_byte);

ALTER TABLE player ADD COLUMN appearance_fee INTEGER;
ALTER TABLE player ADD COLUMN goal_bonus INTEGER;
ALTER TABLE player ADD COLUMN clean_sheet_bonus INTEGER;
ALTER TABLE player ADD COLUMN unused_sub_fee INTEGER;
ALTER TABLE player ADD COLUMN assist_bonus INTEGER;

ALTER TABLE club ADD COLUMN stadium_capacity INTEGER;
