/*
 * Turns tab-separated lists of ids and names into club and league rows and checks what ends up
 * stored. One test feeds single lines to the line parser. The others write files into a temporary
 * folder, apply them to a newly migrated save and query the tables afterwards. Clubs are applied
 * before competitions, and the returned pair of counts has the same order. The fixture gives each
 * test its own folder and database, so no rows carry over.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../db/db_test_support.hpp"
#include "reader/ingest/harvest.hpp"

namespace tessary::reader::harvest_test {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

// The number of migrations serves as the schema version, so the save has every migration applied.
db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

// Binary mode keeps \n and \r\n as the tests spell them on any platform. The stream closes on
// return, so the bytes are in the file before the harvest opens it.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(HarvestLine, AcceptsAnIdAndANameAndSkipsEverythingElse) {
    struct Case {
        std::string line;
        std::optional<HarvestLine> expected;
    };
    // Both fields are trimmed, Unicode blanks included, and fields after the second are ignored.
    // The id must fit a signed 64-bit integer: 9223372036854775807 passes, one more is refused
    // rather than wrapped. The wide-blank literal is split before its 3 because a hex escape would
    // otherwise swallow that digit.
    for (const auto& c : std::vector<Case>{
             {"+12\t  Athletic  ", HarvestLine{12, "Athletic"}},
             {" 7 \tName\textra\tmore", HarvestLine{7, "Name"}},
             {"-5\tMinus", HarvestLine{-5, "Minus"}},
             {"0\tZero", HarvestLine{0, "Zero"}},
             {"9223372036854775807\tMax", HarvestLine{INT64_MAX, "Max"}},
             {"-9223372036854775808\tMin", HarvestLine{INT64_MIN, "Min"}},
             {"\xC2\xA0"
              "3\xE2\x80\x83\tWide blanks",
              HarvestLine{3, "Wide blanks"}},
             {"12", std::nullopt},                         // one field
             {"", std::nullopt},                           // empty line
             {"12\t", std::nullopt},                       // empty name
             {"12\t \t", std::nullopt},                    // blank name
             {"1e3\tScientific", std::nullopt},            // not a plain integer
             {"12345678901234567890\tHuge", std::nullopt}, // twenty digits
             {"9223372036854775808\tJust over", std::nullopt},
             {"+\tSign", std::nullopt},
             {"-\tSign", std::nullopt},
             {"+-4\tTwo signs", std::nullopt},
             {"\tNo id", std::nullopt},
             {"0x10\tHex", std::nullopt},
         }) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_harvest_line(c.line), c.expected);
    }
}

class ReferenceHarvest : public ::testing::Test {
protected:
    // Must stay declared before the two paths, whose initialisers call folder.path().
    db::testing::TempDir folder;
    db::Connection db = fresh_save();
    std::string clubs = (folder.path() / "ref_club_harvest.tsv").string();
    std::string competitions = (folder.path() / "ref_competition_harvest.tsv").string();
};

TEST_F(ReferenceHarvest, WritesClubsAndCompetitionsFromBothFiles) {
    // Of the seven lines after the header, three are written: +12, -5 and the second 12. Id 0
    // parses but makes no club, whereas the competitions below do store an id 0.
    write_file(clubs,
               "club_id\tname\n+12\t  Athletic  \n0\tNobody\n-5\tMinus\n1e3\tNo\n\n7\n12\tAthletic Club\n");
    write_file(competitions, "id\tname\r\n0\tZero League\r\n300\tPrimera\r\n301\tSegunda");
    auto counts = apply_reference_harvest(db, clubs, competitions);
    ASSERT_TRUE(counts) << counts.error();
    // The counts are lines written, not distinct ids: club 12 counts twice, so 3 stands beside two
    // stored rows.
    EXPECT_EQ(*counts, (HarvestCounts{3, 3}));
    // The id given twice ends with its last line.
    EXPECT_EQ(query_rows(db, "SELECT id, name FROM club ORDER BY id"),
              (Rows{{"-5", "Minus"}, {"12", "Athletic Club"}}));
    EXPECT_EQ(query_rows(db, "SELECT id, name FROM league ORDER BY id"),
              (Rows{{"0", "Zero League"}, {"300", "Primera"}, {"301", "Segunda"}}));
}

TEST_F(ReferenceHarvest, ReadsCrLfLikeLfAndAHeaderAloneAsNothing) {
    write_file(clubs, "header only\n");
    write_file(competitions, "h\r\n5\tCup\r\n");
    EXPECT_EQ(apply_reference_harvest(db, clubs, competitions), (HarvestCounts{0, 1}));
    EXPECT_EQ(query_rows(db, "SELECT id, name FROM league"), (Rows{{"5", "Cup"}}));
}

TEST_F(ReferenceHarvest, TakesAMissingOrNonUtf8FileAsEmpty) {
    // A lone 0xFC byte is not valid UTF-8, so the file yields no clubs and no error, and the
    // competitions are still applied.
    write_file(clubs, "h\n12\tM\xFCnchen\n"); // Latin-1
    write_file(competitions, "h\n5\tCup\n");
    EXPECT_EQ(apply_reference_harvest(db, clubs, competitions), (HarvestCounts{0, 1}));
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM club"), (Rows{{"0"}}));
    EXPECT_EQ(apply_reference_harvest(db, (folder.path() / "missing.tsv").string(), competitions),
              (HarvestCounts{0, 1}));
    // A folder given in place of a file also reads as empty. The competition count stays 1 on each
    // repeat because overwriting a stored row counts as a write.
    EXPECT_EQ(apply_reference_harvest(db, folder.path().string(), competitions), (HarvestCounts{0, 1}));
}

TEST_F(ReferenceHarvest, ClearsAStoredClubsLinksButKeepsAStoredLeaguesTierAndReputation) {
    // Club 12 starts with every link filled, so a NULL afterwards shows that the harvest cleared
    // it. The balance of 77 survives, as do the league's tier and reputation, while the league's
    // nation is cleared.
    exec(db,
         "INSERT INTO nation (id, name) VALUES (44, 'Spain');"
         "INSERT INTO club (id, name) VALUES (1, 'Parent');"
         "INSERT INTO club (id, name, short_name, parent_club_id, league_id, nation_id, reputation, balance) "
         "VALUES (12, 'Old', 'O', 1, 300, 44, 5000, 77);"
         "INSERT INTO league (id, name, tier, nation_id, reputation) VALUES (300, 'Old league', 1, 44, "
         "7000);");
    write_file(clubs, "h\n12\tNew\n");
    write_file(competitions, "h\n300\tNew league\n");
    ASSERT_TRUE(apply_reference_harvest(db, clubs, competitions));
    EXPECT_EQ(query_rows(db,
                         "SELECT name, short_name, parent_club_id, league_id, nation_id, reputation, balance "
                         "FROM club WHERE id = 12"),
              (Rows{{"New", "NULL", "NULL", "NULL", "NULL", "NULL", "77"}}));
    EXPECT_EQ(query_rows(db, "SELECT name, tier, nation_id, reputation FROM league"),
              (Rows{{"New league", "1", "NULL", "7000"}}));
}

TEST_F(ReferenceHarvest, StopsAtTheFirstFailingWriteKeepingWhatCameBefore) {
    write_file(clubs, "h\n1\tOne\n2\tTwo\n3\tThree\n4\tFour\n");
    write_file(competitions, "h\n5\tCup\n");
    // RAISE(ABORT) undoes just the refused statement, so the rows for clubs 1 and 2 would vanish
    // only if the harvest rolled them back itself.
    exec(db, "CREATE TRIGGER refuse_third BEFORE INSERT ON club WHEN NEW.id = 3 "
             "BEGIN SELECT RAISE(ABORT, 'third refused'); END");
    auto counts = apply_reference_harvest(db, clubs, competitions);
    ASSERT_FALSE(counts);
    EXPECT_NE(counts.error().find("third refused"), std::string::npos);
    // Club 4 is never tried after club 3 fails, and the competitions are not started.
    EXPECT_EQ(query_rows(db, "SELECT id FROM club ORDER BY id"), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM league"), (Rows{{"0"}}));
}

} // namespace
} // namespace tessary::reader::harvest_test
