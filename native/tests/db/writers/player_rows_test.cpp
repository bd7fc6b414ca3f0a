/*
 * Writes player rows through insert_player_rows into a fresh save database and reads the tables
 * back as text to compare. The two flags steer the checks: partial decides whether missing values
 * keep the stored ones, and reread decides whether stored attributes and positions are compared
 * before anything is written. The usual path is to store a row once, change the row in memory,
 * write it again and look at what the second write left behind. Where the number of touched rows
 * matters, the counting triggers go in between the two writes, so that the first one is not
 * counted.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/writers/player_rows.hpp"
#include "writer_fixture.hpp"

namespace db = tessary::db;
namespace reader = tessary::reader;
using db::testing::exec;
using db::testing::query_rows;
using db::testing::query_value;
using db::testing::Rows;

namespace {

using Pairs = std::vector<std::pair<std::string, std::uint32_t>>;

// Returns void because gtest's fatal assertions need that. A failed ASSERT_TRUE leaves only this
// helper, so the calling test runs on and its later expectations may fail as well; the first
// reported error is the one to read.
void insert(db::Connection& save, const reader::PlayerRow& row, bool partial, bool reread) {
    auto written = db::insert_player_rows(save, row, partial, reread);
    ASSERT_TRUE(written) << written.error();
}

// The column name is pasted into the statement as it stands, so pass a literal column name. The
// value comes back as text, and a stored NULL reads as "NULL".
std::string player_column(db::Connection& save, const std::string& column, std::int64_t uid) {
    return query_value(save, "SELECT " + column + " FROM player WHERE uid = " + std::to_string(uid));
}

// Sorting by key makes the result independent of the order in which attributes were written, so
// expected rows must be listed alphabetically: Aggression, Corners, Crossing, Dribbling.
Rows attributes_of(db::Connection& save, std::int64_t uid) {
    return query_rows(save, "SELECT attr_key, true_value FROM player_attribute WHERE uid = " +
                                std::to_string(uid) + " ORDER BY attr_key");
}

// Sorted by slot for the same reason, so DC comes before GK in every expected list, whatever order
// the row held them in.
Rows positions_of(db::Connection& save, std::int64_t uid) {
    return query_rows(save, "SELECT slot, familiarity FROM player_position WHERE uid = " +
                                std::to_string(uid) + " ORDER BY slot");
}

// Counts in the temporary table "writes" every row a table gains, changes or loses from now on.
void count_writes(db::Connection& save, const std::string& table) {
    // The table and triggers are temporary and belong to this connection, and their names are
    // fixed. A second call on the same connection would fail because "writes" exists already, so
    // each case opens its own save.
    exec(save, "CREATE TEMP TABLE writes (n INTEGER); INSERT INTO writes VALUES (0);");
    // An upsert that ends in an update fires the UPDATE trigger, and one whose update is filtered
    // out fires none of the three. That is what lets a count of 0 prove that unchanged rows were
    // skipped.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        exec(save, std::string("CREATE TEMP TRIGGER count_") + event + " AFTER " + event + " ON " + table +
                       " BEGIN UPDATE writes SET n = n + 1; END;");
}

// A generated player with a name, an age and an address, holding only the attributes and positions given.
reader::PlayerRow stored_player(Pairs attributes = {{"Corners", 12}}, Pairs positions = {{"GK", 20}}) {
    // Starts from the shared plausible row and fixes the fields that the overwrite cases compare,
    // so their expected values do not depend on what the fixture holds.
    reader::PlayerRow row = db::testing::plausible_row();
    row.age = 30;
    row.dob_year = 1995;
    row.common_name = "Ada Stone";
    row.anchor_addr = 0x2000'0008;
    row.attributes = std::move(attributes);
    row.positions = std::move(positions);
    return row;
}

} // namespace

// A full write into an empty save. The optional fields are dereferenced without a check, so
// plausible_row has to set ca, skin_tone, anchor_addr and native_nation_id for this test to be
// valid.
TEST(PlayerRowInsertion, FirstWriteStoresEveryColumnTheSeedAttributesAndPositions) {
    auto save = db::testing::fresh_save();
    reader::PlayerRow row = db::testing::plausible_row();
    insert(save, row, false, false);

    EXPECT_EQ(player_column(save, "idx", row.uid), std::to_string(row.idx));
    EXPECT_EQ(player_column(save, "ca", row.uid), std::to_string(*row.ca));
    EXPECT_EQ(player_column(save, "skin_tone", row.uid), std::to_string(*row.skin_tone));
    EXPECT_EQ(player_column(save, "anchor_addr", row.uid), std::to_string(*row.anchor_addr));
    EXPECT_EQ(player_column(save, "in_save", row.uid), "1") << "columns outside the row take their defaults";
    // The nationality row is seeded from native_nation_id alone, with status NoInfo, zero caps and
    // a cleared non-FIFA flag. No uid filter is needed, since the save holds one player.
    EXPECT_EQ(query_rows(save, "SELECT nation_id, status, total_caps, youth_caps, is_non_fifa "
                               "FROM player_nationality"),
              (Rows{{std::to_string(*row.native_nation_id), "NoInfo", "0", "0", "0"}}));
    // Only the number of rows is compared here; the stored keys and values are compared in the
    // reread tests below.
    EXPECT_EQ(attributes_of(save, row.uid).size(), row.attributes.size());
    EXPECT_EQ(positions_of(save, row.uid).size(), row.positions.size());
}

// An age or birth year of 0 means unknown to a partial write, which keeps 30 and 1995, while a
// full write stores the 0. An absent name is kept by a partial write and becomes NULL in a full
// one. The address stands apart: when absent it keeps the stored one in both modes.
TEST(PlayerRowInsertion, FullWriteOverwritesWithWhatItReadAndPartialKeepsWhatItLacks) {
    struct Case {
        const char* label;
        bool partial;
        std::int32_t age;
        std::int32_t dob_year;
        std::optional<std::string> common_name;
        std::optional<std::int64_t> anchor_addr;
        Rows expected; // age, dob_year, common_name, anchor_addr
    };
    // The same address that stored_player sets, in the decimal text the query returns: 536870920.
    const std::string anchor = std::to_string(0x2000'0008);
    for (const auto& c : {
             Case{"partial: an unknown age and birth year keep the stored ones, an absent name too", true, 0,
                  0, std::nullopt, std::nullopt, Rows{{"30", "1995", "Ada Stone", anchor}}},
             Case{"partial: a known age and birth year overwrite", true, 23, 2002, "Ada S.", 0x3000'0008,
                  Rows{{"23", "2002", "Ada S.", std::to_string(0x3000'0008)}}},
             Case{"full: an absent name becomes NULL, an absent address keeps the stored one", false, 0, 0,
                  std::nullopt, std::nullopt, Rows{{"0", "0", "NULL", anchor}}},
             Case{"full: a new address overwrites", false, 31, 1995, "Ada Stone", 0x3000'0008,
                  Rows{{"31", "1995", "Ada Stone", std::to_string(0x3000'0008)}}},
         }) {
        SCOPED_TRACE(c.label);
        auto save = db::testing::fresh_save();
        reader::PlayerRow row = stored_player();
        // The first write is full in each case, so that the second one always meets a stored row
        // with 30, 1995, Ada Stone and the anchor address.
        insert(save, row, false, false);

        row.age = c.age;
        row.dob_year = c.dob_year;
        row.common_name = c.common_name;
        row.anchor_addr = c.anchor_addr;
        insert(save, row, c.partial, false);
        EXPECT_EQ(query_rows(save, "SELECT age, dob_year, common_name, anchor_addr FROM player"), c.expected);
        // A count of 1 shows that the second write updated the row of the same uid instead of
        // adding another.
        EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM player"), "1");
    }
}

// Covers optional fields beyond the four in the table above, one number and one text, to show that
// a partial write keeps them when they are empty.
TEST(PlayerRowInsertion, PartialWriteKeepsEveryStoredValueItLacks) {
    auto save = db::testing::fresh_save();
    reader::PlayerRow row = stored_player();
    row.wage_native = 5000;
    row.birth_city = "Lyon";
    insert(save, row, false, false);
    row.wage_native.reset();
    row.birth_city.reset();
    // A changed value travels along with the two emptied ones. Finding 150 next to 5000 and Lyon
    // proves that the second write took effect and did not just leave the whole row alone.
    row.ca = 150;
    insert(save, row, true, false);
    EXPECT_EQ(query_rows(save, "SELECT wage_native, birth_city, ca FROM player"),
              (Rows{{"5000", "Lyon", "150"}}));
}

// Only a positive nation id seeds a row: absent, 0 and -4 leave the table empty, while 44 gives
// one row with NoInfo and no caps. The second half shows that the seed is written once and then
// left alone.
TEST(PlayerRowInsertion, SeedsTheNationalityOnlyForAKnownNationAndNeverOverwritesIt) {
    struct Case {
        const char* label;
        std::optional<std::int64_t> nation;
        Rows expected;
    };
    for (const auto& c : {
             Case{"absent", std::nullopt, Rows{}},
             Case{"zero", 0, Rows{}},
             Case{"negative", -4, Rows{}},
             Case{"known", 44, Rows{{"44", "NoInfo", "0"}}},
         }) {
        SCOPED_TRACE(c.label);
        auto save = db::testing::fresh_save();
        reader::PlayerRow row = stored_player();
        row.native_nation_id = c.nation;
        insert(save, row, false, false);
        EXPECT_EQ(query_rows(save, "SELECT nation_id, status, total_caps FROM player_nationality"),
                  c.expected);
    }

    auto save = db::testing::fresh_save();
    reader::PlayerRow row = stored_player();
    row.native_nation_id = 44;
    insert(save, row, false, false);
    // Stands in for richer data that reached the table after the seed. The write that follows is a
    // full one, and even so the status and the 3 caps must survive it.
    exec(save, "UPDATE player_nationality SET status = 'DeclaredForNation', total_caps = 3");
    insert(save, row, false, false);
    EXPECT_EQ(query_rows(save, "SELECT nation_id, status, total_caps FROM player_nationality"),
              (Rows{{"44", "DeclaredForNation", "3"}}));
}

// Attributes are merged key by key and never removed by a read that lacks them: Dribbling 9 stays
// in each case although no second read contains it. The count shows how many rows really changed,
// so sending Corners 12 and Crossing 15 over 12 and 14 counts 1, with or without reread.
TEST(PlayerRowInsertion, RereadLeavesUnchangedAttributesAndRewritesOnlyChangedValues) {
    struct Case {
        const char* label;
        bool reread;
        Pairs attributes;
        Rows expected;
        std::int64_t attribute_rows_changed;
    };
    for (const auto& c : {
             Case{"the same values in another order: nothing written, stored keys the read lacks stay",
                  true,
                  {{"Crossing", 14}, {"Corners", 12}},
                  Rows{{"Corners", "12"}, {"Crossing", "14"}, {"Dribbling", "9"}},
                  0},
             Case{"one value changed: only it is rewritten",
                  true,
                  {{"Corners", 12}, {"Crossing", 15}},
                  Rows{{"Corners", "12"}, {"Crossing", "15"}, {"Dribbling", "9"}},
                  1},
             Case{"a new key: written with the others",
                  true,
                  {{"Corners", 12}, {"Aggression", 7}},
                  Rows{{"Aggression", "7"}, {"Corners", "12"}, {"Crossing", "14"}, {"Dribbling", "9"}},
                  1},
             Case{"without reread the upsert still skips unchanged values",
                  false,
                  {{"Corners", 12}, {"Crossing", 15}},
                  Rows{{"Corners", "12"}, {"Crossing", "15"}, {"Dribbling", "9"}},
                  1},
             Case{"no attributes: the table is not touched",
                  true,
                  {},
                  Rows{{"Corners", "12"}, {"Crossing", "14"}, {"Dribbling", "9"}},
                  0},
         }) {
        SCOPED_TRACE(c.label);
        auto save = db::testing::fresh_save();
        reader::PlayerRow row = stored_player({{"Corners", 12}, {"Crossing", 14}, {"Dribbling", 9}});
        insert(save, row, false, false);
        // Has to follow the first write, whose three inserted attributes would otherwise be
        // counted too.
        count_writes(save, "player_attribute");

        row.attributes = c.attributes;
        insert(save, row, false, c.reread);
        EXPECT_EQ(attributes_of(save, row.uid), c.expected);
        EXPECT_EQ(query_value(save, "SELECT n FROM writes"), std::to_string(c.attribute_rows_changed));
    }
}

// Unlike attributes, positions are treated as one complete list. A slot missing from the new read
// disappears, so GK alone over DC and GK leaves GK. With reread, lists that hold the same pairs in
// whatever order are left in place; without it, the list is written again even when nothing
// differs.
TEST(PlayerRowInsertion, RereadReplacesPositionsOnlyWhenTheyDiffer) {
    struct Case {
        const char* label;
        bool reread;
        Pairs stored;
        Pairs read;
        Rows expected;
        bool rewritten;
    };
    for (const auto& c : {
             Case{"the same pairs in another order: left in place",
                  true,
                  {{"DC", 15}, {"GK", 20}},
                  {{"GK", 20}, {"DC", 15}},
                  Rows{{"DC", "15"}, {"GK", "20"}},
                  false},
             Case{"a changed familiarity: replaced",
                  true,
                  {{"DC", 15}, {"GK", 20}},
                  {{"GK", 20}, {"DC", 16}},
                  Rows{{"DC", "16"}, {"GK", "20"}},
                  true},
             Case{"one position more: replaced",
                  true,
                  {{"GK", 20}},
                  {{"GK", 20}, {"DC", 3}},
                  Rows{{"DC", "3"}, {"GK", "20"}},
                  true},
             Case{"one position fewer: replaced",
                  true,
                  {{"DC", 15}, {"GK", 20}},
                  {{"GK", 20}},
                  Rows{{"GK", "20"}},
                  true},
             Case{"an empty list over a stored one: deleted", true, {{"GK", 20}}, {}, Rows{}, true},
             Case{"an empty list over none: nothing to do", true, {}, {}, Rows{}, false},
             Case{"without reread the same pairs are written again",
                  false,
                  {{"GK", 20}},
                  {{"GK", 20}},
                  Rows{{"GK", "20"}},
                  true},
             Case{"without reread an empty list deletes the stored ones",
                  false,
                  {{"GK", 20}},
                  {},
                  Rows{},
                  true},
         }) {
        SCOPED_TRACE(c.label);
        auto save = db::testing::fresh_save();
        // The stored list may be empty, in which case the first write leaves no position rows for
        // the second to compare with.
        reader::PlayerRow row = stored_player({{"Corners", 12}}, c.stored);
        insert(save, row, false, false);
        count_writes(save, "player_position");

        row.positions = c.read;
        insert(save, row, false, c.reread);
        EXPECT_EQ(positions_of(save, row.uid), c.expected);
        // Only whether something was written is checked, not how many rows, so the test does not
        // depend on the number of deletes and inserts a replacement takes.
        EXPECT_EQ(query_value(save, "SELECT n FROM writes") != "0", c.rewritten);
    }
}

// Two kinds of failure must come back as an error value: a constraint broken by the new row, and
// stored data that the reread comparison cannot convert.
TEST(PlayerRowInsertion, FailsOnATwiceNamedSlotOrAStoredValueOfTheWrongType) {
    {
        auto save = db::testing::fresh_save();
        // The slot is unique per player, so GK named twice fails even though the familiarities 20
        // and 19 differ; neither value is picked over the other.
        reader::PlayerRow row = stored_player({{"Corners", 12}}, {{"GK", 20}, {"GK", 19}});
        auto written = db::insert_player_rows(save, row, false, false);
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find("UNIQUE constraint failed: player_position"), std::string::npos)
            << written.error();
    }
    struct Case {
        const char* label;
        const char* corruption;
        const char* error;
    };
    // SQLite accepts these values because column types are only a preference: a blob is stored
    // unchanged, and text that is no number stays text. 4294967296 is one more than the largest
    // 32-bit unsigned value, 4294967295. The index in each message is the column's place in the
    // comparison query, the key at 0 and its value at 1.
    for (const auto& c : {
             Case{"an attribute key stored as bytes",
                  "UPDATE player_attribute SET attr_key = x'436f726e657273'",
                  "Invalid column type Blob at index: 0, name: attr_key"},
             Case{"an attribute value beyond 32 bits", "UPDATE player_attribute SET true_value = 4294967296",
                  "Integer 4294967296 out of range at index 1"},
             Case{"a position slot stored as bytes", "UPDATE player_position SET slot = x'474b'",
                  "Invalid column type Blob at index: 0, name: slot"},
             Case{"a familiarity stored as text", "UPDATE player_position SET familiarity = 'x'",
                  "Invalid column type Text at index: 1, name: familiarity"},
         }) {
        SCOPED_TRACE(c.label);
        auto save = db::testing::fresh_save();
        reader::PlayerRow row = stored_player();
        insert(save, row, false, false);
        exec(save, c.corruption);
        // The row itself has not changed and is valid, so the failure can only come from reading
        // back the altered table.
        auto reread = db::insert_player_rows(save, row, false, true);
        ASSERT_FALSE(reread);
        EXPECT_EQ(reread.error(), c.error);
        // The same row on the same altered save succeeds without reread, which also shows that the
        // failed call left the connection usable.
        EXPECT_TRUE(db::insert_player_rows(save, row, false, false)) << "only the comparison reads them";
    }
}
