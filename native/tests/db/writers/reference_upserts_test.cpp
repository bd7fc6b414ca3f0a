/*
 * Writes clubs, leagues and nations twice under the same id and checks what the second write does
 * to columns it has no value for. The rule differs by table: a club's empty fields overwrite, a
 * league keeps its tier and reputation but not its nation, and a nation keeps its codes while its
 * flags are worked out again from the name. A successful call returns the number of changed rows,
 * and a failed one hands back the database's message.
 */
#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/writers/reference_upserts.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::query_rows;
using testing::Rows;

TEST(ClubUpsert, WritesEveryColumnAndLetsNullOverwrite) {
    Connection db = testing::fresh_save();
    exec(db, "INSERT INTO club (id, name) VALUES (1, 'Parent')");
    // The fields are filled by position: id, name, short name, parent club, league, nation,
    // reputation.
    ClubRow row{7, "Athletic", "ATH", 1, 300, 44, 5200};
    ASSERT_EQ(upsert_club(db, row), 1);
    ASSERT_EQ(upsert_club(db, row), 1); // the same row again: one row, reported as changed
    EXPECT_EQ(query_rows(db, "SELECT id, name, short_name, parent_club_id, league_id, nation_id, reputation "
                             "FROM club WHERE id = 7"),
              (Rows{{"7", "Athletic", "ATH", "1", "300", "44", "5200"}}));

    // The balance is not part of ClubRow. It must survive the next write, which shows that the row
    // is updated in place and not deleted and inserted anew.
    exec(db, "UPDATE club SET balance = 99 WHERE id = 7");
    ASSERT_EQ(upsert_club(db, ClubRow{7, "Athletic Club"}), 1);
    EXPECT_EQ(query_rows(db,
                         "SELECT name, short_name, parent_club_id, league_id, nation_id, reputation, balance "
                         "FROM club WHERE id = 7"),
              (Rows{{"Athletic Club", "NULL", "NULL", "NULL", "NULL", "NULL", "99"}}));
}

TEST(LeagueUpsert, KeepsStoredTierAndReputationWhenNoneIsPassed) {
    Connection db = testing::fresh_save();
    exec(db, "INSERT INTO nation (id, name) VALUES (44, 'Spain'), (45, 'France')");
    ASSERT_EQ(upsert_league(db, LeagueRow{300, "Liga", 1, 44, 7000}), 1);
    // Passes no tier and no reputation, so 1 and 7000 stay, while the name and the nation, 44 to
    // 45, change.
    ASSERT_EQ(upsert_league(db, LeagueRow{300, "Liga 1", std::nullopt, 45, std::nullopt}), 1);
    EXPECT_EQ(query_rows(db, "SELECT name, tier, nation_id, reputation FROM league WHERE id = 300"),
              (Rows{{"Liga 1", "1", "45", "7000"}}));
    // A nation passed empty overwrites; a tier passed replaces.
    ASSERT_EQ(upsert_league(db, LeagueRow{300, "Liga 1", 2, std::nullopt, 6500}), 1);
    EXPECT_EQ(query_rows(db, "SELECT name, tier, nation_id, reputation FROM league WHERE id = 300"),
              (Rows{{"Liga 1", "2", "NULL", "6500"}}));
}

TEST(NationUpsert, KeepsStoredCodesAndRecomputesTheEuFlagsOnEveryWrite) {
    Connection db = testing::fresh_save();
    // Holds the whole query, not just the column list, so that the same check can follow each of
    // the three writes.
    const std::string columns = "SELECT name, code3, adjective, short_name, is_eu_member, is_eea_extra, "
                                "is_swiss_style, counts_as_eu_default FROM nation WHERE id = 9";
    ASSERT_EQ(upsert_nation(db, NationRow{9, "Spain", "ESP", "Spanish", "Spain"}), 1);
    EXPECT_EQ(query_rows(db, columns), (Rows{{"Spain", "ESP", "Spanish", "Spain", "1", "0", "0", "1"}}));

    // No codes known this time: the stored ones stay; an unknown name clears every flag.
    ASSERT_EQ(upsert_nation(db, NationRow{9, "Nation #9"}), 1);
    EXPECT_EQ(query_rows(db, columns), (Rows{{"Nation #9", "ESP", "Spanish", "Spain", "0", "0", "0", "0"}}));

    // A later read under a known name with a new code sets both again.
    ASSERT_EQ(upsert_nation(db, NationRow{9, "Switzerland", "SUI"}), 1);
    // Only the code was passed along with the name, so the adjective and short name still come
    // from the first write. The flags follow the new name: Swiss style and counted as EU by
    // default, but not a member.
    EXPECT_EQ(query_rows(db, columns),
              (Rows{{"Switzerland", "SUI", "Spanish", "Spain", "0", "0", "1", "1"}}));
}

TEST(ReferenceUpserts, HandBackTheDatabaseError) {
    Connection db = testing::fresh_save();
    exec(db, "CREATE TRIGGER refuse_club BEFORE INSERT ON club BEGIN SELECT RAISE(ABORT, 'no clubs'); END");
    auto club = upsert_club(db, ClubRow{1, "A"});
    ASSERT_FALSE(club);
    EXPECT_NE(club.error().find("no clubs"), std::string::npos);
    // Without its table the league statement cannot run at all, a different failure from the
    // trigger's refusal.
    exec(db, "DROP TABLE league");
    EXPECT_FALSE(upsert_league(db, LeagueRow{1, "L"}));
}

} // namespace
} // namespace tessary::db
