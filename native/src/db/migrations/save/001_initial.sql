-- The first per-save schema: the save's own row, players with their attributes, positions and
-- managed-view details, the reference tables and the read log.

CREATE TABLE IF NOT EXISTS save_meta (
    save_id TEXT PRIMARY KEY,
    manager_uid INTEGER NOT NULL,
    save_year INTEGER NOT NULL,
    fm_version TEXT NOT NULL,
    last_read_at INTEGER NOT NULL,
    native_count INTEGER NOT NULL,
    plugin_count INTEGER,
    reader_version TEXT NOT NULL,
    plugin_version TEXT
);

CREATE TABLE IF NOT EXISTS player (
    uid INTEGER PRIMARY KEY,
    idx INTEGER NOT NULL,
    age INTEGER NOT NULL,
    dob_year INTEGER NOT NULL,
    dob_doy INTEGER,
    height_cm INTEGER,
    foot_left INTEGER,
    foot_right INTEGER,
    value_native INTEGER,
    wage_native INTEGER,
    reputation_home INTEGER,
    reputation_current INTEGER,
    reputation_world INTEGER,
    ca INTEGER,
    pa INTEGER,
    native_first TEXT,
    native_surname TEXT,
    native_full TEXT,
    common_name TEXT,
    name_source TEXT NOT NULL DEFAULT 'none',
    native_club_id INTEGER,
    native_nation_id INTEGER,
    hidden_attrs_json TEXT,
    is_human INTEGER NOT NULL DEFAULT 0,
    is_ours INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX IF NOT EXISTS idx_player_club ON player (native_club_id);
CREATE INDEX IF NOT EXISTS idx_player_nation ON player (native_nation_id);
CREATE INDEX IF NOT EXISTS idx_player_human ON player (is_human) WHERE is_human = 1;
CREATE INDEX IF NOT EXISTS idx_player_ours ON player (is_ours) WHERE is_ours = 1;
CREATE INDEX IF NOT EXISTS idx_player_age ON player (age);
CREATE INDEX IF NOT EXISTS idx_player_ca ON player (ca);

CREATE TABLE IF NOT EXISTS player_attribute (
    uid INTEGER NOT NULL REFERENCES player(uid) ON DELETE CASCADE,
    attr_key TEXT NOT NULL,
    true_value INTEGER NOT NULL,
    knowledge TEXT,
    masked_min INTEGER,
    masked_max INTEGER,
    PRIMARY KEY (uid, attr_key)
);

CREATE INDEX IF NOT EXISTS idx_attr_filter ON player_attribute (attr_key, true_value);

CREATE TABLE IF NOT EXISTS player_position (
    uid INTEGER NOT NULL REFERENCES player(uid) ON DELETE CASCADE,
    slot TEXT NOT NULL,
    familiarity INTEGER NOT NULL,
    PRIMARY KEY (uid, slot)
);

CREATE TABLE IF NOT EXISTS player_managed (
    uid INTEGER PRIMARY KEY REFERENCES player(uid) ON DELETE CASCADE,
    gender TEXT,
    contract_expiry_packed INTEGER,
    contract_length_days INTEGER,
    contract_remaining_text TEXT,
    wage_managed INTEGER,
    best_role TEXT,
    best_position_short TEXT,
    personality TEXT,
    condition INTEGER,
    is_injured INTEGER,
    squad_number INTEGER,
    caps INTEGER,
    scout_recommendation TEXT,
    xg REAL,
    xa REAL,
    npxg REAL,
    xg_per_shot REAL,
    overall_goals INTEGER,
    overall_assists INTEGER,
    overall_apps INTEGER,
    overall_avg_rating REAL,
    overall_shots INTEGER,
    overall_key_passes INTEGER,
    overall_chances_created INTEGER,
    overall_minutes INTEGER,
    potential_star_min INTEGER,
    potential_star_max INTEGER,
    reputation_star_min INTEGER,
    reputation_star_max INTEGER,
    traits_json TEXT,
    form_json TEXT,
    managed_club_id INTEGER
);

CREATE TABLE IF NOT EXISTS club (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    short_name TEXT,
    parent_club_id INTEGER REFERENCES club(id),
    league_id INTEGER,
    nation_id INTEGER,
    reputation INTEGER
);

CREATE TABLE IF NOT EXISTS nation (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    code3 TEXT,
    adjective TEXT
);

CREATE TABLE IF NOT EXISTS league (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    tier INTEGER,
    nation_id INTEGER REFERENCES nation(id)
);

CREATE INDEX IF NOT EXISTS idx_club_parent ON club (parent_club_id);
CREATE INDEX IF NOT EXISTS idx_club_league ON club (league_id);

CREATE TABLE IF NOT EXISTS read_log (
    read_at INTEGER PRIMARY KEY,
    source TEXT NOT NULL,
    players_touched INTEGER NOT NULL,
    duration_ms INTEGER NOT NULL,
    fm_pid INTEGER,
    plugin_version TEXT,
    error TEXT
);
