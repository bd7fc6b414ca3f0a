#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "db/migrations.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::query_rows;
using testing::query_value;
using testing::Rows;
using testing::save_db_at;

// Every column of the per-save schema, in table order: the declared type, NOT NULL (1) as SQLite reports
// it (key columns of WITHOUT ROWID tables count as NOT NULL), the default as written, the position in
// the primary key (0 for none) and the migration that adds the column.
constexpr std::string_view EXPECTED_COLUMNS = R"(
table                 | column                        | type    | notnull | default  | pk | since
save_meta             | save_id                       | TEXT    | 0       |          | 1  | 1
save_meta             | manager_uid                   | INTEGER | 1       |          | 0  | 1
save_meta             | save_year                     | INTEGER | 1       |          | 0  | 1
save_meta             | fm_version                    | TEXT    | 1       |          | 0  | 1
save_meta             | last_read_at                  | INTEGER | 1       |          | 0  | 1
save_meta             | native_count                  | INTEGER | 1       |          | 0  | 1
save_meta             | plugin_count                  | INTEGER | 0       |          | 0  | 1
save_meta             | reader_version                | TEXT    | 1       |          | 0  | 1
save_meta             | plugin_version                | TEXT    | 0       |          | 0  | 1
save_meta             | managed_nation_id             | INTEGER | 0       |          | 0  | 6
save_meta             | managed_nation_source         | TEXT    | 0       |          | 0  | 6
save_meta             | game_date_packed              | INTEGER | 0       |          | 0  | 14
save_meta             | managed_club_id               | INTEGER | 0       |          | 0  | 16
save_meta             | data_epoch                    | INTEGER | 0       |          | 0  | 32
save_meta             | managed_club_source           | TEXT    | 0       |          | 0  | 39
save_meta             | user_label                    | TEXT    | 0       |          | 0  | 44
save_meta             | reference_league_id           | INTEGER | 0       |          | 0  | 45
save_meta             | manager_roster                | TEXT    | 0       |          | 0  | 53
save_meta             | fm_pid                        | INTEGER | 0       |          | 0  | 55
save_meta             | fm_started_at                 | INTEGER | 0       |          | 0  | 55
save_meta             | last_fast_read_at             | INTEGER | 0       |          | 0  | 55
save_meta             | homegrown_synced_at           | INTEGER | 0       |          | 0  | 56
save_meta             | homegrown_row_count           | INTEGER | 0       |          | 0  | 56
save_meta             | prev_read_at                  | INTEGER | 0       |          | 0  | 58
save_meta             | prev_game_date_packed         | INTEGER | 0       |          | 0  | 63
read_log              | read_at                       | INTEGER | 0       |          | 1  | 1
read_log              | source                        | TEXT    | 1       |          | 0  | 1
read_log              | players_touched               | INTEGER | 1       |          | 0  | 1
read_log              | duration_ms                   | INTEGER | 1       |          | 0  | 1
read_log              | fm_pid                        | INTEGER | 0       |          | 0  | 1
read_log              | plugin_version                | TEXT    | 0       |          | 0  | 1
read_log              | error                         | TEXT    | 0       |          | 0  | 1
scout_meta            | id                            | INTEGER | 0       |          | 1  | 10
scout_meta            | populated                     | INTEGER | 1       | 0        | 0  | 10
scout_meta            | player_count                  | INTEGER | 1       | 0        | 0  | 10
scout_meta            | populated_at                  | TEXT    | 0       |          | 0  | 10
read_mark             | id                            | INTEGER | 0       |          | 1  | 78
read_mark             | begun_at                      | INTEGER | 0       |          | 0  | 78
read_mark             | finished_at                   | INTEGER | 0       |          | 0  | 78
player                | uid                           | INTEGER | 0       |          | 1  | 1
player                | idx                           | INTEGER | 1       |          | 0  | 1
player                | age                           | INTEGER | 1       |          | 0  | 1
player                | dob_year                      | INTEGER | 1       |          | 0  | 1
player                | dob_doy                       | INTEGER | 0       |          | 0  | 1
player                | height_cm                     | INTEGER | 0       |          | 0  | 1
player                | foot_left                     | INTEGER | 0       |          | 0  | 1
player                | foot_right                    | INTEGER | 0       |          | 0  | 1
player                | value_native                  | INTEGER | 0       |          | 0  | 1
player                | wage_native                   | INTEGER | 0       |          | 0  | 1
player                | reputation_home               | INTEGER | 0       |          | 0  | 1
player                | reputation_current            | INTEGER | 0       |          | 0  | 1
player                | reputation_world              | INTEGER | 0       |          | 0  | 1
player                | ca                            | INTEGER | 0       |          | 0  | 1
player                | pa                            | INTEGER | 0       |          | 0  | 1
player                | native_first                  | TEXT    | 0       |          | 0  | 1
player                | native_surname                | TEXT    | 0       |          | 0  | 1
player                | native_full                   | TEXT    | 0       |          | 0  | 1
player                | common_name                   | TEXT    | 0       |          | 0  | 1
player                | name_source                   | TEXT    | 1       | 'none'   | 0  | 1
player                | native_club_id                | INTEGER | 0       |          | 0  | 1
player                | native_nation_id              | INTEGER | 0       |          | 0  | 1
player                | hidden_attrs_json             | TEXT    | 0       |          | 0  | 1
player                | is_human                      | INTEGER | 1       | 0        | 0  | 1
player                | is_ours                       | INTEGER | 1       | 0        | 0  | 1
player                | native_competition_id         | INTEGER | 0       |          | 0  | 2
player                | birth_city                    | TEXT    | 0       |          | 0  | 3
player                | knowledge_level               | INTEGER | 1       | 0        | 0  | 10
player                | sex                           | INTEGER | 0       |          | 0  | 12
player                | contract_type                 | TEXT    | 0       |          | 0  | 19
player                | is_retiring                   | INTEGER | 1       | 0        | 0  | 19
player                | contract_owning_club_id       | INTEGER | 0       |          | 0  | 20
player                | transfer_listed               | INTEGER | 1       | 0        | 0  | 21
player                | loan_listed                   | INTEGER | 1       | 0        | 0  | 21
player                | not_for_sale                  | INTEGER | 1       | 0        | 0  | 21
player                | club_reputation               | INTEGER | 0       |          | 0  | 23
player                | body_type                     | INTEGER | 0       |          | 0  | 24
player                | top_ip_pct                    | REAL    | 0       |          | 0  | 25
player                | top_oop_pct                   | REAL    | 0       |          | 0  | 25
player                | eff_score                     | INTEGER | 0       |          | 0  | 30
player                | top_ip_proj_pct               | REAL    | 0       |          | 0  | 38
player                | top_oop_proj_pct              | REAL    | 0       |          | 0  | 38
player                | is_player_coach               | INTEGER | 1       | 0        | 0  | 40
player                | top_ip_attr_pct               | REAL    | 0       |          | 0  | 42
player                | top_ip_role                   | TEXT    | 0       |          | 0  | 42
player                | rec_score                     | REAL    | 0       |          | 0  | 42
player                | rec_low_conf                  | INTEGER | 0       |          | 0  | 42
player                | agreed_playing_time           | INTEGER | 0       |          | 0  | 47
player                | release_clause_native         | INTEGER | 0       |          | 0  | 48
player                | scout_percentile              | INTEGER | 1       | 0        | 0  | 50
player                | happiness                     | INTEGER | 0       |          | 0  | 51
player                | pt_happiness                  | INTEGER | 0       |          | 0  | 51
player                | squad_status_prev             | INTEGER | 0       |          | 0  | 51
player                | future_pt_promise             | INTEGER | 0       |          | 0  | 51
player                | future_pt_promise_year        | INTEGER | 0       |          | 0  | 51
player                | future_transfer_club_id       | INTEGER | 0       |          | 0  | 51
player                | future_transfer_date          | INTEGER | 0       |          | 0  | 51
player                | loan_buy_fee                  | INTEGER | 0       |          | 0  | 51
player                | sell_on_pct                   | INTEGER | 0       |          | 0  | 51
player                | appearance_fee                | INTEGER | 0       |          | 0  | 52
player                | goal_bonus                    | INTEGER | 0       |          | 0  | 52
player                | clean_sheet_bonus             | INTEGER | 0       |          | 0  | 52
player                | unused_sub_fee                | INTEGER | 0       |          | 0  | 52
player                | assist_bonus                  | INTEGER | 0       |          | 0  | 52
player                | anchor_addr                   | INTEGER | 0       |          | 0  | 55
player                | transfer_offer_options        | INTEGER | 0       |          | 0  | 61
player                | ethnicity                     | INTEGER | 0       |          | 0  | 64
player                | skin_tone                     | INTEGER | 0       |          | 0  | 64
player                | in_save                       | INTEGER | 1       | 1        | 0  | 66
player_attribute      | uid                           | INTEGER | 1       |          | 1  | 1
player_attribute      | attr_key                      | TEXT    | 1       |          | 2  | 1
player_attribute      | true_value                    | INTEGER | 1       |          | 0  | 1
player_attribute      | knowledge                     | TEXT    | 0       |          | 0  | 1
player_attribute      | masked_min                    | INTEGER | 0       |          | 0  | 1
player_attribute      | masked_max                    | INTEGER | 0       |          | 0  | 1
player_position       | uid                           | INTEGER | 1       |          | 1  | 1
player_position       | slot                          | TEXT    | 1       |          | 2  | 1
player_position       | familiarity                   | INTEGER | 1       |          | 0  | 1
player_managed        | uid                           | INTEGER | 0       |          | 1  | 1
player_managed        | gender                        | TEXT    | 0       |          | 0  | 1
player_managed        | contract_expiry_packed        | INTEGER | 0       |          | 0  | 1
player_managed        | contract_length_days          | INTEGER | 0       |          | 0  | 1
player_managed        | contract_remaining_text       | TEXT    | 0       |          | 0  | 1
player_managed        | wage_managed                  | INTEGER | 0       |          | 0  | 1
player_managed        | best_role                     | TEXT    | 0       |          | 0  | 1
player_managed        | best_position_short           | TEXT    | 0       |          | 0  | 1
player_managed        | personality                   | TEXT    | 0       |          | 0  | 1
player_managed        | condition                     | INTEGER | 0       |          | 0  | 1
player_managed        | is_injured                    | INTEGER | 0       |          | 0  | 1
player_managed        | squad_number                  | INTEGER | 0       |          | 0  | 1
player_managed        | caps                          | INTEGER | 0       |          | 0  | 1
player_managed        | scout_recommendation          | TEXT    | 0       |          | 0  | 1
player_managed        | xg                            | REAL    | 0       |          | 0  | 1
player_managed        | xa                            | REAL    | 0       |          | 0  | 1
player_managed        | npxg                          | REAL    | 0       |          | 0  | 1
player_managed        | xg_per_shot                   | REAL    | 0       |          | 0  | 1
player_managed        | overall_goals                 | INTEGER | 0       |          | 0  | 1
player_managed        | overall_assists               | INTEGER | 0       |          | 0  | 1
player_managed        | overall_apps                  | INTEGER | 0       |          | 0  | 1
player_managed        | overall_avg_rating            | REAL    | 0       |          | 0  | 1
player_managed        | overall_shots                 | INTEGER | 0       |          | 0  | 1
player_managed        | overall_key_passes            | INTEGER | 0       |          | 0  | 1
player_managed        | overall_chances_created       | INTEGER | 0       |          | 0  | 1
player_managed        | overall_minutes               | INTEGER | 0       |          | 0  | 1
player_managed        | potential_star_min            | INTEGER | 0       |          | 0  | 1
player_managed        | potential_star_max            | INTEGER | 0       |          | 0  | 1
player_managed        | reputation_star_min           | INTEGER | 0       |          | 0  | 1
player_managed        | reputation_star_max           | INTEGER | 0       |          | 0  | 1
player_managed        | traits_json                   | TEXT    | 0       |          | 0  | 1
player_managed        | form_json                     | TEXT    | 0       |          | 0  | 1
player_managed        | managed_club_id               | INTEGER | 0       |          | 0  | 1
player_managed        | match_sharpness               | INTEGER | 0       |          | 0  | 4
player_managed        | fatigue                       | INTEGER | 0       |          | 0  | 4
player_managed        | contract_start_packed         | INTEGER | 0       |          | 0  | 8
player_managed        | injury_type                   | TEXT    | 0       |          | 0  | 22
player_managed        | injury_severity               | INTEGER | 0       |          | 0  | 22
player_managed        | agreed_playing_time           | INTEGER | 0       |          | 0  | 33
player_managed        | sign_date_packed              | INTEGER | 0       |          | 0  | 33
player_managed        | loyalty_bonus                 | INTEGER | 0       |          | 0  | 33
player_managed        | agent_fees                    | INTEGER | 0       |          | 0  | 33
player_managed        | listed_by_request             | INTEGER | 0       |          | 0  | 33
player_managed        | set_for_release               | INTEGER | 0       |          | 0  | 33
player_managed        | unavailable_for_loan          | INTEGER | 0       |          | 0  | 33
player_managed        | intl_goals                    | INTEGER | 0       |          | 0  | 34
player_managed        | u21_apps                      | INTEGER | 0       |          | 0  | 34
player_managed        | u21_goals                     | INTEGER | 0       |          | 0  | 34
player_managed        | morale                        | INTEGER | 0       |          | 0  | 60
player_stats          | uid                           | INTEGER | 0       |          | 1  | 9
player_stats          | apps                          | INTEGER | 0       |          | 0  | 9
player_stats          | minutes                       | INTEGER | 0       |          | 0  | 9
player_stats          | goals                         | INTEGER | 0       |          | 0  | 9
player_stats          | assists                       | INTEGER | 0       |          | 0  | 9
player_stats          | xg                            | REAL    | 0       |          | 0  | 9
player_stats          | xa                            | REAL    | 0       |          | 0  | 9
player_stats          | xa_open                       | REAL    | 0       |          | 0  | 9
player_stats          | npxg                          | REAL    | 0       |          | 0  | 9
player_stats          | shots                         | INTEGER | 0       |          | 0  | 9
player_stats          | shots_on_target               | INTEGER | 0       |          | 0  | 9
player_stats          | shots_blocked                 | INTEGER | 0       |          | 0  | 9
player_stats          | key_passes                    | INTEGER | 0       |          | 0  | 9
player_stats          | chances_created               | INTEGER | 0       |          | 0  | 9
player_stats          | passes_att                    | INTEGER | 0       |          | 0  | 9
player_stats          | passes_comp                   | INTEGER | 0       |          | 0  | 9
player_stats          | tackles_att                   | INTEGER | 0       |          | 0  | 9
player_stats          | tackles_won                   | INTEGER | 0       |          | 0  | 9
player_stats          | interceptions                 | INTEGER | 0       |          | 0  | 9
player_stats          | headers_att                   | INTEGER | 0       |          | 0  | 9
player_stats          | headers_won                   | INTEGER | 0       |          | 0  | 9
player_stats          | crosses_att                   | INTEGER | 0       |          | 0  | 9
player_stats          | crosses_comp                  | INTEGER | 0       |          | 0  | 9
player_stats          | dribbles                      | INTEGER | 0       |          | 0  | 9
player_stats          | fouls                         | INTEGER | 0       |          | 0  | 9
player_stats          | blocks                        | INTEGER | 0       |          | 0  | 9
player_stats          | clearances                    | INTEGER | 0       |          | 0  | 9
player_stats          | possession_won                | INTEGER | 0       |          | 0  | 9
player_stats          | possession_lost               | INTEGER | 0       |          | 0  | 9
player_stats          | progressive_passes            | INTEGER | 0       |          | 0  | 9
player_stats          | sprints                       | INTEGER | 0       |          | 0  | 9
player_stats          | offsides                      | INTEGER | 0       |          | 0  | 9
player_stats          | yellow_cards                  | INTEGER | 0       |          | 0  | 9
player_stats          | matches_won                   | INTEGER | 0       |          | 0  | 9
player_stats          | avg_rating                    | REAL    | 0       |          | 0  | 9
player_stats          | saves_held                    | INTEGER | 0       |          | 0  | 13
player_stats          | saves_parried                 | INTEGER | 0       |          | 0  | 13
player_stats          | saves_tipped                  | INTEGER | 0       |          | 0  | 13
player_stats          | goals_conceded                | INTEGER | 0       |          | 0  | 13
player_stats          | form_json                     | TEXT    | 0       |          | 0  | 15
player_stats          | clean_sheets                  | INTEGER | 0       |          | 0  | 26
player_stats          | player_of_match               | INTEGER | 0       |          | 0  | 26
player_stats          | red_cards                     | INTEGER | 0       |          | 0  | 26
player_stats          | gk_xg_prevented               | REAL    | 0       |          | 0  | 27
player_stats          | finishing_delta               | REAL    | 0       |          | 0  | 27
player_stats          | distance_km                   | REAL    | 0       |          | 0  | 27
player_stats          | errors_to_goals               | INTEGER | 0       |          | 0  | 27
player_stats          | pressures_att                 | INTEGER | 0       |          | 0  | 27
player_stats          | pressures_comp                | INTEGER | 0       |          | 0  | 27
player_stats          | fouls_drawn                   | INTEGER | 0       |          | 0  | 27
player_stats          | op_crosses_att                | INTEGER | 0       |          | 0  | 27
player_stats          | op_crosses_comp               | INTEGER | 0       |          | 0  | 27
player_stats          | op_key_passes                 | INTEGER | 0       |          | 0  | 27
player_stats          | shots_outside                 | INTEGER | 0       |          | 0  | 27
player_stats          | goals_outside                 | INTEGER | 0       |          | 0  | 27
player_stats          | fk_shots                      | INTEGER | 0       |          | 0  | 27
player_stats          | key_tackles                   | INTEGER | 0       |          | 0  | 27
player_stats          | pen_taken                     | INTEGER | 0       |          | 0  | 27
player_stats          | pen_scored                    | INTEGER | 0       |          | 0  | 27
player_stats          | career_goals                  | INTEGER | 0       |          | 0  | 28
player_stats          | career_apps                   | INTEGER | 0       |          | 0  | 28
player_stats          | career_league_goals           | INTEGER | 0       |          | 0  | 28
player_stats          | career_league_apps            | INTEGER | 0       |          | 0  | 28
player_stats          | intl_caps                     | INTEGER | 0       |          | 0  | 57
player_stats          | intl_goals                    | INTEGER | 0       |          | 0  | 57
player_stats          | youth_apps                    | INTEGER | 0       |          | 0  | 57
player_stats          | youth_goals                   | INTEGER | 0       |          | 0  | 57
player_stats          | starts                        | INTEGER | 0       |          | 0  | 72
player_stats          | sub_apps                      | INTEGER | 0       |          | 0  | 72
player_nationality    | uid                           | INTEGER | 1       |          | 1  | 5
player_nationality    | nation_id                     | INTEGER | 1       |          | 2  | 5
player_nationality    | status                        | TEXT    | 1       | 'NoInfo' | 0  | 5
player_nationality    | total_caps                    | INTEGER | 1       | 0        | 0  | 5
player_nationality    | competitive_caps              | INTEGER | 0       |          | 0  | 5
player_nationality    | youth_caps                    | INTEGER | 1       | 0        | 0  | 5
player_nationality    | residency_days                | INTEGER | 0       |          | 0  | 5
player_nationality    | is_non_fifa                   | INTEGER | 1       | 0        | 0  | 5
nat_raw               | uid                           | INTEGER | 0       |          | 1  | 7
nat_raw               | nationalities_text            | TEXT    | 1       |          | 0  | 7
national_squad        | nation_id                     | INTEGER | 1       |          | 1  | 17
national_squad        | uid                           | INTEGER | 1       |          | 3  | 17
national_squad        | shirt                         | INTEGER | 0       |          | 0  | 17
national_squad        | level                         | TEXT    | 1       | 'Senior' | 2  | 17
player_homegrown      | uid                           | INTEGER | 1       |          | 1  | 70
player_homegrown      | scope                         | TEXT    | 1       |          | 2  | 70
player_homegrown      | entity_id                     | INTEGER | 1       |          | 3  | 70
player_homegrown      | hgty                          | INTEGER | 1       |          | 4  | 70
player_homegrown      | days                          | INTEGER | 0       |          | 0  | 70
player_trained_status | uid                           | INTEGER | 1       |          | 1  | 56
player_trained_status | scope                         | TEXT    | 1       |          | 2  | 56
player_trained_status | entity_id                     | INTEGER | 1       |          | 3  | 56
player_trained_status | entity_label                  | TEXT    | 0       |          | 0  | 56
player_trained_status | age_window                    | TEXT    | 1       |          | 4  | 56
player_trained_status | days_accumulated              | INTEGER | 0       |          | 0  | 56
player_trained_status | days_required                 | INTEGER | 0       |          | 0  | 56
player_trained_status | qualified                     | INTEGER | 1       | 0        | 0  | 56
player_homegrown_rule | uid                           | INTEGER | 1       |          | 1  | 56
player_homegrown_rule | rule_name                     | TEXT    | 0       |          | 0  | 56
player_homegrown_rule | age_window                    | TEXT    | 0       |          | 0  | 56
player_homegrown_rule | can_view                      | INTEGER | 1       | 0        | 0  | 56
club                  | id                            | INTEGER | 0       |          | 1  | 1
club                  | name                          | TEXT    | 1       |          | 0  | 1
club                  | short_name                    | TEXT    | 0       |          | 0  | 1
club                  | parent_club_id                | INTEGER | 0       |          | 0  | 1
club                  | league_id                     | INTEGER | 0       |          | 0  | 1
club                  | nation_id                     | INTEGER | 0       |          | 0  | 1
club                  | reputation                    | INTEGER | 0       |          | 0  | 1
club                  | balance                       | INTEGER | 0       |          | 0  | 35
club                  | transfer_budget               | INTEGER | 0       |          | 0  | 35
club                  | wage_budget                   | INTEGER | 0       |          | 0  | 35
club                  | max_wage                      | INTEGER | 0       |          | 0  | 35
club                  | corporate_facilities          | INTEGER | 0       |          | 0  | 35
club                  | year_founded                  | INTEGER | 0       |          | 0  | 35
club                  | season_ticket_holders         | INTEGER | 0       |          | 0  | 35
club                  | training_facilities           | INTEGER | 0       |          | 0  | 35
club                  | youth_facilities              | INTEGER | 0       |          | 0  | 35
club                  | youth_coaching                | INTEGER | 0       |          | 0  | 35
club                  | youth_recruitment             | INTEGER | 0       |          | 0  | 35
club                  | club_morale                   | INTEGER | 0       |          | 0  | 35
club                  | youth_importance              | INTEGER | 0       |          | 0  | 35
club                  | ownership_type                | INTEGER | 0       |          | 0  | 35
club                  | stadium_name                  | TEXT    | 0       |          | 0  | 35
club                  | stadium_capacity              | INTEGER | 0       |          | 0  | 52
club                  | wage_bill                     | INTEGER | 0       |          | 0  | 59
club                  | transfer_revenue_pct          | INTEGER | 0       |          | 0  | 62
league                | id                            | INTEGER | 0       |          | 1  | 1
league                | name                          | TEXT    | 1       |          | 0  | 1
league                | tier                          | INTEGER | 0       |          | 0  | 1
league                | nation_id                     | INTEGER | 0       |          | 0  | 1
league                | reputation                    | INTEGER | 0       |          | 0  | 11
nation                | id                            | INTEGER | 0       |          | 1  | 1
nation                | name                          | TEXT    | 1       |          | 0  | 1
nation                | code3                         | TEXT    | 0       |          | 0  | 1
nation                | adjective                     | TEXT    | 0       |          | 0  | 1
nation                | reputation                    | INTEGER | 0       |          | 0  | 18
nation                | is_eu_member                  | INTEGER | 1       | 0        | 0  | 36
nation                | is_eea_extra                  | INTEGER | 1       | 0        | 0  | 36
nation                | is_swiss_style                | INTEGER | 1       | 0        | 0  | 36
nation                | counts_as_eu_default          | INTEGER | 1       | 0        | 0  | 36
nation                | short_name                    | TEXT    | 0       |          | 0  | 37
staff                 | uid                           | INTEGER | 0       |          | 1  | 52
staff                 | name                          | TEXT    | 0       |          | 0  | 52
staff                 | age                           | INTEGER | 0       |          | 0  | 52
staff                 | nation_id                     | INTEGER | 0       |          | 0  | 52
staff                 | gender                        | INTEGER | 0       |          | 0  | 52
staff                 | ca                            | INTEGER | 0       |          | 0  | 52
staff                 | pa                            | INTEGER | 0       |          | 0  | 52
staff                 | reputation                    | INTEGER | 0       |          | 0  | 52
staff                 | coaching_license              | INTEGER | 0       |          | 0  | 52
staff                 | coach_attacking               | INTEGER | 0       |          | 0  | 52
staff                 | coach_defending               | INTEGER | 0       |          | 0  | 52
staff                 | coach_fitness                 | INTEGER | 0       |          | 0  | 52
staff                 | coach_goalkeeping             | INTEGER | 0       |          | 0  | 52
staff                 | coach_possession              | INTEGER | 0       |          | 0  | 52
staff                 | coach_set_pieces              | INTEGER | 0       |          | 0  | 52
staff                 | coach_tactical                | INTEGER | 0       |          | 0  | 52
staff                 | coach_technical               | INTEGER | 0       |          | 0  | 52
staff                 | coach_working_with_youngsters | INTEGER | 0       |          | 0  | 52
staff                 | mental_authority              | INTEGER | 0       |          | 0  | 52
staff                 | mental_determination          | INTEGER | 0       |          | 0  | 52
staff                 | mental_motivating             | INTEGER | 0       |          | 0  | 52
staff                 | mental_people_management      | INTEGER | 0       |          | 0  | 52
staff                 | know_judging_player_ability   | INTEGER | 0       |          | 0  | 52
staff                 | know_judging_player_potential | INTEGER | 0       |          | 0  | 52
staff                 | know_judging_staff_ability    | INTEGER | 0       |          | 0  | 52
staff                 | know_negotiating              | INTEGER | 0       |          | 0  | 52
staff                 | know_tactical_knowledge       | INTEGER | 0       |          | 0  | 52
staff                 | med_physiotherapy             | INTEGER | 0       |          | 0  | 52
staff                 | med_sports_science            | INTEGER | 0       |          | 0  | 52
staff                 | scout_analysing_data          | INTEGER | 0       |          | 0  | 52
staff                 | adaptability                  | INTEGER | 0       |          | 0  | 52
staff                 | preferred_jobs                | BLOB    | 0       |          | 0  | 52
staff                 | ethnicity                     | INTEGER | 0       |          | 0  | 65
staff                 | skin_tone                     | INTEGER | 0       |          | 0  | 65
staff                 | ambition                      | INTEGER | 0       |          | 0  | 67
staff                 | loyalty                       | INTEGER | 0       |          | 0  | 67
staff                 | pressure                      | INTEGER | 0       |          | 0  | 67
staff                 | professionalism               | INTEGER | 0       |          | 0  | 67
staff                 | sportsmanship                 | INTEGER | 0       |          | 0  | 67
staff                 | temperament                   | INTEGER | 0       |          | 0  | 67
staff                 | controversy                   | INTEGER | 0       |          | 0  | 67
staff                 | in_save                       | INTEGER | 1       | 1        | 0  | 71
staff_appointment     | staff_uid                     | INTEGER | 1       |          | 1  | 52
staff_appointment     | chain                         | TEXT    | 1       |          | 2  | 52
staff_appointment     | job_byte                      | INTEGER | 0       |          | 0  | 52
staff_appointment     | employer_id                   | INTEGER | 0       |          | 0  | 52
staff_appointment     | employer_kind                 | TEXT    | 0       |          | 0  | 52
staff_appointment     | wage                          | INTEGER | 0       |          | 0  | 52
staff_appointment     | expiry_packed                 | INTEGER | 0       |          | 0  | 52
tracked_player        | uid                           | INTEGER | 0       |          | 1  | 41
tracked_player        | club                          | INTEGER | 1       | 0        | 0  | 41
tracked_player        | shortlist                     | INTEGER | 1       | 0        | 0  | 41
tracked_player        | since_date_packed             | INTEGER | 0       |          | 0  | 41
player_history        | uid                           | INTEGER | 1       |          | 1  | 41
player_history        | date_packed                   | INTEGER | 1       |          | 2  | 41
player_history        | ca                            | INTEGER | 0       |          | 0  | 41
player_history        | pa                            | INTEGER | 0       |          | 0  | 41
player_history        | value_native                  | INTEGER | 0       |          | 0  | 41
player_history        | reputation_world              | INTEGER | 0       |          | 0  | 41
player_history        | reputation_current            | INTEGER | 0       |          | 0  | 41
attr_history          | uid                           | INTEGER | 1       |          | 1  | 41
attr_history          | date_packed                   | INTEGER | 1       |          | 3  | 41
attr_history          | attr_key                      | TEXT    | 1       |          | 2  | 41
attr_history          | old_value                     | INTEGER | 1       |          | 0  | 41
attr_history          | new_value                     | INTEGER | 1       |          | 0  | 41
scout_note            | id                            | INTEGER | 0       |          | 1  | 43
scout_note            | uid                           | INTEGER | 1       |          | 0  | 43
scout_note            | player_name                   | TEXT    | 1       |          | 0  | 43
scout_note            | kind                          | TEXT    | 1       |          | 0  | 43
scout_note            | text                          | TEXT    | 1       |          | 0  | 43
scout_note            | source                        | TEXT    | 1       | 'user'   | 0  | 43
scout_note            | opponent_club_id              | INTEGER | 0       |          | 0  | 43
scout_note            | created_at                    | TEXT    | 1       |          | 0  | 43
scout_note            | game_date_packed              | INTEGER | 0       |          | 0  | 43
intake_cohort         | uid                           | INTEGER | 0       |          | 1  | 68
intake_cohort         | club_id                       | INTEGER | 0       |          | 0  | 68
intake_cohort         | year                          | INTEGER | 0       |          | 0  | 68
intake_cohort         | first_seen_read_at            | INTEGER | 0       |          | 0  | 68
imported_tactic       | name                          | TEXT    | 0       |          | 1  | 54
imported_tactic       | slots_json                    | TEXT    | 1       |          | 0  | 54
imported_tactic       | imported_at                   | INTEGER | 1       |          | 0  | 54
fm27_interest         | uid                           | INTEGER | 0       |          | 1  | 74
fm27_interest         | class                         | TEXT    | 1       |          | 0  | 74
fm27_interest         | reason                        | TEXT    | 0       |          | 0  | 74
fm27_interest         | read_at                       | INTEGER | 1       |          | 0  | 74
fm27_interest         | game_date_packed              | INTEGER | 1       |          | 0  | 74
fm27_interest         | club_id                       | INTEGER | 1       |          | 0  | 74
fm27_interest         | checked_at                    | INTEGER | 1       |          | 0  | 74
fm27_recruit          | kind                          | TEXT    | 1       |          | 1  | 75
fm27_recruit          | uid                           | INTEGER | 1       |          | 2  | 75
fm27_recruit          | class                         | TEXT    | 1       |          | 0  | 75
fm27_recruit          | reason                        | TEXT    | 0       |          | 0  | 75
fm27_recruit          | read_at                       | INTEGER | 1       |          | 0  | 75
fm27_recruit          | game_date_packed              | INTEGER | 1       |          | 0  | 75
fm27_recruit          | club_id                       | INTEGER | 1       |          | 0  | 75
fm27_recruit          | checked_at                    | INTEGER | 1       |          | 0  | 75
)";

// Every index made by CREATE INDEX (not the automatic key indexes), with its columns, whether it is
// partial and the migration that creates it. idx_attr_filter, made by migration 1 and dropped by 73,
// is checked on its own.
constexpr std::string_view EXPECTED_INDEXES = R"(
table                 | index                         | columns                     | partial | since
player                | idx_player_club               | native_club_id              | 0       | 1
player                | idx_player_nation             | native_nation_id            | 0       | 1
player                | idx_player_human              | is_human                    | 1       | 1
player                | idx_player_ours               | is_ours                     | 1       | 1
player                | idx_player_age                | age                         | 0       | 1
player                | idx_player_ca                 | ca                          | 0       | 1
player                | idx_player_competition        | native_competition_id       | 0       | 2
player                | idx_player_contract_type      | contract_type               | 0       | 19
player_attribute      | idx_attr_rolefit              | attr_key, uid, true_value   | 0       | 31
player                | idx_player_value              | value_native                | 0       | 46
player                | idx_player_wage               | wage_native                 | 0       | 46
player                | idx_player_pa                 | pa                          | 0       | 46
player                | idx_player_rec_score          | rec_score                   | 0       | 46
player                | idx_player_eff_score          | eff_score                   | 0       | 46
player                | idx_player_top_ip             | top_ip_pct                  | 0       | 46
player                | idx_player_top_oop            | top_oop_pct                 | 0       | 46
player                | idx_player_top_ip_proj        | top_ip_proj_pct             | 0       | 46
player                | idx_player_top_oop_proj       | top_oop_proj_pct            | 0       | 46
player                | idx_player_name               | common_name                 | 0       | 46
player                | idx_player_surname            | native_surname              | 0       | 46
player_position       | idx_pos_slot_fam              | slot, familiarity, uid      | 0       | 46
player                | idx_player_release_clause     | release_clause_native       | 0       | 49
player                | idx_player_in_save            | in_save                     | 0       | 66
player                | idx_player_in_save_retiring   | in_save, is_retiring        | 0       | 77
player                | idx_player_search             | uid, in_save, is_retiring, sex, age, pa, ca, is_ours, knowledge_level, scout_percentile, common_name | 0 | 79
player_nationality    | idx_pn_nation                 | nation_id                   | 0       | 6
national_squad        | idx_national_squad_nation     | nation_id, level            | 0       | 17
player_nationality    | idx_player_nationality_nation | nation_id, uid              | 0       | 29
player_trained_status | idx_trained_scope_entity      | scope, entity_id, qualified | 0       | 56
player_homegrown      | idx_homegrown_scope_entity    | scope, entity_id            | 0       | 70
club                  | idx_club_parent               | parent_club_id              | 0       | 1
club                  | idx_club_league               | league_id                   | 0       | 1
staff                 | idx_staff_ca                  | ca                          | 0       | 52
staff                 | idx_staff_pa                  | pa                          | 0       | 52
staff                 | idx_staff_reputation          | reputation                  | 0       | 52
staff_appointment     | idx_staff_appt_employer       | employer_id, employer_kind  | 0       | 52
staff_appointment     | idx_staff_appt_job            | job_byte                    | 0       | 52
staff                 | idx_staff_in_save             | in_save                     | 0       | 71
attr_history          | idx_attr_history_uid_date     | uid, date_packed            | 0       | 41
scout_note            | idx_scout_note_uid            | uid                         | 0       | 43
intake_cohort         | idx_intake_cohort_club_year   | club_id, year               | 0       | 68
)";

// Cuts a line at each separator and trims the spaces around the parts, so the expected tables can
// be padded into aligned columns. "club | name |  | 1" cut at '|' gives "club", "name", "" and
// "1". Only the space character is trimmed, so a tab would stay in the cell and break the
// comparison. There is no escaping: a cell cannot contain the separator itself.
std::vector<std::string> split(std::string_view line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    // The stream needs a std::string, so the view is copied first. The braces matter: with
    // parentheses the line would be parsed as the declaration of a function called in, not as a
    // stream.
    std::istringstream in{std::string(line)};
    // Two separators in a row give an empty part here, so a blank cell keeps its place and the
    // cells after it keep their positions. An empty line gives no parts at all.
    while (std::getline(in, part, separator)) {
        // Both searches return npos when the part is empty or holds only spaces, which is why the
        // position is tested before it is used below.
        auto begin = part.find_first_not_of(' ');
        auto end = part.find_last_not_of(' ');
        // substr takes a length, not an end position, hence the + 1. For "  ca " begin is 2 and
        // end is 3, so two characters are taken from position 2 and the part is "ca". A blank part
        // becomes an empty string, which expected_columns later reads as "no default".
        parts.push_back(begin == std::string::npos ? "" : part.substr(begin, end - begin + 1));
    }
    // std::getline stops at the end of the text without giving the empty part after a final
    // separator. "a|" would yield only "a"; this line adds the second, empty part, so the number
    // of parts is one more than the number of separators for any line that is not empty.
    if (!line.empty() && line.back() == separator) parts.emplace_back();
    return parts;
}

// The rows of a table text after its heading line.
std::vector<std::vector<std::string>> table_rows(std::string_view text) {
    // Rows keep the order of the text. For columns this order is part of what is tested, so rows
    // must not be sorted or regrouped here.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in{std::string(text)};
    std::string line;
    // Set until the first line that is not empty has been passed. The heading is recognised by its
    // position and not by its words, so a table text without a heading would silently lose its
    // first row.
    bool heading = true;
    while (std::getline(in, line)) {
        // The raw strings begin with a line break right after the opening bracket, so the first
        // line read is empty. This test has to come before the heading test: otherwise the empty
        // line would count as the heading, the real heading would become a row, and std::stoul
        // would throw on the word "since".
        if (line.empty()) continue;
        if (heading) {
            heading = false;
            continue;
        }
        // The number of cells is not checked here. The callers index the result directly, up to
        // r[6] for columns and r[4] for indexes, so a row added to the texts needs seven or five
        // cells respectively.
        rows.push_back(split(line, '|'));
    }
    return rows;
}

struct Column {
    // dflt holds the default as SQL source text, quotes included, so the text default of
    // name_source is 'none' with its quotes. It is the word NULL when the column has no default.
    // pk is the 1-based place in the primary key, which may differ from the table order: in
    // national_squad, uid is the second column but the third key part.
    std::string table, name, type, notnull, dflt, pk;
    // The only field used as a number: it decides from which version on the column is expected,
    // and it takes no part in the comparison with SQLite.
    unsigned since;
};

// One row of EXPECTED_INDEXES, kept as text for the same reason as Column.
struct Index {
    // columns is the whole cell, for example "attr_key, uid, true_value". It is not split further,
    // so the names must be in key order and joined by a comma and one space, exactly as
    // actual_indexes joins them. partial is "1" for an index with a WHERE clause and "0"
    // otherwise.
    std::string table, name, columns, partial;
    // First version at which the index is expected. There is no matching field for a removal, so
    // an index that a later migration drops has to be handled in expected_indexes_at.
    unsigned since;
};

// Turns the column text into Column values, in the order of the text. It parses the text anew on
// each call, which keeps the tests free of shared state. std::stoul throws if the last cell does
// not start with a number, so a damaged row stops the test and is not skipped.
std::vector<Column> expected_columns() {
    std::vector<Column> columns;
    for (auto& r : table_rows(EXPECTED_COLUMNS)) {
        // A blank default cell becomes "NULL", the text that the SQLite side has for a missing
        // default; without this, columns without a default would not compare equal. For
        // scout_meta.populated the cells give notnull "1", dflt "0", pk "0" and since 10.
        columns.push_back({r[0], r[1], r[2], r[3], r[4].empty() ? "NULL" : r[4], r[5],
                           static_cast<unsigned>(std::stoul(r[6]))});
    }
    return columns;
}

// Counterpart of expected_columns for the index text. No cell needs translating here, because the
// partial flag is written as the 0 or 1 that SQLite reports.
std::vector<Index> expected_indexes() {
    std::vector<Index> indexes;
    for (auto& r : table_rows(EXPECTED_INDEXES)) {
        indexes.push_back({r[0], r[1], r[2], r[3], static_cast<unsigned>(std::stoul(r[4]))});
    }
    return indexes;
}

// table -> "name type notnull default pk" per column, as the test expects them at a version.
std::map<std::string, std::vector<std::string>> expected_tables_at(unsigned version) {
    std::map<std::string, std::vector<std::string>> tables;
    // The columns of a table are appended in text order. This works for intermediate versions too,
    // because ALTER TABLE ADD COLUMN puts a new column last: within each table the text lists the
    // columns by rising migration number, so leaving out the later ones keeps the rest in their
    // real order.
    for (const Column& c : expected_columns()) {
        // A column whose migration equals the version is kept. League, for example, has four
        // columns at version 10 and gains reputation as its fifth at version 11. A table whose
        // columns are all newer gets no map entry, because the entry is only made by the line
        // below; so a table that appears too early or too late shows up as a difference between
        // the maps.
        if (c.since > version) continue;
        // The field order and the single spaces must match the string built in actual_tables. The
        // entry for scout_meta.populated is "populated INTEGER 1 0 0": type, NOT NULL, default 0,
        // not in the key.
        tables[c.table].push_back(c.name + " " + c.type + " " + c.notnull + " " + c.dflt + " " + c.pk);
    }
    return tables;
}

// Reads the tables the database really has into the same form as expected_tables_at, so the two
// maps can be compared directly. The columns come from SQLite's parsed schema and not from the
// CREATE text, so the formatting of the SQL plays no part here; it does in schema_dump.
std::map<std::string, std::vector<std::string>> actual_tables(Connection& db) {
    std::map<std::string, std::vector<std::string>> tables;
    // Tables whose names start with sqlite_ belong to SQLite itself, such as sqlite_sequence,
    // which exists once a table uses AUTOINCREMENT. schema_version holds the version bookkeeping
    // and is not listed in EXPECTED_COLUMNS, so it has to be left out here as well or the maps
    // could not be equal.
    for (auto& row : query_rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                    "AND name NOT LIKE 'sqlite_%' AND name <> 'schema_version'")) {
        // Creates the entry before any column is read. The reference stays valid while the loop
        // fills it, since nothing else is inserted into the map meanwhile and std::map does not
        // move its elements anyway.
        auto& columns = tables[row[0]];
        // table_xinfo is used instead of table_info because it also returns hidden and generated
        // columns, which table_info leaves out; such a column could otherwise be added without any
        // test noticing. notnull is quoted because NOTNULL is an SQLite keyword. Ordering by cid
        // gives the table order that the expected lists are written in.
        for (auto& c : query_rows(db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                                      "FROM pragma_table_xinfo('" +
                                          row[0] + "') ORDER BY cid")) {
            // 0 marks an ordinary column. Other values stand for generated columns or hidden
            // columns of virtual tables, which the expected text has no cell for. The check only
            // records a failure and goes on, so the column still enters the list and the
            // comparison shows it too.
            EXPECT_EQ(c[5], "0") << row[0] << "." << c[0] << " is a hidden column";
            // c[3] is the default and reads NULL when there is none, which is what
            // expected_columns puts in place of a blank cell.
            columns.push_back(c[0] + " " + c[1] + " " + c[2] + " " + c[3] + " " + c[4]);
        }
    }
    return tables;
}

// Builds one string per index expected at a version, for example "player idx_player_club
// (native_club_id) partial=0". A set is enough because, unlike columns, indexes have no order that
// matters, and their names are unique within a database.
std::set<std::string> expected_indexes_at(unsigned version) {
    std::set<std::string> indexes;
    for (const Index& i : expected_indexes()) {
        // Indexes are filtered by the migration that creates them, with the version itself
        // included: idx_player_in_save_retiring is absent at 76 and present from 77 on.
        if (i.since <= version)
            indexes.insert(i.table + " " + i.name + " (" + i.columns + ") partial=" + i.partial);
    }
    // The lists only know a first version, so the one index with a limited life is added by hand:
    // expected at 72, gone at 73. No lower bound is needed because the lowest version tested is 1,
    // which already has it. The string must follow the same form as the line above it, since it is
    // compared as plain text.
    if (version < 73) indexes.insert("player_attribute idx_attr_filter (attr_key, true_value) partial=0");
    return indexes;
}

// Describes each index of the database in the same form as expected_indexes_at. It needs three
// sources: sqlite_master for the names, index_info for the key columns, and index_list for the
// partial flag. The condition of a partial index is not part of the string and is checked
// separately for the two indexes that have one.
std::set<std::string> actual_indexes(Connection& db) {
    std::set<std::string> indexes;
    // SQLite makes indexes of its own for PRIMARY KEY and UNIQUE constraints and stores no SQL
    // text for them. The sql IS NOT NULL condition therefore leaves only those made by CREATE
    // INDEX, which are the ones the expected text lists.
    for (auto& row : query_rows(
             db, "SELECT tbl_name, name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")) {
        std::string columns;
        // seqno is the position within the index key. The order matters, because an index on (uid,
        // date_packed) serves other queries than one on (date_packed, uid), so two indexes with
        // the same columns in another order must not compare equal.
        for (auto& c :
             query_rows(db, "SELECT name FROM pragma_index_info('" + row[1] + "') ORDER BY seqno")) {
            // The comma goes in front of a name only when something is already there, so "slot",
            // "familiarity" and "uid" become "slot, familiarity, uid" with no comma at either end.
            columns += (columns.empty() ? "" : ", ") + c[0];
        }
        std::string partial = query_value(db, "SELECT partial FROM pragma_index_list('" + row[0] +
                                                  "') WHERE name = '" + row[1] + "'");
        indexes.insert(row[0] + " " + row[1] + " (" + columns + ") partial=" + partial);
    }
    return indexes;
}

// Compares table by table instead of comparing the two maps at once, so a failure names the table
// and shows a short list. EXPECT_EQ lets the loop go on, so one run reports each table that
// differs.
TEST(SaveSchema, NewDatabaseHasEveryTableAndColumnInOrder) {
    Connection db = save_db_at(79);
    auto expected = expected_tables_at(79);
    auto actual = actual_tables(db);
    for (const auto& [table, columns] : expected) {
        SCOPED_TRACE(table);
        // operator[] adds an empty entry when the table does not exist, so a missing table fails
        // here as an empty list against the expected columns. This is also why actual cannot be
        // const.
        EXPECT_EQ(actual[table], columns);
    }
    // Finds tables that exist but are not expected, which the loop does not visit. Missing tables
    // do not change this count, because the loop has added empty entries for them, but they have
    // already failed above. The check has to stay after the loop's comparisons to be read in this
    // way.
    EXPECT_EQ(actual.size(), expected.size());
}

// Set equality works in both directions, so an index that was added without being listed fails
// just as a missing one does.
TEST(SaveSchema, NewDatabaseHasExactlyTheListedIndexes) {
    Connection db = save_db_at(79);
    EXPECT_EQ(actual_indexes(db), expected_indexes_at(79));
    // The set only holds partial=1 for this index, so a changed condition would go unnoticed
    // there. The pattern has no % at the end, so the stored CREATE INDEX text must end with
    // exactly this condition; extending it, even by a harmless AND, makes LIKE answer 0. Spacing
    // counts as well, while letter case does not, as LIKE ignores it for ASCII letters.
    EXPECT_EQ(
        query_value(
            db, "SELECT sql LIKE '%WHERE is_human = 1' FROM sqlite_master WHERE name = 'idx_player_human'"),
        "1");
    // The same check for the other partial index. With is_human these are the two rows marked
    // partial in EXPECTED_INDEXES; a further partial index would need its own check to have its
    // condition tested.
    EXPECT_EQ(
        query_value(db,
                    "SELECT sql LIKE '%WHERE is_ours = 1' FROM sqlite_master WHERE name = 'idx_player_ours'"),
        "1");
}

// Covers two properties that the column strings do not show directly: which columns refer to other
// tables, and which tables are declared WITHOUT ROWID.
TEST(SaveSchema, ForeignKeysAndRowidlessTablesAreAsDeclared) {
    // The database stops at version 76. By the lists above, the migrations after it add the
    // read_mark table and two indexes, so read_mark is not looked at in this test.
    Connection db = save_db_at(76);
    Rows keys;
    for (auto& row : query_rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        // from, table and to are SQL keywords and need the quotes when used as column names. The
        // rows of one table come in no requested order, which is fine while no table has more than
        // one foreign key; a second key on a table would call for an ORDER BY to keep the
        // comparison stable.
        for (auto& k :
             query_rows(db, "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list('" +
                                row[0] + "')")) {
            // Row layout: referring table, its column, the table referred to, the column there,
            // and the ON DELETE action. The ON UPDATE action is not read, so a change to it would
            // not be noticed here.
            keys.push_back({row[0], k[0], k[1], k[2], k[3]});
        }
    }
    // NO ACTION is also what SQLite reports when no ON DELETE clause is written: a club or nation
    // that is still referred to cannot be deleted. CASCADE removes the dependent rows together
    // with the player. Other tables with a uid, such as player_stats and player_nationality, are
    // absent from this list, so no foreign key clears their rows when a player is deleted.
    const Rows expected = {
        {"club", "parent_club_id", "club", "id", "NO ACTION"},
        {"league", "nation_id", "nation", "id", "NO ACTION"},
        {"player_attribute", "uid", "player", "uid", "CASCADE"},
        {"player_managed", "uid", "player", "uid", "CASCADE"},
        {"player_position", "uid", "player", "uid", "CASCADE"},
    };
    EXPECT_EQ(keys, expected);

    // wr is 1 for a table declared WITHOUT ROWID. The difference is more than storage: SQLite
    // enforces NOT NULL on the key columns of such a table, while an ordinary table accepts NULL
    // in a key that is not an INTEGER PRIMARY KEY. So turning one kind into the other also changes
    // which rows are accepted.
    Rows rowidless = query_rows(db, "SELECT name FROM pragma_table_list WHERE wr = 1 ORDER BY name");
    // Sorted by name like the query. Each row has one cell, hence the inner braces.
    const Rows expected_rowidless = {{"attr_history"},
                                     {"player_history"},
                                     {"player_homegrown"},
                                     {"player_homegrown_rule"},
                                     {"player_trained_status"}};
    EXPECT_EQ(rowidless, expected_rowidless);
}

// Writes the whole catalogue as text, one entry per object, so that two databases can be compared
// by a single string. It takes the stored SQL literally, so CHECK clauses, defaults, index
// conditions, and even spacing and the order of clauses count. This is stricter than actual_tables
// and also covers any triggers and views.
std::string schema_dump(Connection& db) {
    std::string dump;
    // Sorted by type and name because the natural order of sqlite_master depends on when the
    // objects were created, and that may differ between an upgraded database and a new one without
    // being a difference in the schema.
    for (auto& row :
         query_rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")) {
        // Automatic indexes are included here, unlike in actual_indexes. They have no SQL text but
        // still have a name and a table, so a lost UNIQUE or key index shows up as a missing line.
        dump += row[0] + " " + row[1] + " " + row[2] + ": " + row[3] + "\n";
    }
    return dump;
}

// The parameter is a schema version. The fixture has no members, as each test opens its own
// database. The leading :: selects GoogleTest's namespace, since plain testing is used in this
// code for the database helpers.
class SaveSchemaAtVersion : public ::testing::TestWithParam<unsigned> {};

// Checks the result of each migration and not only the final state, so a column or index that
// arrives in the wrong migration is found even if the newest schema comes out right. At version
// 12, for example, the player_stats list has to end with avg_rating; at 13 the saves columns and
// goals_conceded follow it.
TEST_P(SaveSchemaAtVersion, HasExactlyTheColumnsAndIndexesAddedSoFar) {
    unsigned version = GetParam();
    Connection db = save_db_at(version);
    // The maps are compared whole, so tables that come too early fail as well: at version 9 there
    // must be no scout_meta, whose columns are listed from 10 on.
    EXPECT_EQ(actual_tables(db), expected_tables_at(version));
    // At version 1 the expected set has nine entries: the eight listed with migration 1, plus
    // idx_attr_filter, which expected_indexes_at adds itself.
    EXPECT_EQ(actual_indexes(db), expected_indexes_at(version));
}

// Ensures that a save file last written at an older version ends up with the same schema as a new
// one. Comparing the text of schema_dump makes this exact, so a migration that rebuilds a table
// must reproduce the same CREATE statement on both paths.
TEST_P(SaveSchemaAtVersion, UpgradedToTheNewestEqualsADatabaseCreatedThere) {
    Connection upgraded = save_db_at(GetParam());
    // Continues from the version given by the parameter to 79. For the parameter 79 the start and
    // target are the same, so that case shows that asking for the version already reached leaves
    // the schema as it is. Only the schema is examined; the test puts no rows of its own into the
    // database before upgrading it.
    testing::migrate_save_to(upgraded, 79);
    // A second, separate database serves as the reference, so the two schemas are reached
    // independently of each other.
    Connection created = save_db_at(79);
    EXPECT_EQ(schema_dump(upgraded), schema_dump(created));
    // schema_dump reads only sqlite_master and so covers the definition of schema_version but not
    // its contents. The recorded number needs its own check: if it lagged behind, the schema could
    // be right while the next upgrade started from the wrong place. The value is compared as text,
    // like the other query results.
    EXPECT_EQ(query_value(upgraded, "SELECT version FROM schema_version WHERE component = 'save'"), "79");
}

// Range leaves out its upper end, so the values are 1 to 79, and with two tests per value this
// gives 158 cases. When migration 80 is added, the end has to become 81, and the literal 79 in the
// upgrade test and the new-database tests has to move along with the expected texts.
INSTANTIATE_TEST_SUITE_P(EveryMigration, SaveSchemaAtVersion, ::testing::Range(1u, 80u));

// One scenario for the constraint test, run in a fixed sequence: setup, then statement, then
// check. The fields are filled by position in the list of cases, so their order here must not
// change without changing the cases too.
struct ConstraintCase {
    // Shown through SCOPED_TRACE when the case fails, so it should say which rule is being tested.
    std::string_view what;
    // May hold several statements separated by semicolons. Rows that others refer to must come
    // first, for instance the player before his attributes, because the foreign keys are enforced
    // while the setup runs.
    std::string_view setup;     // statements that must succeed
    // Kept apart from the setup because only its outcome is judged. Cases that merely look at a
    // new database use SELECT 1 here, which changes nothing.
    std::string_view statement; // the statement under test
    // Compared with the full message and not just a part of it. For an unnamed CHECK, SQLite puts
    // the text of the condition into the message, so rewording a CHECK in a migration changes the
    // text expected here even when its meaning stays the same.
    std::string_view error;     // its expected error; empty when it must succeed
    // Several columns are often joined with || to get a single value. NULL joined to anything
    // gives NULL, so columns that may be NULL are wrapped in ifnull(..., 'NULL') to remain visible
    // in the result.
    std::string_view check;     // a query answering one value afterwards (optional)
    // The answer of check as text; it is not looked at when check is empty.
    std::string_view expected;
};

// Tests how the schema behaves, where the tests above only compare its description. The foreign
// key cases also show that the connection enforces them: in SQLite this is a setting of each
// connection and is normally off, and without it the orphan inserts would succeed and the cascade
// would delete nothing.
TEST(SaveSchema, ConstraintsAndDefaultsHoldOnANewDatabase) {
    // Failing inserts fill the other required columns, so only the rule under test can reject
    // them. For the player defaults, name_source gives "none", nine flags and levels give 0 and
    // in_save gives 1, hence "none0000000001". For the note ids, the setup creates 1 and 2 and
    // deletes 2; the next insert gets 3, where a plain INTEGER PRIMARY KEY would hand out 2 again,
    // and the default source follows, giving "3user".
    const ConstraintCase cases[] = {
        {"a new database has no save_meta row and one unpopulated scout_meta row", "", "SELECT 1", "",
         "SELECT (SELECT COUNT(*) FROM save_meta) || '/' || group_concat(id || ',' || populated || ',' || "
         "player_count || ',' || ifnull(populated_at, 'NULL')) FROM scout_meta",
         "0/1,0,0,NULL"},
        {"scout_meta holds only id 1", "", "INSERT INTO scout_meta (id) VALUES (2)",
         "CHECK constraint failed: id = 1", "", ""},
        {"a new database has one read_mark row, no read begun", "", "SELECT 1", "",
         "SELECT group_concat(id || ',' || ifnull(begun_at, 'NULL') || ',' || ifnull(finished_at, 'NULL')) "
         "FROM read_mark",
         "1,NULL,NULL"},
        {"read_mark holds only id 1", "", "INSERT INTO read_mark (id) VALUES (2)",
         "CHECK constraint failed: id = 1", "", ""},
        {"a second save_meta row is accepted by SQL",
         "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count, "
         "reader_version) VALUES ('a', 1, 2026, '26', 1, 0, 'r')",
         "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count, "
         "reader_version) VALUES ('b', 1, 2026, '26', 2, 0, 'r')",
         "", "SELECT COUNT(*) FROM save_meta", "2"},
        {"player defaults", "", "INSERT INTO player (uid, idx, age, dob_year) VALUES (1, 0, 20, 2006)", "",
         "SELECT name_source || knowledge_level || scout_percentile || transfer_listed || loan_listed || "
         "not_for_sale || is_retiring || is_player_coach || is_human || is_ours || in_save FROM player",
         "none0000000001"},
        {"attributes need their player", "",
         "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (9, 'pace', 10)",
         "FOREIGN KEY constraint failed", "", ""},
        {"deleting a player deletes his attributes, positions and managed row",
         "INSERT INTO player (uid, idx, age, dob_year) VALUES (1, 0, 20, 2006);"
         "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (1, 'pace', 10);"
         "INSERT INTO player_position (uid, slot, familiarity) VALUES (1, 'ST', 20);"
         "INSERT INTO player_managed (uid) VALUES (1)",
         "DELETE FROM player WHERE uid = 1", "",
         "SELECT (SELECT COUNT(*) FROM player_attribute) + (SELECT COUNT(*) FROM player_position) + (SELECT "
         "COUNT(*) FROM player_managed)",
         "0"},
        {"player_stats starts and sub_apps have no default", "",
         "INSERT INTO player_stats (uid, minutes) VALUES (1, 90)", "",
         "SELECT ifnull(starts, 'NULL') || ifnull(sub_apps, 'NULL') FROM player_stats", "NULLNULL"},
        {"player_nationality defaults", "", "INSERT INTO player_nationality (uid, nation_id) VALUES (1, 2)",
         "",
         "SELECT status || total_caps || youth_caps || is_non_fifa || ifnull(competitive_caps, 'NULL') || "
         "ifnull(residency_days, 'NULL') FROM player_nationality",
         "NoInfo000NULLNULL"},
        {"a national_squad row without a level is a Senior row", "",
         "INSERT INTO national_squad (nation_id, uid) VALUES (1, 2)", "", "SELECT level FROM national_squad",
         "Senior"},
        {"one player_homegrown row per player, scope, entity and category",
         "INSERT INTO player_homegrown (uid, scope, entity_id, hgty) VALUES (1, 'club', 5, 1);"
         "INSERT INTO player_homegrown (uid, scope, entity_id, hgty) VALUES (1, 'club', 5, 2)",
         "INSERT INTO player_homegrown (uid, scope, entity_id, hgty) VALUES (1, 'club', 5, 1)",
         "UNIQUE constraint failed: player_homegrown.uid, player_homegrown.scope, "
         "player_homegrown.entity_id, player_homegrown.hgty",
         "", ""},
        {"a club's parent must be stored first", "",
         "INSERT INTO club (id, name, parent_club_id) VALUES (2, 'B', 1)", "FOREIGN KEY constraint failed",
         "", ""},
        {"a club without parent is accepted", "",
         "INSERT INTO club (id, name, parent_club_id) VALUES (2, 'B', NULL)", "", "", ""},
        {"a league's nation must be stored first", "",
         "INSERT INTO league (id, name, nation_id) VALUES (1, 'L', 7)", "FOREIGN KEY constraint failed", "",
         ""},
        {"a nation inserted with id and name has all four EU flags 0", "",
         "INSERT INTO nation (id, name) VALUES (1, 'France')", "",
         "SELECT is_eu_member || is_eea_extra || is_swiss_style || counts_as_eu_default FROM nation", "0000"},
        {"staff_appointment chains are 'full' and 'nation'", "",
         "INSERT INTO staff_appointment (staff_uid, chain) VALUES (1, 'club')",
         "CHECK constraint failed: chain IN ('full', 'nation')", "", ""},
        {"employer_kind may be NULL", "",
         "INSERT INTO staff_appointment (staff_uid, chain, employer_kind) VALUES (1, 'full', NULL)", "", "",
         ""},
        {"staff rows start in the save", "", "INSERT INTO staff (uid) VALUES (1)", "",
         "SELECT in_save FROM staff", "1"},
        {"a note id is never reused",
         "INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (1, 'A', 'k', 't', 'now');"
         "INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (1, 'A', 'k', 't', 'now');"
         "DELETE FROM scout_note WHERE id = 2",
         "INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (1, 'A', 'k', 't', 'now')",
         "", "SELECT max(id) || source FROM scout_note", "3user"},
        {"the first intake sighting stays",
         "INSERT OR IGNORE INTO intake_cohort (uid, club_id, year) VALUES (1, 10, 2026)",
         "INSERT OR IGNORE INTO intake_cohort (uid, club_id, year) VALUES (1, 11, 2027)", "",
         "SELECT club_id || '/' || year FROM intake_cohort", "10/2026"},
        {"tracked_player flags default to 0", "", "INSERT INTO tracked_player (uid) VALUES (1)", "",
         "SELECT club || shortlist FROM tracked_player", "00"},
        {"fm27_interest classes", "",
         "INSERT INTO fm27_interest (uid, class, read_at, game_date_packed, club_id, checked_at) VALUES (1, "
         "'maybe', 1, 1, 1, 1)",
         "CHECK constraint failed: class IN ('interested', 'notInterested', 'unknown')", "", ""},
        {"fm27_recruit no longer takes kind 'staff'", "",
         "INSERT INTO fm27_recruit (kind, uid, class, read_at, game_date_packed, club_id, checked_at) VALUES "
         "('staff', 1, 'unknown', 1, 1, 1, 1)",
         "CHECK constraint failed: kind IN ('loan', 'staff_reserves', 'staff_youth')", "", ""},
        {"fm27_recruit takes 'staff_youth'", "",
         "INSERT INTO fm27_recruit (kind, uid, class, read_at, game_date_packed, club_id, checked_at) VALUES "
         "('staff_youth', 1, 'unknown', 1, 1, 1, 1)",
         "", "SELECT COUNT(*) FROM fm27_recruit", "1"},
        {"player_trained_status key columns cannot hold NULL", "",
         "INSERT INTO player_trained_status (uid, scope, entity_id, age_window) VALUES (1, 'club', NULL, '15 "
         "- 21')",
         "NOT NULL constraint failed: player_trained_status.entity_id", "", ""},
    };
    // The cases do not depend on each other and may be reordered or extended freely.
    for (const auto& c : cases) {
        // The text is attached to any failure reported until the end of this pass, which is the
        // only way to tell the cases apart, as they share the same lines of code.
        SCOPED_TRACE(c.what);
        // A fresh database for each case keeps rows from leaking into the next one; many cases use
        // uid 1 or count whole tables and would otherwise clash. Two cases query read_mark, which
        // exists from version 78 on, so the number cannot be lower than this.
        Connection db = save_db_at(78);
        // The setup goes through the helper, whereas the statement under test is run directly on
        // the connection so that its error can be examined.
        if (!c.setup.empty()) exec(db, c.setup);
        // The outcome is kept and not asserted at once, because a failure is the desired result
        // for the cases that name an error.
        auto result = db.execute_batch(c.statement);
        // An empty error text means that success is expected, so a case which should fail has to
        // spell out its message; leaving it blank would turn the case into its opposite.
        if (c.error.empty()) {
            // The message is only evaluated when the check fails, so error() is not asked of a
            // successful result.
            EXPECT_TRUE(result) << result.error();
        } else {
            // An ASSERT and not an EXPECT, because the next line reads the error and that needs a
            // failed result. It leaves the whole test function, so if a statement is accepted that
            // should be rejected, the remaining cases do not run.
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.error);
        }
        // Also reached after an expected failure, so a case could verify that a rejected statement
        // left nothing behind. In the present list the cases that name an error have no check.
        if (!c.check.empty()) {
            // Looks at the state after the statement. In the intake case the second INSERT OR
            // IGNORE succeeds without an error, and only this query shows that the row still says
            // 10/2026 and was not replaced by 11/2027.
            EXPECT_EQ(query_value(db, c.check), c.expected);
        }
    }
}

} // namespace
} // namespace tessary::db
