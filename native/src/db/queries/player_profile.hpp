/*
 * Defines what a player profile holds, the statement that fetches it and the JSON keys it is
 * written under. query_player_profile first takes a ProfileReachContext, then runs PROFILE_SELECT
 * and hands its row to read_player_profile_row, which fills the plain fields and the verdicts; the
 * lists and statistics are added after that. The Record specialisations at the end tie each member
 * to its key. The select list, the reader's positions, the members, the key tuple and the two
 * counts describe the same data, so a new column usually means a change in several of them.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/eligibility.hpp"
#include "db/queries/player_attrs.hpp"
#include "db/queries/player_stats.hpp"
#include "json/record.hpp"

// Everything the player profile shows about one player of the open save: one wide row read by position,
// the two reach verdicts against the managed club, then the lists of his attributes, positions,
// nationalities, statistics and homegrown statuses.
namespace tessary::db::queries {

// A trained-at status: scope "club" or "nation", the club's or nation's id and name, the game's category.
struct HomegrownEntry {
    // Tells which table entity_id belongs to: the same number can be a club under one scope and a
    // nation under the other.
    std::string scope;
    std::int64_t entity_id = 0;
    // Optional, so an entry can stand with its id alone when no name is known.
    std::optional<std::string> entity_name;
    std::int64_t hgty = 0;
    // Compares all four members, so an entry without a name differs from one with a name even when
    // the ids agree.
    bool operator==(const HomegrownEntry&) const = default;
};

// One player's profile as plain owned data, with no tie to the statement or connection it came
// from. Optional members tell an unknown value from a real 0, and the plain ones have start
// values, so a fresh object is well defined before a row is read. Members stand in the same order
// as the keys in the Record below.
struct PlayerProfile {
    using Int32 = std::optional<std::int32_t>;
    using Int64 = std::optional<std::int64_t>;
    using Text = std::optional<std::string>;

    std::int64_t uid = 0;
    Text common_name;
    // Not part of the wide row: the row reader leaves this list empty and the flag after it false.
    std::vector<HomegrownEntry> homegrown;
    bool homegrown_any_data = false;
    Text native_full;
    Text birth_city;
    std::int32_t age = 0;
    // All read as 32-bit figures, each absent on its own. The current and world reputations also
    // enter both verdicts, while the home reputation is for show.
    Int32 dob_year, dob_doy, height_cm, body_type, foot_left, foot_right, reputation_current, reputation_home,
        reputation_world, ca, pa;
    // Value and wage_native come from the player table and are weighed in the verdicts.
    // wage_managed comes from player_managed, so it is absent for a player without a row there,
    // and no verdict uses it.
    Int64 value_native, wage_native, wage_managed;
    Int32 condition;
    // Absent means the save does not say, which is different from false. The encoded profile keeps
    // that difference only if readers do not default it.
    std::optional<bool> is_injured;
    Int32 match_sharpness, fatigue, morale;
    Int64 transfer_offer_options, ethnicity, skin_tone;
    // True when a staff row has the same uid and in_save = 1; a staff row with in_save = 0 does
    // not count.
    bool has_staff_record = false;
    // Worked out in the statement and always one of three texts. No condition or an injury gives
    // Red. Condition 90 with sharpness 7500 gives Green, and condition 85 with 7000 just reaches
    // it. Condition 90 with no sharpness counts as sharpness 0 and gives Yellow. A player without
    // a player_managed row has no condition, so he shows Red.
    std::string fitness_status;
    Text best_position_short, traits_json;
    // Absent for a free agent. After query_player_profile this may be the parent club of the
    // affiliate the player belongs to, so it need not match native_club_id in the player table.
    Int64 club_id;
    Text club_name;
    // Text that can be shown as it stands: the club's name, 'Free Agent' without a club, or 'Club
    // #123' when club 123 has no name. In that last case club_name is absent, so code that needs
    // to know whether a real name exists should test club_name.
    std::string club_display;
    Int64 nation_id;
    Text nation_name;
    // Falls back to 'Nation #' and the id when the nation has no name, in the same way as
    // club_display.
    std::string nation_display;
    Int64 competition_id;
    Text competition_name;
    // Falls back to 'Competition #' and the id when the competition has no league row or no name.
    std::string competition_display;
    // These three describe the league of the player's own competition. They stay so for a player
    // on loan, although his verdicts then use the lending club's league, and they do not change
    // when a parent club replaces the affiliate.
    Int64 league_reputation;
    Int32 league_tier;
    Int64 league_nation_id;
    bool is_human = false;
    bool is_ours = false;
    std::int64_t knowledge_level = 0;
    std::int64_t scout_percentile = 0;
    Text gender;
    Int64 sex;
    Text contract_remaining_text;
    // Packed dates are carried as the stored integers; neither the reader nor the JSON mapping
    // unpacks them.
    Int64 contract_expiry_packed, contract_start_packed;
    // agreed_playing_time here is the player_managed figure. The verdicts use the player table's
    // column of the same name, so the two can differ.
    Int32 contract_length_days, squad_number, caps, intl_goals, u21_apps, u21_goals, agreed_playing_time;
    // Drawn from two tables: the clause, the fees and the bonuses up to assist_bonus are in the
    // player table, while the signing date, loyalty bonus and agent fees come from player_managed
    // and are absent without a row there.
    Int64 release_clause_native, appearance_fee, goal_bonus, clean_sheet_bonus, unused_sub_fee, assist_bonus,
        sign_date_packed, loyalty_bonus, agent_fees;
    // False for this flag and the next two can mean either a stored 0 or no value at all, since
    // the reader folds both into false.
    bool listed_by_request = false;
    bool set_for_release = false;
    bool unavailable_for_loan = false;
    // The exact text 'Loan' has an effect beyond display: the statement joins the lending club
    // only for that value, and that club decides whose figures the verdicts use.
    Text contract_type;
    bool is_retiring = false;
    bool is_player_coach = false;
    // The market flags are shown as stored; none of them is passed to the verdicts, so a player
    // not for sale can still have a transfer verdict.
    bool transfer_listed = false;
    bool loan_listed = false;
    bool not_for_sale = false;
    Text injury_type;
    Int32 injury_severity;
    // The transfer verdict is judged with the managed club's value and wage caps, the loan verdict
    // without them, so the two can disagree for an expensive player. Each is absent when no
    // verdict could be given.
    Text transfer_realism, loan_realism;
    // The club that owns the contract, filled for other contract types as well as loans. Its
    // presence alone therefore does not show that the player is on loan. The name can be absent
    // while the id is set.
    Int64 parent_club_id;
    Text parent_club_name, best_role, personality, hidden_attrs_json, nation_code3, nation_short;
    // Read from player_managed, so both are absent for a player without a row there.
    std::optional<double> xg, xa;
    // This list and the two after it are empty as they leave the row reader, so a profile taken
    // straight from that function says nothing about the player's attributes, positions or
    // nations.
    std::vector<AttributeEntry> attributes;
    std::vector<PositionEntry> positions;
    std::vector<EligibleNation> eligible_nations;
    // Optional as a whole: a player without statistics has no row here, which differs from a row
    // of zeros.
    std::optional<PlayerStatsRow> stats;
    // All from the player table and passed on as stored. future_transfer_club_id may name a club
    // that has no row in the save.
    Int64 happiness, pt_happiness, squad_status_prev, future_pt_promise, future_pt_promise_year,
        future_transfer_club_id, future_transfer_date, loan_buy_fee, sell_on_pct;
    // Looked up through a join on future_transfer_club_id, so it is absent both when no move is
    // set and when the club or its name is unknown.
    Text future_transfer_club_name;

    // Member by member and exact, including the doubles and the order of the list entries. An
    // absent figure is not equal to 0.
    bool operator==(const PlayerProfile&) const = default;
};

// Positions 0 to 104 of PROFILE_SELECT. Appending an expression takes position 105 and raises this
// to 106.
inline constexpr int PROFILE_COLUMNS = 105;
// Counts keys, not columns, so it moves separately from the count above. Of the 105 columns, 7
// serve the verdicts alone (73, 77 and 79 to 83), which leaves 98 members. Eight more do not come
// from a column: the two verdicts, homegrown and its flag, attributes, positions, eligible_nations
// and stats. That makes 106.
inline constexpr std::size_t PROFILE_JSON_KEYS = 106;

// The managed club's figures the two reach verdicts are judged against; each may be absent.
struct ProfileReachContext {
    // The two caps apply to the transfer verdict; read_player_profile_row clears its own copies
    // before the loan verdict and leaves this context as it was, so one context can serve many
    // rows.
    std::optional<std::int64_t> value_cap;
    std::optional<std::int64_t> wage_cap;
    std::optional<std::int32_t> managed_club_reputation;
    // Absent as well when the stored reputation does not fit 32 bits, so an out-of-range figure is
    // dropped and not cut down to a wrong one.
    std::optional<std::int32_t> managed_league_reputation;
    // Tier and nation are filled from one lookup and belong together. Replacing one without the
    // other would describe a league that does not exist in the save.
    std::optional<std::int32_t> managed_league_tier;
    std::optional<std::int64_t> managed_league_nation;
    bool operator==(const ProfileReachContext&) const = default;
};

// The reach context of the open save; never fails (a figure whose source fails is absent). An FM27
// career has no managed club reputation, so its verdicts are null.
ProfileReachContext read_profile_reach_context(Connection& connection);

// The profile statement for the player ?1: its select list by position, then its joins. Rows are read by
// position, so an expression is only ever appended, never moved.
inline constexpr std::string_view PROFILE_SELECT =
    "SELECT "
    "p.uid, "                     // 0
    "p.common_name, "             // 1
    "p.native_full, "             // 2
    "p.age, "                     // 3
    "p.ca, "                      // 4
    "p.pa, "                      // 5
    "p.value_native, "            // 6
    "p.wage_native, "             // 7
    "m.wage_managed, "            // 8
    "p.native_club_id, "          // 9
    "c.name, "                    // 10
    "p.native_nation_id, "        // 11
    "n.name, "                    // 12
    "p.is_human, "                // 13
    "p.is_ours, "                 // 14
    "m.gender, "                  // 15
    "m.contract_remaining_text, " // 16
    "m.best_role, "               // 17
    "m.personality, "             // 18
    "m.xg, "                      // 19
    "m.xa, "                      // 20
    "CASE WHEN p.native_club_id IS NULL THEN 'Free Agent' WHEN c.name IS NOT NULL THEN c.name "
    "ELSE 'Club #' || p.native_club_id END, " // 21
    "CASE WHEN p.native_nation_id IS NULL THEN '' WHEN n.name IS NOT NULL THEN n.name "
    "ELSE 'Nation #' || p.native_nation_id END, " // 22
    "p.native_competition_id, "                   // 23
    "l.name, "                                    // 24
    "CASE WHEN p.native_competition_id IS NULL THEN '' WHEN l.name IS NOT NULL THEN l.name "
    "ELSE 'Competition #' || p.native_competition_id END, " // 25
    "p.dob_year, "                                          // 26
    "p.height_cm, "                                         // 27
    "p.foot_left, "                                         // 28
    "p.foot_right, "                                        // 29
    "p.reputation_current, "                                // 30
    "p.reputation_home, "                                   // 31
    "p.reputation_world, "                                  // 32
    "m.condition, "                                         // 33
    "m.is_injured, "                                        // 34
    "m.best_position_short, "                               // 35
    "m.traits_json, "                                       // 36
    "p.birth_city, "                                        // 37
    "m.match_sharpness, "                                   // 38
    "m.fatigue, "                                           // 39
    "CASE WHEN m.condition IS NULL OR m.is_injured = 1 THEN 'Red' "
    "WHEN m.condition >= 85 AND COALESCE(m.match_sharpness,0) >= 7000 THEN 'Green' ELSE 'Yellow' END, " // 40
    "m.contract_expiry_packed, "                                                                        // 41
    "m.contract_length_days, "                                                                          // 42
    "m.squad_number, "                                                                                  // 43
    "m.caps, "                                                                                          // 44
    "p.dob_doy, "                                                                                       // 45
    "m.contract_start_packed, "                                                                         // 46
    "p.knowledge_level, "                                                                               // 47
    "p.sex, "                                                                                           // 48
    "l.reputation, "                                                                                    // 49
    "p.contract_type, "                                                                                 // 50
    "p.is_retiring, "                                                                                   // 51
    "oc.id, "                                                                                           // 52
    "oc.name, "                                                                                         // 53
    "p.transfer_listed, "                                                                               // 54
    "p.loan_listed, "                                                                                   // 55
    "p.not_for_sale, "                                                                                  // 56
    "m.injury_type, "                                                                                   // 57
    "m.injury_severity, "                                                                               // 58
    "p.body_type, "                                                                                     // 59
    "m.agreed_playing_time, "                                                                           // 60
    "m.sign_date_packed, "                                                                              // 61
    "m.loyalty_bonus, "                                                                                 // 62
    "m.agent_fees, "                                                                                    // 63
    "m.listed_by_request, "                                                                             // 64
    "m.set_for_release, "                                                                               // 65
    "m.unavailable_for_loan, "                                                                          // 66
    "m.intl_goals, "                                                                                    // 67
    "m.u21_apps, "                                                                                      // 68
    "m.u21_goals, "                                                                                     // 69
    "p.hidden_attrs_json, "                                                                             // 70
    "n.code3, "                                                                                         // 71
    "n.short_name, "                                                                                    // 72
    "p.club_reputation, "                                                                               // 73
    "p.is_player_coach, "                                                                               // 74
    "l.tier, "                                                                                          // 75
    "l.nation_id, "                                                                                     // 76
    "p.agreed_playing_time, "                                                                           // 77
    "p.release_clause_native, "                                                                         // 78
    "ocl.id, "                                                                                          // 79
    "ocl.reputation, "                                                                                  // 80
    "oll.reputation, "                                                                                  // 81
    "oll.tier, "                                                                                        // 82
    "oll.nation_id, "                                                                                   // 83
    "p.scout_percentile, "                                                                              // 84
    "p.happiness, "                                                                                     // 85
    "p.pt_happiness, "                                                                                  // 86
    "p.squad_status_prev, "                                                                             // 87
    "p.future_pt_promise, "                                                                             // 88
    "p.future_pt_promise_year, "                                                                        // 89
    "p.future_transfer_club_id, "                                                                       // 90
    "p.future_transfer_date, "                                                                          // 91
    "p.loan_buy_fee, "                                                                                  // 92
    "p.sell_on_pct, "                                                                                   // 93
    "fc.name, "                                                                                         // 94
    "p.appearance_fee, "                                                                                // 95
    "p.goal_bonus, "                                                                                    // 96
    "p.clean_sheet_bonus, "                                                                             // 97
    "p.unused_sub_fee, "                                                                                // 98
    "p.assist_bonus, "                                                                                  // 99
    "m.morale, "                                                                                        // 100
    "p.transfer_offer_options, "                                                                        // 101
    "p.ethnicity, "                                                                                     // 102
    "p.skin_tone, "                                                                                     // 103
    // The same predicate the search's staff filter applies, so both agree on who holds a staff record.
    "EXISTS (SELECT 1 FROM staff s3 WHERE s3.uid = p.uid AND s3.in_save = 1)" // 104
    " FROM player p"
    " LEFT JOIN club c ON c.id = p.native_club_id"
    " LEFT JOIN nation n ON n.id = p.native_nation_id"
    " LEFT JOIN league l ON l.id = p.native_competition_id"
    " LEFT JOIN player_managed m ON m.uid = p.uid"
    " LEFT JOIN club oc ON oc.id = p.contract_owning_club_id"
    " LEFT JOIN club ocl ON ocl.id = p.contract_owning_club_id AND p.contract_type = 'Loan'"
    " LEFT JOIN league oll ON oll.id = ocl.league_id"
    " LEFT JOIN club fc ON fc.id = p.future_transfer_club_id"
    " WHERE p.uid = ?1";

// The profile of the statement's current row: its plain fields and both verdicts. The lists start empty
// and stats absent. The first column that fails its conversion fails the row.
Result<PlayerProfile> read_player_profile_row(const Statement& statement, const ProfileReachContext& context);

// The whole profile of one player, nothing when the save has no such player, or the first error. Runs
// every statement on the caller's connection; writes nothing.
Result<std::optional<PlayerProfile>> query_player_profile(Connection& connection, std::int64_t uid);

} // namespace tessary::db::queries

// Maps an entry of the homegrown list to a JSON object of four keys. It stands before the
// profile's own mapping, whose homegrown member holds such entries.
template <> struct tessary::json::Record<tessary::db::queries::HomegrownEntry> {
    using R = tessary::db::queries::HomegrownEntry;
    static constexpr std::string_view name = "HomegrownEntry";
    // Each key is a separate text paired with a member pointer, so renaming a member leaves the
    // JSON unchanged, while editing the text changes what readers of the JSON must look for.
    static constexpr auto fields = std::tuple{field("scope", &R::scope), field("entity_id", &R::entity_id),
                                              field("entity_name", &R::entity_name), field("hgty", &R::hgty)};
};

// Maps the whole profile to JSON. A member missing from this tuple still compiles and is still
// filled, but has no key here, so a new member has to be added by hand and PROFILE_JSON_KEYS
// raised with it.
template <> struct tessary::json::Record<tessary::db::queries::PlayerProfile> {
    using R = tessary::db::queries::PlayerProfile;
    static constexpr std::string_view name = "PlayerProfile";
    // Types are deduced from the member pointers, so changing a member's type needs no edit here.
    // The order follows the struct, which makes it easy to check one against the other.
    static constexpr auto fields = std::tuple{
        field("uid", &R::uid),
        field("common_name", &R::common_name),
        field("homegrown", &R::homegrown),
        field("homegrown_any_data", &R::homegrown_any_data),
        field("native_full", &R::native_full),
        field("birth_city", &R::birth_city),
        field("age", &R::age),
        field("dob_year", &R::dob_year),
        field("dob_doy", &R::dob_doy),
        field("height_cm", &R::height_cm),
        field("body_type", &R::body_type),
        field("foot_left", &R::foot_left),
        field("foot_right", &R::foot_right),
        field("reputation_current", &R::reputation_current),
        field("reputation_home", &R::reputation_home),
        field("reputation_world", &R::reputation_world),
        field("ca", &R::ca),
        field("pa", &R::pa),
        field("value_native", &R::value_native),
        field("wage_native", &R::wage_native),
        field("wage_managed", &R::wage_managed),
        field("condition", &R::condition),
        field("is_injured", &R::is_injured),
        field("match_sharpness", &R::match_sharpness),
        field("fatigue", &R::fatigue),
        field("morale", &R::morale),
        field("transfer_offer_options", &R::transfer_offer_options),
        field("ethnicity", &R::ethnicity),
        field("skin_tone", &R::skin_tone),
        field("has_staff_record", &R::has_staff_record),
        field("fitness_status", &R::fitness_status),
        field("best_position_short", &R::best_position_short),
        field("traits_json", &R::traits_json),
        field("club_id", &R::club_id),
        field("club_name", &R::club_name),
        field("club_display", &R::club_display),
        field("nation_id", &R::nation_id),
        field("nation_name", &R::nation_name),
        field("nation_display", &R::nation_display),
        field("competition_id", &R::competition_id),
        field("competition_name", &R::competition_name),
        field("competition_display", &R::competition_display),
        field("league_reputation", &R::league_reputation),
        field("league_tier", &R::league_tier),
        field("league_nation_id", &R::league_nation_id),
        field("is_human", &R::is_human),
        field("is_ours", &R::is_ours),
        field("knowledge_level", &R::knowledge_level),
        field("scout_percentile", &R::scout_percentile),
        field("gender", &R::gender),
        field("sex", &R::sex),
        field("contract_remaining_text", &R::contract_remaining_text),
        field("contract_expiry_packed", &R::contract_expiry_packed),
        field("contract_start_packed", &R::contract_start_packed),
        field("contract_length_days", &R::contract_length_days),
        field("squad_number", &R::squad_number),
        field("caps", &R::caps),
        field("intl_goals", &R::intl_goals),
        field("u21_apps", &R::u21_apps),
        field("u21_goals", &R::u21_goals),
        field("agreed_playing_time", &R::agreed_playing_time),
        field("release_clause_native", &R::release_clause_native),
        field("appearance_fee", &R::appearance_fee),
        field("goal_bonus", &R::goal_bonus),
        field("clean_sheet_bonus", &R::clean_sheet_bonus),
        field("unused_sub_fee", &R::unused_sub_fee),
        field("assist_bonus", &R::assist_bonus),
        field("sign_date_packed", &R::sign_date_packed),
        field("loyalty_bonus", &R::loyalty_bonus),
        field("agent_fees", &R::agent_fees),
        field("listed_by_request", &R::listed_by_request),
        field("set_for_release", &R::set_for_release),
        field("unavailable_for_loan", &R::unavailable_for_loan),
        field("contract_type", &R::contract_type),
        field("is_retiring", &R::is_retiring),
        field("is_player_coach", &R::is_player_coach),
        field("transfer_listed", &R::transfer_listed),
        field("loan_listed", &R::loan_listed),
        field("not_for_sale", &R::not_for_sale),
        field("injury_type", &R::injury_type),
        field("injury_severity", &R::injury_severity),
        field("transfer_realism", &R::transfer_realism),
        field("loan_realism", &R::loan_realism),
        field("parent_club_id", &R::parent_club_id),
        field("parent_club_name", &R::parent_club_name),
        field("best_role", &R::best_role),
        field("personality", &R::personality),
        field("hidden_attrs_json", &R::hidden_attrs_json),
        field("nation_code3", &R::nation_code3),
        field("nation_short", &R::nation_short),
        field("xg", &R::xg),
        field("xa", &R::xa),
        field("attributes", &R::attributes),
        field("positions", &R::positions),
        field("eligible_nations", &R::eligible_nations),
        field("stats", &R::stats),
        field("happiness", &R::happiness),
        field("pt_happiness", &R::pt_happiness),
        field("squad_status_prev", &R::squad_status_prev),
        field("future_pt_promise", &R::future_pt_promise),
        field("future_pt_promise_year", &R::future_pt_promise_year),
        field("future_transfer_club_id", &R::future_transfer_club_id),
        field("future_transfer_date", &R::future_transfer_date),
        field("loan_buy_fee", &R::loan_buy_fee),
        field("sell_on_pct", &R::sell_on_pct),
        field("future_transfer_club_name", &R::future_transfer_club_name),
    };
};
