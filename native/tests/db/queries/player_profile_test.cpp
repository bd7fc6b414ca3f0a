/*
 * Checks how one player's stored rows become the profile that the page shows: display texts,
 * flags, fitness, the transfer and loan verdicts, the side lists and the errors. Most tests take a
 * fresh save from world, add player 50 with add_player and read him back through profile_of or
 * profile_json; the table-driven ones do this through expect_profile, one save per case. The
 * ProfileReach test reads the managed club's limits by themselves, and the ProfileCommand tests
 * put a save into the application state and go through the command. WORLD is shared, so a changed
 * number in it can turn verdicts in many cases.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../writers/writer_fixture.hpp"
#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "command_test.hpp"
#include "db/commands/player_profile.hpp"
#include "db/queries/player_profile.hpp"
#include "db/queries/profile_side_lists.hpp"
#include "poisoned_lock.hpp"

// The profile of one player: the wide row's conversions and display rules, the reach verdicts against the
// managed club, the parent-club step and the side lists, on a small save built with the migrations.
namespace tessary::db {
namespace {

using Json = nlohmann::ordered_json;
using testing::exec;

// Managed club 100 plays in league 10 (reputation 5000, tier 3, nation 1); its players carry club
// reputation 5000, a top value of 1,000,000 and a top wage of 10,000: value cap 25,000,000, wage cap
// 50,000. Club 200 shares that league; 300 is the parent of 301; 302's parent is named "club #303"; 400
// lends from league 20; 401 lends from a league the save lacks.
constexpr std::string_view WORLD = R"(
INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count, reader_version,
                       managed_club_id)
    VALUES ('career', 1, 2026, '26.3.0', 1000, 10, 'reader', 100);
INSERT INTO nation (id, name, code3, short_name) VALUES (1, 'England', 'ENG', 'Eng'), (2, 'Spain', 'ESP', NULL);
INSERT INTO league (id, name, reputation, tier, nation_id) VALUES
    (10, 'Home League', 5000, 3, 1), (20, 'Top League', 9000, 1, 1), (30, 'Foreign League', 9000, 1, 2),
    (31, 'Foreign Second', 6100, 2, 2), (40, 'Home Top', 4000, 1, 1);
INSERT INTO club (id, name, league_id, reputation, parent_club_id) VALUES
    (100, 'Managed FC', 10, 5000, NULL), (200, 'Rivals', 10, 5000, NULL), (300, 'Parent FC', 10, 5000, NULL),
    (301, 'Affiliate', 31, 3000, 300), (303, 'club #303', 10, 3000, NULL), (302, 'B Team', 10, 3000, 303),
    (400, 'Lender', 20, 9000, NULL), (401, 'Lender Abroad', 99, 5000, NULL);
INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_competition_id, club_reputation,
                    value_native, wage_native) VALUES
    (1, 1, 25, 2001, 100, 10, 5000, 1000000, 10000), (2, 2, 25, 2001, 100, 10, 5000, 500000, 8000),
    (3, 3, 25, 2001, 100, 10, 5000, NULL, NULL);
)";

// Each call builds its own save, so a test may drop tables or rewrite rows without touching the
// next one.
Connection world() {
    Connection connection = testing::fresh_save();
    exec(connection, WORLD);
    return connection;
}

// Player 50: of club 200 in league 10 with nation 1, unless the columns name his club (and then his
// competition too).
void add_player(Connection& connection, std::string_view columns, std::string_view values) {
    std::string names = "uid, idx, age, dob_year";
    std::string given = "50, 50, 24, 2002";
    // The defaults come as a group. A case that names the club must give the competition and
    // nation too if it wants them, otherwise they stay NULL: the free agent case relies on this
    // for its empty nation_display and competition_display. A case that names the competition or
    // nation must name the club as well, or the column would stand twice in the INSERT.
    if (columns.find("native_club_id") == std::string_view::npos) {
        names += ", native_club_id, native_competition_id, native_nation_id";
        given += ", 200, 10, 1";
    }
    if (!columns.empty()) {
        names += fmt::format(", {}", columns);
        given += fmt::format(", {}", values);
    }
    // The values are pasted in as SQL text, not bound, which is what allows expressions such as
    // X'41' or a CAST in the cases.
    exec(connection, fmt::format("INSERT INTO player ({}) VALUES ({})", names, given));
}

// Two layers to unwrap: the Result is false when a query failed, and the optional inside it is
// empty when the save has no such player.
Result<std::optional<queries::PlayerProfile>> profile_of(Connection& connection, std::int64_t uid = 50) {
    return queries::query_player_profile(connection, uid);
}

// Turns a failed query into an exception and a missing player into JSON null. The profile is
// encoded, dumped and parsed again, so the tests see what a reader of the text would see. Json is
// the ordered kind, which keeps the keys as written; the test of the key order depends on that.
Json profile_json(Connection& connection, std::int64_t uid = 50) {
    auto profile = profile_of(connection, uid);
    if (!profile) throw std::runtime_error(profile.error());
    if (!*profile) return Json(nullptr);
    return Json::parse(json::encode(**profile).dump());
}

struct RowCase {
    std::string_view name;
    std::string_view columns; // of player 50
    std::string_view values;
    // Runs after the player is inserted, and may hold several statements.
    std::string_view more;     // further SQL: his detail row, changes to the world
    std::string_view expected; // the keys to check, with their values
};

// Compares the keys named in the case and ignores the others, so a case states just what it is
// about. A failed ASSERT leaves this function but not the test that called it, so the remaining
// cases still run.
void expect_profile(const RowCase& c) {
    SCOPED_TRACE(c.name);
    Connection connection = world();
    add_player(connection, c.columns, c.values);
    if (!c.more.empty()) exec(connection, c.more);
    Json profile = profile_json(connection);
    ASSERT_TRUE(profile.is_object());
    Json expected = Json::parse(c.expected);
    for (const auto& [key, value] : expected.items()) {
        // Without this check the lookup below would add a missing key with the value null, and an
        // expected null would then match it.
        ASSERT_TRUE(profile.contains(key)) << key;
        EXPECT_EQ(profile[key], value) << key;
        // The JSON library holds 3 and 3.0 to be equal, so a real written as an integer would slip
        // through the comparison above. The case with xg stored as 3 and expected as 3.0 needs
        // this second check.
        if (value.is_number_float()) {
            EXPECT_TRUE(profile[key].is_number_float()) << key;
        }
    }
}

// A club, nation or competition has three display forms: its name when the row exists, a numbered
// text such as Club #999 when just the id is known, and a fixed text when there is no id, which is
// Free Agent for the club and empty for the other two. The free agent is valued at 90,000,000, far
// above the cap of 25,000,000, and is still realistic.
TEST(PlayerProfile, ReadsDisplaysAndDetailFieldsByTheirRules) {
    // Green needs a condition of at least 85 and a match_sharpness of at least 7000; 84 or 6999
    // alone lowers it to Yellow. Red comes from is_injured being 1 or from having no detail row. A
    // value of 2 sets the is_injured flag, as any of the nonzero numbers here does, but leaves the
    // fitness Green. SQLite reads 1e999 as infinity, which JSON cannot hold, so xa is written as
    // null.
    const RowCase cases[] = {
        {"free agent", "native_club_id, value_native", "NULL, 90000000", "",
         R"({"club_id":null,"club_name":null,"club_display":"Free Agent","nation_display":"",
             "competition_display":"","transfer_realism":"realistic","loan_realism":"realistic"})"},
        {"club, nation and competition without rows",
         "native_club_id, native_nation_id, native_competition_id", "999, 998, 997", "",
         R"({"club_id":999,"club_name":null,"club_display":"Club #999","nation_id":998,"nation_name":null,
             "nation_display":"Nation #998","competition_id":997,"competition_name":null,
             "competition_display":"Competition #997","league_reputation":null,"nation_code3":null})"},
        {"known club, nation and competition", "", "", "",
         R"({"club_id":200,"club_name":"Rivals","club_display":"Rivals","nation_name":"England",
             "nation_display":"England","nation_code3":"ENG","nation_short":"Eng",
             "competition_name":"Home League","competition_display":"Home League","league_reputation":5000,
             "league_tier":3,"league_nation_id":1,"parent_club_id":null,"has_staff_record":false,
             "is_human":false,"knowledge_level":0,"scout_percentile":0})"},
        {"no detail row", "", "", "",
         R"({"wage_managed":null,"gender":null,"xg":null,"condition":null,"is_injured":null,
             "listed_by_request":false,"set_for_release":false,"unavailable_for_loan":false,
             "fitness_status":"Red","attributes":[],"positions":[],"eligible_nations":[],"stats":null,
             "homegrown":[],"homegrown_any_data":false})"},
        {"condition 85 with sharpness 7000", "", "",
         "INSERT INTO player_managed (uid, condition, match_sharpness, is_injured) VALUES (50, 85, 7000, 0)",
         R"({"fitness_status":"Green","is_injured":false,"condition":85,"match_sharpness":7000})"},
        {"condition 84", "", "",
         "INSERT INTO player_managed (uid, condition, match_sharpness, is_injured) VALUES (50, 84, 9000, 0)",
         R"({"fitness_status":"Yellow"})"},
        {"sharpness 6999", "", "",
         "INSERT INTO player_managed (uid, condition, match_sharpness, is_injured) VALUES (50, 99, 6999, 0)",
         R"({"fitness_status":"Yellow"})"},
        {"injured 1", "", "",
         "INSERT INTO player_managed (uid, condition, match_sharpness, is_injured) VALUES (50, 99, 9000, 1)",
         R"({"fitness_status":"Red","is_injured":true})"},
        {"injured 2", "", "",
         "INSERT INTO player_managed (uid, condition, match_sharpness, is_injured) VALUES (50, 99, 9000, 2)",
         R"({"fitness_status":"Green","is_injured":true})"},
        {"request flags and reals", "", "",
         "INSERT INTO player_managed (uid, listed_by_request, set_for_release, unavailable_for_loan, xg, xa) "
         "VALUES (50, 1, 0, 7, 3, 1e999)",
         R"({"listed_by_request":true,"set_for_release":false,"unavailable_for_loan":true,"xg":3.0,
             "xa":null})"},
        {"a staff record of this save", "", "", "INSERT INTO staff (uid, in_save) VALUES (50, 1)",
         R"({"has_staff_record":true})"},
        {"a staff record no longer in the save", "", "", "INSERT INTO staff (uid, in_save) VALUES (50, 0)",
         R"({"has_staff_record":false})"},
    };
    for (const auto& c : cases)
        expect_profile(c);
}

// The side that is judged depends on the contract. With contract_type Loan and an owning club that
// has a row, that club's reputation and league are used in place of the player's own: Lender, at
// 9000, makes a player of Rivals unreachable. If the owning club has no row, as with 404, his own
// side is used. With a Permanent contract the owning club is still shown as parent_club_id but
// does not affect the verdicts.
TEST(PlayerProfile, JudgesTheReachFromThePlayersOrTheLendersSide) {
    // The managed club stands at 5000, so 110 per cent is 5500 and 130 per cent is 6500: a club at
    // 5600 blocks the transfer alone, one at 6600 the loan as well. League 40 is tier 1 in the
    // managed nation against tier 3, two divisions up. There an agreed_playing_time of 4 opens the
    // loan and 22 opens both. The caps themselves are within reach, one more is not: 25,000,000
    // passes and 25,000,001 fails. A value of 300,000,000 does not count against the cap.
    const RowCase cases[] = {
        {"nothing beyond reach", "club_reputation, value_native, wage_native", "5000, 25000000, 50000", "",
         R"({"transfer_realism":"realistic","loan_realism":"realistic"})"},
        {"world reputation", "reputation_world", "7000", "",
         R"({"transfer_realism":"not_considered","loan_realism":"not_considered"})"},
        {"world reputation just below the bar", "reputation_world", "6666", "",
         R"({"transfer_realism":"realistic","loan_realism":"realistic"})"},
        {"current reputation", "reputation_current", "7000", "",
         R"({"transfer_realism":"not_considered","loan_realism":"not_considered"})"},
        {"club reputation above 110 per cent", "club_reputation", "5600", "",
         R"({"transfer_realism":"not_considered","loan_realism":"realistic"})"},
        {"club reputation above 130 per cent", "club_reputation", "6600", "",
         R"({"transfer_realism":"not_considered","loan_realism":"not_considered"})"},
        {"two divisions above", "native_club_id, native_competition_id", "200, 40", "",
         R"({"transfer_realism":"not_considered","loan_realism":"not_considered"})"},
        {"two divisions above as a squad player",
         "native_club_id, native_competition_id, agreed_playing_time", "200, 40, 4", "",
         R"({"transfer_realism":"not_considered","loan_realism":"realistic"})"},
        {"two divisions above as surplus", "native_club_id, native_competition_id, agreed_playing_time",
         "200, 40, 22", "", R"({"transfer_realism":"realistic","loan_realism":"realistic"})"},
        {"a stronger league abroad", "native_club_id, native_competition_id", "200, 31", "",
         R"({"transfer_realism":"not_considered","loan_realism":"realistic"})"},
        {"value above the cap", "value_native", "25000001", "",
         R"({"transfer_realism":"not_considered","loan_realism":"realistic"})"},
        {"not for sale", "value_native", "300000000", "",
         R"({"transfer_realism":"realistic","loan_realism":"realistic"})"},
        {"wage above the cap", "wage_native", "50001", "",
         R"({"transfer_realism":"not_considered","loan_realism":"realistic"})"},
        {"on loan from a big club", "contract_type, contract_owning_club_id, club_reputation",
         "'Loan', 400, 5000", "",
         R"({"transfer_realism":"not_considered","loan_realism":"not_considered","parent_club_id":400,
             "parent_club_name":"Lender","club_id":200,"competition_name":"Home League"})"},
        {"on loan from a club the save lacks", "contract_type, contract_owning_club_id, club_reputation",
         "'Loan', 404, 5000", "",
         R"({"transfer_realism":"realistic","loan_realism":"realistic","parent_club_id":null})"},
        // His own competition abroad would fail the league test; the lender's league is unknown.
        {"on loan from a club whose league the save lacks",
         "native_club_id, native_competition_id, contract_type, contract_owning_club_id",
         "200, 31, 'Loan', 401", "",
         R"({"transfer_realism":"realistic","loan_realism":"realistic","parent_club_id":401})"},
        {"contract held but not on loan", "contract_type, contract_owning_club_id", "'Permanent', 400", "",
         R"({"transfer_realism":"realistic","parent_club_id":400,"parent_club_name":"Lender"})"},
        {"an FM27 career", "reputation_world", "9000", "UPDATE save_meta SET save_id = 'fm27_career'",
         R"({"transfer_realism":null,"loan_realism":null})"},
        {"a save id shorter than the FM27 prefix", "reputation_world", "9000",
         "UPDATE save_meta SET save_id = 'fm27'",
         R"({"transfer_realism":"not_considered","loan_realism":"not_considered"})"},
        {"no managed club", "", "", "UPDATE save_meta SET managed_club_id = NULL",
         R"({"transfer_realism":null,"loan_realism":null})"},
    };
    // A null verdict means that none was made, which is not the same as realistic. It comes when
    // no managed club is set or when the save id is that of an FM27 career; the bare id fm27 does
    // not match and is judged as usual, so its reputation of 9000 fails.
    for (const auto& c : cases)
        expect_profile(c);
}

// Only the club fields move to the parent. The competition stays that of the affiliate, so a
// player of 301 shows Parent FC next to Foreign Second, tier 2. The key parent_club_id is another
// matter: it tells who holds the contract, and stays null here.
TEST(PlayerProfile, ShowsANamedParentClubInPlaceOfItsAffiliate) {
    // The step is taken when the parent has a row with a real name. The name club #303 counts as a
    // placeholder, so B Team keeps its own name, and so does Orphan, whose parent 306 has no row.
    // Foreign keys are switched off in that case so that the insert of a club with a dangling
    // parent is accepted.
    const RowCase cases[] = {
        {"named parent", "native_club_id, native_competition_id", "301, 31", "",
         R"({"club_id":300,"club_name":"Parent FC","club_display":"Parent FC","competition_id":31,
             "competition_name":"Foreign Second","league_tier":2,"league_nation_id":2,"parent_club_id":null})"},
        {"parent named like a placeholder", "native_club_id, native_competition_id", "302, 10", "",
         R"({"club_id":302,"club_name":"B Team","club_display":"B Team"})"},
        {"parent without a row", "native_club_id, native_competition_id", "305, 10",
         "PRAGMA foreign_keys = OFF; INSERT INTO club (id, name, parent_club_id) VALUES (305, 'Orphan', "
         "306);",
         R"({"club_id":305,"club_name":"Orphan","club_display":"Orphan"})"},
        {"no parent", "native_club_id, native_competition_id", "300, 10", "",
         R"({"club_id":300,"club_display":"Parent FC"})"},
    };
    for (const auto& c : cases)
        expect_profile(c);
}

// SQLite keeps 64-bit integers and lets a column hold a value of another type, so a bad number can
// sit in a save unnoticed. The read refuses the whole profile instead of cutting the value short
// or leaving it out.
TEST(PlayerProfile, AValueOutOfItsColumnsRangeFailsTheWholeProfile) {
    struct Case {
        std::string_view columns;
        std::string_view values;
        std::string error;
    };
    // The index in each message is the column's place in the profile's SELECT, counted from 0, so
    // adding or moving a column there changes these texts. -2147483649 is one below the smallest
    // 32-bit integer, and 4294967296 would become 0 if cut to 32 bits. In the last case the byte
    // C3 opens a two-byte character but 28 cannot continue it, so the text is invalid from its
    // first byte.
    const Case cases[] = {
        {"ca", "3000000000", "Integer 3000000000 out of range at index 4"},
        {"club_reputation", "-2147483649", "Integer -2147483649 out of range at index 73"},
        {"agreed_playing_time", "4294967296", "Integer 4294967296 out of range at index 77"},
        {"reputation_world", "1.5", "Invalid column type Real at index: 32, name: reputation_world"},
        {"common_name", "X'41'", "Invalid column type Blob at index: 1, name: common_name"},
        {"common_name", "CAST(X'C328' AS TEXT)", "invalid utf-8 sequence of 1 bytes from index 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        Connection connection = world();
        add_player(connection, c.columns, c.values);
        auto profile = profile_of(connection);
        ASSERT_FALSE(profile);
        EXPECT_EQ(profile.error(), c.error);
    }
    // A lender's reputation feeds only the verdicts, and still fails the profile.
    Connection connection = world();
    exec(connection, "UPDATE club SET reputation = 3000000000 WHERE id = 400");
    // The loan is what ties Lender to the player; club 400 has no other link to him in this save.
    add_player(connection, "contract_type, contract_owning_club_id", "'Loan', 400");
    auto profile = profile_of(connection);
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error(), "Integer 3000000000 out of range at index 80");
}

TEST(PlayerProfile, AnswersNothingForAPlayerTheSaveLacks) {
    Connection connection = world();
    auto profile = profile_of(connection, 12345);
    // The first check is on the Result, the second on the optional in it: an unknown uid is a
    // successful read with nothing found, and the command turns it into null.
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_FALSE(*profile);
}

TEST(PlayerProfile, WritesItsHundredAndSixKeysInTheirOrder) {
    // The order is part of what is checked. A new key has to be added here at the place where the
    // encoder writes it, and the constant compared below has to grow with it.
    const std::vector<std::string> keys{"uid",
                                        "common_name",
                                        "homegrown",
                                        "homegrown_any_data",
                                        "native_full",
                                        "birth_city",
                                        "age",
                                        "dob_year",
                                        "dob_doy",
                                        "height_cm",
                                        "body_type",
                                        "foot_left",
                                        "foot_right",
                                        "reputation_current",
                                        "reputation_home",
                                        "reputation_world",
                                        "ca",
                                        "pa",
                                        "value_native",
                                        "wage_native",
                                        "wage_managed",
                                        "condition",
                                        "is_injured",
                                        "match_sharpness",
                                        "fatigue",
                                        "morale",
                                        "transfer_offer_options",
                                        "ethnicity",
                                        "skin_tone",
                                        "has_staff_record",
                                        "fitness_status",
                                        "best_position_short",
                                        "traits_json",
                                        "club_id",
                                        "club_name",
                                        "club_display",
                                        "nation_id",
                                        "nation_name",
                                        "nation_display",
                                        "competition_id",
                                        "competition_name",
                                        "competition_display",
                                        "league_reputation",
                                        "league_tier",
                                        "league_nation_id",
                                        "is_human",
                                        "is_ours",
                                        "knowledge_level",
                                        "scout_percentile",
                                        "gender",
                                        "sex",
                                        "contract_remaining_text",
                                        "contract_expiry_packed",
                                        "contract_start_packed",
                                        "contract_length_days",
                                        "squad_number",
                                        "caps",
                                        "intl_goals",
                                        "u21_apps",
                                        "u21_goals",
                                        "agreed_playing_time",
                                        "release_clause_native",
                                        "appearance_fee",
                                        "goal_bonus",
                                        "clean_sheet_bonus",
                                        "unused_sub_fee",
                                        "assist_bonus",
                                        "sign_date_packed",
                                        "loyalty_bonus",
                                        "agent_fees",
                                        "listed_by_request",
                                        "set_for_release",
                                        "unavailable_for_loan",
                                        "contract_type",
                                        "is_retiring",
                                        "is_player_coach",
                                        "transfer_listed",
                                        "loan_listed",
                                        "not_for_sale",
                                        "injury_type",
                                        "injury_severity",
                                        "transfer_realism",
                                        "loan_realism",
                                        "parent_club_id",
                                        "parent_club_name",
                                        "best_role",
                                        "personality",
                                        "hidden_attrs_json",
                                        "nation_code3",
                                        "nation_short",
                                        "xg",
                                        "xa",
                                        "attributes",
                                        "positions",
                                        "eligible_nations",
                                        "stats",
                                        "happiness",
                                        "pt_happiness",
                                        "squad_status_prev",
                                        "future_pt_promise",
                                        "future_pt_promise_year",
                                        "future_transfer_club_id",
                                        "future_transfer_date",
                                        "loan_buy_fee",
                                        "sell_on_pct",
                                        "future_transfer_club_name"};
    // Comes first so that a list that is out of step with the constant is reported as such, before
    // the long comparison of names.
    ASSERT_EQ(keys.size(), queries::PROFILE_JSON_KEYS);
    Connection connection = world();
    add_player(connection, "", "");
    Json profile = profile_json(connection);
    std::vector<std::string> written;
    for (const auto& [key, value] : profile.items())
        written.push_back(key);
    EXPECT_EQ(written, keys);

    // The statement is prepared but never run, as its column count is known from the SELECT alone.
    // The count differs from the number of keys because some columns feed just the verdicts, such
    // as the lender's reputation, while lists such as attributes are read by other queries.
    auto statement = connection.prepare(queries::PROFILE_SELECT);
    ASSERT_TRUE(statement) << statement.error();
    EXPECT_EQ(statement->column_count(), queries::PROFILE_COLUMNS);
}

TEST(PlayerProfile, ReadsContractAndFutureTransferFields) {
    // The fields come from two tables: the columns of player in the first part and those of
    // player_managed in the inserted row. agreed_playing_time exists in both; it is left unset on
    // player here, so the 4 comes from player_managed. The name Lender is looked up from
    // future_transfer_club_id, dates come out as the stored integers, and a negative happiness is
    // kept as it is.
    expect_profile(
        {"contract",
         "future_transfer_club_id, future_transfer_date, sell_on_pct, release_clause_native, happiness",
         "400, 123456, 15, 9000000, -3",
         "INSERT INTO player_managed (uid, squad_number, contract_expiry_packed, agreed_playing_time, "
         "morale) "
         "VALUES (50, 9, 264000000, 4, 17)",
         R"({"future_transfer_club_id":400,"future_transfer_club_name":"Lender","future_transfer_date":123456,
             "sell_on_pct":15,"release_clause_native":9000000,"happiness":-3,"squad_number":9,
             "contract_expiry_packed":264000000,"agreed_playing_time":4,"morale":17})"});
}

TEST(ProfileSideLists, OrderAttributesByTheirBytesAndPositionsByFamiliarity) {
    Connection connection = world();
    add_player(connection, "", "");
    // The rows go in out of order. By bytes, capitals come before small letters, so acceleration
    // is last although a dictionary would put it first, and Finishing comes before FirstTouch
    // because n is below r. Positions run from the highest familiarity down.
    exec(connection, R"(
        INSERT INTO player_attribute (uid, attr_key, true_value, knowledge, masked_min, masked_max) VALUES
            (50, 'acceleration', 11, NULL, NULL, NULL), (50, 'FirstTouch', 14, 'exact', 12, 16),
            (50, 'Zeal', 3, NULL, NULL, NULL), (50, 'Finishing', 17, NULL, NULL, NULL);
        INSERT INTO player_position (uid, slot, familiarity) VALUES (50, 'DC', 12), (50, 'ST', 20), (50, 'GK', 1);
    )");
    Json profile = profile_json(connection);
    EXPECT_EQ(profile["attributes"], Json::parse(R"([
        {"attr_key":"Finishing","true_value":17,"knowledge":null,"masked_min":null,"masked_max":null},
        {"attr_key":"FirstTouch","true_value":14,"knowledge":"exact","masked_min":12,"masked_max":16},
        {"attr_key":"Zeal","true_value":3,"knowledge":null,"masked_min":null,"masked_max":null},
        {"attr_key":"acceleration","true_value":11,"knowledge":null,"masked_min":null,"masked_max":null}])"));
    EXPECT_EQ(profile["positions"],
              Json::parse(R"([{"slot":"ST","familiarity":20},{"slot":"DC","familiarity":12},
        {"slot":"GK","familiarity":1}])"));
}

TEST(ProfileSideLists, NameHomegrownStatusesOnlyFromTheirOwnScope) {
    Connection connection = world();
    add_player(connection, "", "");
    EXPECT_EQ(profile_json(connection)["homegrown_any_data"], false);
    // Id 200 is used in both scopes on purpose: as a club it is Rivals, as a nation it has no row
    // and so no name. Rows come out by scope, then entity_id, then hgty, and the two rows for club
    // 200 that differ only in hgty are both kept.
    exec(connection, R"(
        INSERT INTO player_homegrown (uid, scope, entity_id, hgty) VALUES
            (50, 'nation', 200, 1), (50, 'club', 200, 2), (50, 'club', 999, 1), (50, 'nation', 1, 0),
            (50, 'club', 200, 1);
        INSERT INTO player (uid, idx, age, dob_year) VALUES (51, 51, 20, 2006);
    )");
    Json profile = profile_json(connection);
    EXPECT_EQ(profile["homegrown"], Json::parse(R"([
        {"scope":"club","entity_id":200,"entity_name":"Rivals","hgty":1},
        {"scope":"club","entity_id":200,"entity_name":"Rivals","hgty":2},
        {"scope":"club","entity_id":999,"entity_name":null,"hgty":1},
        {"scope":"nation","entity_id":1,"entity_name":"England","hgty":0},
        {"scope":"nation","entity_id":200,"entity_name":null,"hgty":1}])"));
    EXPECT_EQ(profile["homegrown_any_data"], true);
    // Player 51 has no homegrown rows, yet the flag is true, because it tells whether the save
    // holds such data for anyone. This lets a reader tell a player without a status from a save
    // without the data.
    Json other = profile_json(connection, 51);
    EXPECT_EQ(other["homegrown"], Json::array());
    EXPECT_EQ(other["homegrown_any_data"], true);
}

TEST(ProfileSideLists, GiveEveryNationalityAVerdictAndTheStatisticsRow) {
    Connection connection = world();
    add_player(connection, "", "");
    // Nation 77 has no row in the save. The nationality is still listed with a verdict, and just
    // its name is null.
    exec(connection, R"(
        INSERT INTO player_nationality (uid, nation_id, status, total_caps) VALUES
            (50, 1, 'DeclaredForNation', 3), (50, 77, 'NoInfo', 0);
        INSERT INTO player_stats (uid, apps, xg) VALUES (50, 12, 4);
    )");
    Json profile = profile_json(connection);
    ASSERT_EQ(profile["eligible_nations"].size(), 2u);
    // Keyed by nation_id, so the checks below do not depend on the order in which the
    // nationalities are listed.
    std::map<std::int64_t, Json> by_nation;
    for (const auto& nation : profile["eligible_nations"]) {
        EXPECT_TRUE(nation["verdict"].is_string());
        EXPECT_TRUE(nation["reasons"].is_array());
        EXPECT_TRUE(nation["verify_in_game"].is_boolean());
        by_nation[nation["nation_id"]] = nation;
    }
    EXPECT_EQ(by_nation[1]["nation_name"], "England");
    EXPECT_TRUE(by_nation[77]["nation_name"].is_null());
    ASSERT_TRUE(profile["stats"].is_object());
    EXPECT_EQ(profile["stats"]["uid"], 50);
    EXPECT_EQ(profile["stats"]["apps"], 12);
    EXPECT_EQ(profile["stats"]["xg"], 4.0);
    // The row is written whole: columns that the insert left unset are present as keys too, so the
    // size equals the number of statistics columns.
    EXPECT_EQ(profile["stats"].size(), queries::STATS_COLUMN_COUNT);
}

TEST(ProfileSideLists, AFailingListFailsTheProfileWhileAFailingPresenceFlagReadsFalse) {
    // Each table is dropped in a save of its own, so the error can come from that table's query
    // alone. One missing list is enough to lose the profile, with SQLite's own message as the
    // error.
    for (std::string_view table :
         {"player_attribute", "player_position", "player_nationality", "player_stats", "player_homegrown"}) {
        SCOPED_TRACE(table);
        Connection connection = world();
        add_player(connection, "", "");
        exec(connection, fmt::format("DROP TABLE {}", table));
        auto profile = profile_of(connection);
        ASSERT_FALSE(profile);
        EXPECT_EQ(profile.error(), fmt::format("no such table: {}", table));
    }
    Connection connection = world();
    exec(connection, "DROP TABLE player_homegrown");
    // Asked by itself, the presence flag swallows the failure and answers false. The same missing
    // table still fails a profile above, because the homegrown list is read from it as well.
    EXPECT_FALSE(queries::homegrown_data_present(connection));
}

TEST(ProfileReach, FollowsTheManagedClubsLeaguesAndSquad) {
    Connection connection = world();
    // Most managed players play in league 20, which has no reputation: the reputation comes from the most
    // common league that has one, tier and nation from league 20.
    exec(connection, R"(
        UPDATE league SET reputation = NULL WHERE id = 20;
        INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_competition_id) VALUES
            (4, 4, 20, 2006, 100, 20), (5, 5, 20, 2006, 100, 20), (6, 6, 20, 2006, 100, 20),
            (7, 7, 20, 2006, 100, 20);
    )");
    // League 20 leads by four players to three, so tier 1 and nation 1 are its own, while the
    // reputation of 5000 falls back to league 10. The caps are 25 times the top value of 1,000,000
    // and 5 times the top wage of 10,000; the four added players have neither a value nor a wage
    // and do not move them.
    EXPECT_EQ(queries::read_profile_reach_context(connection),
              (queries::ProfileReachContext{.value_cap = 25'000'000,
                                            .wage_cap = 50'000,
                                            .managed_club_reputation = 5000,
                                            .managed_league_reputation = 5000,
                                            .managed_league_tier = 1,
                                            .managed_league_nation = 1}));
    // Club 999 has no row and no players, so each field stays at its default.
    exec(connection, "UPDATE save_meta SET managed_club_id = 999");
    EXPECT_EQ(queries::read_profile_reach_context(connection), queries::ProfileReachContext{});
    // The function returns a plain context with no room for an error. A failed league query
    // therefore leaves the league fields empty, while the club's reputation, which does not need
    // that table, is still read.
    exec(connection, "UPDATE save_meta SET managed_club_id = 100; DROP TABLE league");
    auto context = queries::read_profile_reach_context(connection);
    EXPECT_EQ(context.managed_club_reputation, 5000);
    EXPECT_FALSE(context.managed_league_reputation);
    EXPECT_FALSE(context.managed_league_tier);
}

class ProfileCommand : public testkit::CommandTest {
protected:
    ProfileCommand() : CommandTest(player_profile_commands()) {}
    // Hides the fixture's own call, which takes the command's name. This one fixes the name and
    // returns the whole reply, so that the tests can look at ok as well as at the text.
    app::Reply call(std::string_view arguments) { return reply("db_query_player_tessary", arguments); }
};

TEST_F(ProfileCommand, AnswersNullWithoutASaveOrPlayerAndRefusesAMalformedUid) {
    EXPECT_EQ(call(R"({"uid":50})").json, "null");
    {
        Connection connection = world();
        add_player(connection, "", "");
        **harness.states().get<app::SaveDb>().lock() = std::move(connection);
    }
    auto found = call(R"({"uid":50})");
    ASSERT_TRUE(found.ok) << found.json;
    EXPECT_EQ(Json::parse(found.json)["club_display"], "Rivals");
    // A save is open now, so this null means that the player is unknown, while the first one meant
    // that there was no save. The caller cannot tell the two apart.
    EXPECT_EQ(call(R"({"uid":51})").json, "null");
    struct Case {
        std::string_view arguments;
        std::string_view reason;
    };
    // Nothing is converted to fit: 12.0 is refused although it is whole, and so is the text 12. A
    // null uid is a wrong type and not a missing key, so it gets a message of its own.
    const Case cases[] = {
        {"{}", "command db_query_player_tessary missing required key uid"},
        {R"({"uid":null})", "invalid type: null, expected i64"},
        {R"({"uid":12.0})", "invalid type: floating point `12.0`, expected i64"},
        {R"({"uid":"12"})", "invalid type: string \"12\", expected i64"},
    };
    for (const auto& c : cases) {
        auto reply = call(c.arguments);
        EXPECT_FALSE(reply.ok);
        // The error is a JSON string, so it is parsed first to take off the quotes and escapes
        // before the plain texts are compared.
        EXPECT_EQ(Json::parse(reply.json),
                  fmt::format("invalid args `uid` for command `db_query_player_tessary`: {}", c.reason));
    }
}

TEST_F(ProfileCommand, AnswersADatabaseErrorOrAPoisonedLockAsItsText) {
    {
        Connection connection = world();
        add_player(connection, "ca", "3000000000");
        **harness.states().get<app::SaveDb>().lock() = std::move(connection);
    }
    EXPECT_EQ(call(R"({"uid":50})").json, R"("Integer 3000000000 out of range at index 4")");
    // Has to follow the call above, since once the lock is poisoned the command answers with that
    // error and no longer gets as far as the query.
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    EXPECT_EQ(call(R"({"uid":50})").json, R"("poisoned lock: another task failed inside")");
}

} // namespace
} // namespace tessary::db
