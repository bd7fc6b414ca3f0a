/*
 * Checks how current_read_key turns the newest row of the save's meta table into a ReadKey, or
 * into nullopt when that row lacks something the key needs. The tests build a fresh database,
 * insert rows and compare the whole key.
 */
#include "interest27/read_key.hpp"

#include <gtest/gtest.h>

#include "verdict_fixture.hpp"

namespace tessary::interest27 {
namespace {

using testing::MetaRow;

struct KeyCase {
    const char* name;
    // An empty initializer keeps MetaRow's defaults, so a case names just the fields it changes.
    MetaRow row;
    std::optional<ReadKey> expected;
};

TEST(CurrentReadKey, IsGivenOnlyForAnFm27CareerWithAGameDateAndAManagedClub) {
    const KeyCase cases[] = {
        {"fm27 career", {}, ReadKey{1'000, 2'027'100, 77}},
        {"fm26 career", {.save_id = "fm26_career"}, std::nullopt},
        {"prefix not at the start", {.save_id = "my_fm27_career"}, std::nullopt},
        {"upper-case prefix", {.save_id = "FM27_career"}, std::nullopt},
        {"no save id", {.save_id = std::nullopt}, std::nullopt},
        {"no game date", {.game_date_packed = std::nullopt}, std::nullopt},
        {"no managed club", {.managed_club_id = std::nullopt}, std::nullopt},
        {"a later quick read", {.last_fast_read_at = 4'000}, ReadKey{4'000, 2'027'100, 77}},
        {"an earlier quick read", {.last_fast_read_at = 500}, ReadKey{1'000, 2'027'100, 77}},
        {"negative figures",
         {.last_read_at = -9, .game_date_packed = -1, .managed_club_id = -2},
         ReadKey{0, -1, -2}},
    };
    // The key takes the later of the two read times, with 0 as the floor: 1,000 against 4,000
    // gives 4,000, and -9 gives 0. A negative date or club id is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = testing::current_save_db();
        testing::insert_meta(db, c.row);
        EXPECT_EQ(current_read_key(db), c.expected);
    }
}

TEST(CurrentReadKey, ReadsTheNewestRowWithTheLatestInsertedWinningATie) {
    auto db = testing::current_save_db();
    testing::insert_meta(db, {.save_id = "fm27_new", .last_read_at = 3'000, .managed_club_id = 5});
    testing::insert_meta(db, {.save_id = "fm27_old", .last_read_at = 2'000, .managed_club_id = 6});
    EXPECT_EQ(current_read_key(db), (ReadKey{3'000, 2'027'100, 5}));

    // The tied fm26 row gives nullopt: the search does not fall back to the fm27 rows beneath it.
    testing::insert_meta(db, {.save_id = "fm26_tied", .last_read_at = 3'000});
    EXPECT_EQ(current_read_key(db), std::nullopt);
}

TEST(CurrentReadKey, GivesNothingWithoutARowOrATable) {
    auto db = testing::current_save_db();
    EXPECT_EQ(current_read_key(db), std::nullopt);

    auto bare = db::testing::open_memory();
    EXPECT_EQ(current_read_key(bare), std::nullopt);
}

} // namespace
} // namespace tessary::interest27
