/*
 * Checks how one native player record becomes a flat row: which field feeds which column, which
 * values count as absent, and how names, hidden values and positions are ordered. One test sends a
 * fully filled record through player_row_from_native, one sends an empty record, and the others
 * change a few fields around a single edge. The tests share no state: each builds its own record
 * and judges only the returned row.
 */
#include "reader/player_row.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessary::reader::player_row_test {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

// Every field the row takes, each with a value no other field shares, so a crossed wire shows.
NativePlayer distinct_player() {
    NativePlayer p;
    // These ids lie above the signed 32-bit limit of 2,147,483,647. A conversion through a signed
    // 32-bit integer would turn 3,900,000,001 into -394,967,295, so the test catches a column that
    // is too narrow.
    p.uid = 3'900'000'001;
    p.index = 4'000'000'000;
    p.age = 27;
    p.birth_year = 1998;
    p.birth_doy = 123;
    p.height = 188;
    p.foot_left = 6;
    p.foot_right = 19;
    p.value = 4'100'000'000; // beyond a signed 32-bit value
    p.wage = 77'000;
    p.rep_home = 6100;
    p.rep_current = 5200;
    p.rep_world = 4300;
    p.ca = 144;
    p.pa = -95; // a range marker, not an ability
    p.native_first = "Jonas";
    p.native_surname = "Ekberg";
    p.native_full = "Jonas Erik Ekberg";
    p.name = "Jonas Ekberg";
    p.club_id = 3'999'999'999;
    p.nation_id = 45;
    p.competition_id = 81;
    // Listed against alphabetical order on purpose, as is attrs below. The expected output has
    // Ambition first, which only sorting can produce.
    p.hidden = {{"Consistency", 14}, {"Ambition", 9}};
    p.birth_city = "Malmö";
    p.sex = 1;
    p.club_reputation = 7300;
    p.body_type = 3;
    p.agreed_playing_time = 5;
    // Exactly 2^31, one more than a signed 32-bit integer can hold. The assist bonus below is the
    // opposite edge, -2^31, the lowest value that still fits.
    p.release_clause_native = 2'147'483'648;
    p.happiness = -4;
    p.pt_happiness = 6;
    p.squad_status_prev = 2;
    p.future_pt_promise = 7;
    p.future_pt_promise_year = 2027;
    p.future_transfer_club_id = 3'000'000'001;
    p.future_transfer_date = packed_date(2026, 182);
    p.loan_buy_fee = 12'000'000;
    p.sell_on_pct = 20;
    p.appearance_fee = 1100;
    p.goal_bonus = 2200;
    p.clean_sheet_bonus = 3300;
    p.unused_sub_fee = 440;
    p.assist_bonus = -2'147'483'648;
    p.anchor_addr = 0x7FF0'1234'5678;
    p.transfer_offer_options = 3;
    p.ethnicity = 11;
    p.skin_tone = 17;
    p.attrs = {{"Pace", 15}, {"Finishing", 12}};
    // Only slot 12, counting from 0, is filled; the row is expected to report it as ST with 20.
    p.positions = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0};
    return p;
}

// Several columns are named differently from their source, such as idx from index and dob_doy from
// birth_doy, so a new field needs a value in distinct_player and its own line here.
TEST(PlayerRow, CarriesEveryColumnFromItsOwnField) {
    PlayerRow row = player_row_from_native(distinct_player());

    EXPECT_EQ(row.uid, 3'900'000'001);
    EXPECT_EQ(row.idx, 4'000'000'000);
    EXPECT_EQ(row.age, 27);
    EXPECT_EQ(row.dob_year, 1998);
    EXPECT_EQ(row.dob_doy, 123);
    EXPECT_EQ(row.height_cm, 188);
    EXPECT_EQ(row.foot_left, 6);
    EXPECT_EQ(row.foot_right, 19);
    EXPECT_EQ(row.value_native, 4'100'000'000);
    EXPECT_EQ(row.wage_native, 77'000);
    EXPECT_EQ(row.reputation_home, 6100);
    EXPECT_EQ(row.reputation_current, 5200);
    EXPECT_EQ(row.reputation_world, 4300);
    EXPECT_EQ(row.ca, 144);
    EXPECT_EQ(row.pa, -95);
    EXPECT_EQ(row.native_first, "Jonas");
    EXPECT_EQ(row.native_surname, "Ekberg");
    EXPECT_EQ(row.native_full, "Jonas Erik Ekberg");
    EXPECT_EQ(row.common_name, "Jonas Ekberg");
    // This column is derived rather than copied. The record has a name and leaves name_from_common
    // at its default, which selects the components label.
    EXPECT_EQ(row.name_source, "native_components");
    EXPECT_EQ(row.native_club_id, 3'999'999'999);
    EXPECT_EQ(row.native_nation_id, 45);
    EXPECT_EQ(row.native_competition_id, 81);
    EXPECT_EQ(row.hidden_attrs_json, R"({"Ambition":9,"Consistency":14})");
    EXPECT_EQ(row.is_human, 0);
    EXPECT_EQ(row.birth_city, "Malmö");
    EXPECT_EQ(row.sex, 1);
    EXPECT_EQ(row.club_reputation, 7300);
    EXPECT_EQ(row.body_type, 3);
    EXPECT_EQ(row.agreed_playing_time, 5);
    EXPECT_EQ(row.release_clause_native, 2'147'483'648);
    EXPECT_EQ(row.happiness, -4);
    EXPECT_EQ(row.pt_happiness, 6);
    EXPECT_EQ(row.squad_status_prev, 2);
    EXPECT_EQ(row.future_pt_promise, 7);
    EXPECT_EQ(row.future_pt_promise_year, 2027);
    EXPECT_EQ(row.future_transfer_club_id, 3'000'000'001);
    // The same packed_date call builds both input and expectation, so this proves the value is
    // carried over, not how a date is packed.
    EXPECT_EQ(row.future_transfer_date, packed_date(2026, 182));
    EXPECT_EQ(row.loan_buy_fee, 12'000'000);
    EXPECT_EQ(row.sell_on_pct, 20);
    EXPECT_EQ(row.appearance_fee, 1100);
    EXPECT_EQ(row.goal_bonus, 2200);
    EXPECT_EQ(row.clean_sheet_bonus, 3300);
    EXPECT_EQ(row.unused_sub_fee, 440);
    EXPECT_EQ(row.assist_bonus, -2'147'483'648);
    EXPECT_EQ(row.anchor_addr, 0x7FF0'1234'5678);
    EXPECT_EQ(row.transfer_offer_options, 3);
    EXPECT_EQ(row.ethnicity, 11);
    EXPECT_EQ(row.skin_tone, 17);
    // Visible attributes by name, then the hidden and personality values by name.
    EXPECT_EQ(row.attributes,
              (Entries{{"Finishing", 12}, {"Pace", 15}, {"Ambition", 9}, {"Consistency", 14}}));
    // The fourteen slots holding 0 yield no entry, so one filled slot gives a list of one.
    EXPECT_EQ(row.positions, (Entries{{"ST", 20}}));
}

// An empty record still produces a row. Plain measurements stay as a real 0, while ids, the anchor
// and several contract columns hold no value, so a missing club cannot be mistaken for club 0.
TEST(PlayerRow, KeepsWindowColumnsOfAnEmptyRecordAndLeavesTheRestAbsent) {
    PlayerRow row = player_row_from_native(NativePlayer{});

    for (const auto* column : {&row.height_cm, &row.foot_left, &row.foot_right, &row.reputation_home,
                               &row.reputation_current, &row.reputation_world, &row.ca, &row.pa})
        EXPECT_EQ(*column, 0);
    // A braced list needs pointers of one type, so a column can join one of these loops only if
    // its type matches the others there.
    for (const auto* column : {&row.value_native, &row.wage_native, &row.ethnicity, &row.skin_tone})
        EXPECT_EQ(*column, 0);
    // These columns are optionals, and the check asks whether a value is present. A column holding
    // 0 would fail here.
    for (const auto* column : {&row.native_club_id, &row.native_nation_id, &row.native_competition_id,
                               &row.anchor_addr, &row.sex, &row.club_reputation, &row.body_type,
                               &row.release_clause_native, &row.future_transfer_club_id, &row.loan_buy_fee})
        EXPECT_FALSE(*column);
    EXPECT_FALSE(row.dob_doy);
    EXPECT_FALSE(row.common_name);
    EXPECT_EQ(row.name_source, "none");
    // No hidden values gives an empty JSON object, not an absent column; absence is what a name
    // that cannot be written as JSON leads to.
    EXPECT_EQ(row.hidden_attrs_json, "{}");
    EXPECT_EQ(row.is_human, 0);
    EXPECT_TRUE(row.attributes.empty());
    EXPECT_TRUE(row.positions.empty());
}

// Days 1 to 366 pass, both ends included, while 0 and 367 leave the day absent. The year is kept
// either way, so a bad day does not discard it.
TEST(PlayerRow, TakesBirthDayOfYearOnlyWithinAYear) {
    struct Case {
        std::uint16_t doy;
        std::optional<std::int32_t> expected;
    };
    for (const Case& c : std::vector<Case>{{0, std::nullopt}, {1, 1}, {366, 366}, {367, std::nullopt}}) {
        SCOPED_TRACE(c.doy);
        NativePlayer p;
        // A leap year, in which day 366 really exists.
        p.birth_year = 2000;
        p.birth_doy = c.doy;
        PlayerRow row = player_row_from_native(p);
        EXPECT_EQ(row.dob_doy, c.expected);
        EXPECT_EQ(row.dob_year, 2000);
    }
}

// The label depends first on whether there is a name at all, and only then on the flag. Without a
// name the result is none for either flag value.
TEST(PlayerRow, NamesTheSourceOfTheDisplayName) {
    struct Case {
        const char* name_text;
        bool from_common;
        const char* source;
    };
    const std::vector<Case> cases = {
        {"Kaká", true, "native_common"},
        {"Ricardo Leite", false, "native_components"},
        {nullptr, true, "none"},
        {nullptr, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        NativePlayer p;
        // A null text must leave the field at its default, because assigning a null pointer as a
        // string is undefined behaviour.
        if (c.name_text) p.name = c.name_text;
        p.name_from_common = c.from_common;
        PlayerRow row = player_row_from_native(p);
        EXPECT_EQ(row.name_source, c.source);
        EXPECT_EQ(row.common_name, p.name);
        EXPECT_EQ(row.is_human, 0);
    }
}

// Zero means no nation and no anchor, so both columns stay empty instead of storing 0. The second
// case shows that 1, the smallest nonzero id, is kept.
TEST(PlayerRow, LeavesZeroNationAndZeroAnchorAbsent) {
    struct Case {
        std::uint32_t nation_id;
        std::uint64_t anchor;
        std::optional<std::int64_t> nation_column;
        std::optional<std::int64_t> anchor_column;
    };
    const std::vector<Case> cases = {
        {0, 0, std::nullopt, std::nullopt},
        {1, 0x1000'0008, 1, 0x1000'0008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nation_id);
        NativePlayer p;
        p.nation_id = c.nation_id;
        p.anchor_addr = c.anchor;
        PlayerRow row = player_row_from_native(p);
        EXPECT_EQ(row.native_nation_id, c.nation_column);
        EXPECT_EQ(row.anchor_addr, c.anchor_column);
    }
}

TEST(PlayerRow, WritesHiddenValuesCompactlyInByteOrderOfTheirNames) {
    NativePlayer p;
    // In UTF-8 bytes, Z is 0x5A, a is 0x61, b is 0x62 and Ä begins with 0xC3, which gives the
    // expected order. An alphabetical or case-blind sort would place Z and Ä elsewhere.
    p.hidden = {{"b", 2}, {"Z", 20}, {"a", 1}, {"Ä", 7}};
    PlayerRow row = player_row_from_native(p);
    EXPECT_EQ(row.hidden_attrs_json, R"({"Z":20,"a":1,"b":2,"Ä":7})");
}

TEST(PlayerRow, BuildsTheRowWithoutHiddenJsonWhenANameIsNotText) {
    NativePlayer p;
    p.uid = 12;
    p.attrs = {{"Pace", 14}};
    // The byte 0xFF never occurs in valid UTF-8, so this name cannot become JSON text. Only the
    // JSON column is given up; the attribute list keeps the raw bytes.
    p.hidden = {{"Flair\xFF", 9}};
    PlayerRow row = player_row_from_native(p);
    EXPECT_FALSE(row.hidden_attrs_json);
    EXPECT_EQ(row.uid, 12);
    EXPECT_EQ(row.attributes, (Entries{{"Pace", 14}, {"Flair\xFF", 9}}));
}

TEST(PlayerRow, ListsPositionsWithFamiliarityLeavingOutTheSweeper) {
    struct Case {
        std::vector<std::uint8_t> positions;
        Entries expected;
    };
    // Slot 0 is GK and the last two, 13 and 14, are WBL and WBR. Slot 1 is the sweeper: its 15 in
    // the first case must not appear. An empty vector is accepted and gives an empty list.
    const std::vector<Case> cases = {
        {{20, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{"GK", 20}}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 18}, {{"WBL", 9}, {"WBR", 18}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.size());
        NativePlayer p;
        p.positions = c.positions;
        EXPECT_EQ(player_row_from_native(p).positions, c.expected);
    }
}

} // namespace
} // namespace tessary::reader::player_row_test
