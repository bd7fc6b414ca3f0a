/*
 * Resolves club, competition and nation names from players, a club name map and harvest files, and
 * checks the rows written to the save. The first tests call the single steps directly: league
 * tiers, nation reputations, club profiles, affiliate links, league membership and inheritance
 * from senior clubs. The later ones run the combined resolution through a fixture whose game
 * memory is empty, so stored names can come only from the inputs a test gives. The combined run
 * works in one transaction: it commits everything or leaves the tables as they were.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../db/db_test_support.hpp"
#include "app_harness.hpp"
#include "reader/ingest/club_profiles.hpp"
#include "reader/ingest/league_tiers.hpp"
#include "reader/ingest/names.hpp"

namespace tessary::reader::names_test {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

// Every test starts from a save with all migrations applied and adds just the rows it needs.
db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

// Game memory with nothing in it: every scan finds nothing.
class NoMemory final : public MemorySource {
public:
    // A refused read is reported as nullopt, not as an error, so steps that search the memory
    // carry on and find nothing.
    std::optional<Bytes> read(std::uint64_t, std::uint64_t) const override { return std::nullopt; }
    std::vector<MemoryRegion> all_regions() const override { return {}; }
    std::vector<MemoryRegion> regions() const override { return {}; }
    std::vector<ModuleEntry> modules() const override { return {}; }
    std::uint32_t pid() const override { return 0; }
};

// The profile is shared by pointer, so several players can carry the very same record, which the
// profile test depends on.
NativePlayer player_of(std::uint32_t club, std::shared_ptr<const NativeClubProfile> profile = nullptr) {
    NativePlayer p;
    p.club_id = club;
    p.club_profile = std::move(profile);
    return p;
}

// Sets competition fields only. Values left out stay nullopt, standing for figures that could not
// be read, and a test that needs a club sets it on the returned player.
NativePlayer competitor(std::uint32_t competition, std::optional<std::string> name,
                        std::optional<std::uint32_t> nation = std::nullopt,
                        std::optional<std::string> nation_name = std::nullopt,
                        std::optional<std::uint16_t> reputation = std::nullopt) {
    NativePlayer p;
    p.competition_id = competition;
    p.competition_name = std::move(name);
    p.competition_nation_id = nation;
    p.competition_nation_name = std::move(nation_name);
    p.competition_reputation = reputation;
    return p;
}

TEST(LeagueTiers, RankTheLeaguesOfEachNationByReputationThenId) {
    db::Connection db = fresh_save();
    // Nation 1 has a tie at 7000: id 12 goes before id 40, so they get tiers 1 and 2, and league 3
    // with 5000 gets tier 3. Nation 2 starts again at 1. Leagues 60, 61 and 62 have a zero
    // reputation, no reputation or no nation; their old tiers 4, 5 and 6 are cleared rather than
    // kept.
    exec(db, "INSERT INTO nation (id, name) VALUES (1, 'A'), (2, 'B');"
             "INSERT INTO league (id, name, tier, nation_id, reputation) VALUES "
             "(40, 'x', NULL, 1, 7000), (12, 'y', NULL, 1, 7000), (3, 'z', NULL, 1, 5000), "
             "(50, 'other nation', NULL, 2, 100), (60, 'zero', 4, 1, 0), (61, 'none', 5, 1, NULL), "
             "(62, 'no nation', 6, NULL, 9000)");
    recompute_league_tiers(db);
    EXPECT_EQ(query_rows(db, "SELECT id, tier FROM league ORDER BY id"), (Rows{{"3", "3"},
                                                                               {"12", "1"},
                                                                               {"40", "2"},
                                                                               {"50", "1"},
                                                                               {"60", "NULL"},
                                                                               {"61", "NULL"},
                                                                               {"62", "NULL"}}));
}

TEST(NationalTeamReputations, LookNothingUpWithoutNationsAndKeepUnfoundOnes) {
    db::Connection db = fresh_save();
    exec(db, "INSERT INTO nation (id, name, reputation) VALUES (1, 'A', 4000)");
    NoMemory memory;
    ASSERT_TRUE(write_national_team_reputations(db, memory, {}));
    NativePlayer p;
    p.nation_id = 1;
    p.competition_nation_id = 2;
    // Both the player's own nation and that of the competition are collected, and a player with
    // neither adds nothing.
    EXPECT_EQ(mentioned_nations({p, NativePlayer{}}), (std::unordered_set<std::uint32_t>{1, 2}));
    // Nations 1 and 2 are looked for but not found in the empty memory. Nation 1 keeps its 4000
    // and no row is made for nation 2.
    ASSERT_TRUE(write_national_team_reputations(db, memory, {p}));
    EXPECT_EQ(query_rows(db, "SELECT id, reputation FROM nation"), (Rows{{"1", "4000"}}));
}

TEST(ClubProfiles, FoldEachFieldOverTheClubsRecordsAndCreateMissingClubs) {
    db::Connection db = fresh_save();
    // The stored ground and wage budget show two different outcomes when records disagree: the
    // stadium name is kept, the budget is overwritten with NULL.
    exec(db,
         "INSERT INTO club (id, name, stadium_name, wage_budget) VALUES (7, 'Seven', 'Stored ground', 5)");
    auto a = std::make_shared<NativeClubProfile>();
    a->balance = 1000;
    a->stadium_name = "A";
    a->wage_budget = 10;
    // Zero is a real ownership type and must be stored as 0, not treated as absent.
    a->ownership_type = 0;
    // Copies the contents, so b is a separate record that agrees with a on balance and ownership
    // type but differs in the two fields set next.
    auto b = std::make_shared<NativeClubProfile>(*a);
    b->stadium_name = "B";
    b->wage_budget = 20;
    auto c = std::make_shared<NativeClubProfile>();
    c->youth_facilities = 14;
    c->stadium_capacity = 30000;
    // The same record carried by many players is folded once.
    ASSERT_TRUE(write_club_profiles(db, {player_of(7, a), player_of(7, a), player_of(7, b), player_of(9, c),
                                         player_of(9, c), player_of(11)}));
    // Club 7 gets the agreed balance of 1000 and loses its budget of 5, since 10 and 20 disagree.
    // Club 9 had no row and is created with a placeholder name. Club 11 has a player but no
    // profile, so it gets no row.
    EXPECT_EQ(query_rows(db, "SELECT id, name, balance, stadium_name, wage_budget, ownership_type, "
                             "youth_facilities, stadium_capacity FROM club ORDER BY id"),
              (Rows{{"7", "Seven", "1000", "Stored ground", "NULL", "0", "NULL", "NULL"},
                    {"9", "Club #9", "NULL", "NULL", "NULL", "NULL", "14", "30000"}}));
}

TEST(AffiliateLinks, LinkOnlyUnparentedAffiliatesOfOwnershipTypeZero) {
    db::Connection db = fresh_save();
    exec(db, "INSERT INTO club (id, name, ownership_type, parent_club_id) VALUES "
             "(1, 'Senior', NULL, NULL), (2, 'Other senior', NULL, NULL), (12, 'B team', 0, NULL), "
             "(15, 'Partner', 1, NULL), (16, 'Linked elsewhere', 0, 2), (17, 'Unknown type', NULL, NULL)");
    auto senior = std::make_shared<NativeClubProfile>();
    // Only 12 qualifies. 15 has ownership type 1, 17 has none, 16 already has parent 2, 1 is the
    // senior club itself, and 99 has no row.
    senior->related_club_ids = {15, 12, 1, 16, 17, 99};
    testkit::LogCapture capture;
    auto linked = link_affiliate_clubs(db, {player_of(1, senior), player_of(12)});
    ASSERT_TRUE(linked) << linked.error();
    EXPECT_EQ(*linked, 1);
    EXPECT_EQ(query_rows(db, "SELECT id, parent_club_id FROM club ORDER BY id"),
              (Rows{{"1", "NULL"}, {"2", "NULL"}, {"12", "1"}, {"15", "NULL"}, {"16", "2"}, {"17", "NULL"}}));
    auto lines = capture.lines_containing("reserve-affiliate");
    // One line sums up the run, whatever the number of links. Its text is compared to the last
    // character, so a change of wording must be made here too.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(
        lines[0].ends_with("[INFO][app_lib::reader::ingest] load_game: linked 1 reserve-affiliate club(s) to "
                           "their senior club via the ownership_type-gated affiliate list (Task 14 / A2, "
                           "report b33)"))
        << lines[0];
}

TEST(AffiliateLinks, EndTheRunOnAFailedLink) {
    db::Connection db = fresh_save();
    // The trigger refuses any update of a club, so the first link attempted fails and the error
    // must reach the caller.
    exec(db, "INSERT INTO club (id, name, ownership_type) VALUES (1, 'Senior', NULL), (12, 'B', 0);"
             "CREATE TRIGGER refuse BEFORE UPDATE ON club BEGIN SELECT RAISE(ABORT, 'no links'); END");
    auto senior = std::make_shared<NativeClubProfile>();
    senior->related_club_ids = {12};
    EXPECT_FALSE(link_affiliate_clubs(db, {player_of(1, senior)}));
    EXPECT_EQ(link_affiliate_clubs(db, {player_of(1)}), 0); // nobody lists affiliates: nothing prepared
}

TEST(LeagueMembership, PlacesEachClubWhereMostOfItsPlayersPlay) {
    db::Connection db = fresh_save();
    // Club 8 starts with a league and a nation so that the test can tell clearing from leaving
    // alone.
    exec(db, "INSERT INTO club (id, name, league_id, nation_id) VALUES (7, 'Seven', NULL, NULL), "
             "(8, 'Eight', 999, 55)");
    std::vector<NativePlayer> players;
    for (int i = 0; i < 4; ++i) {
        auto p = competitor(301, "Second", 45);
        p.club_id = 7;
        players.push_back(p);
    }
    // Eleven players at 300 outnumber four at 301. The first of the eleven has no nation, so the
    // club's nation 44 cannot simply be taken from the first player found.
    for (int i = 0; i < 11; ++i) {
        auto p = competitor(300, "First", i == 0 ? std::nullopt : std::optional<std::uint32_t>(44));
        p.club_id = 7;
        players.push_back(p);
    }
    players.push_back(player_of(8)); // no competition at all
    ASSERT_TRUE(write_league_membership(db, players));
    // With no competition among its players, club 8 loses league 999 but keeps nation 55. A stale
    // league is cleared; a nation is not.
    EXPECT_EQ(query_rows(db, "SELECT id, league_id, nation_id FROM club ORDER BY id"),
              (Rows{{"7", "300", "44"}, {"8", "NULL", "55"}}));
}

TEST(SeniorClubInheritance, FillsOnlyWhatTheReserveClubLacks) {
    db::Connection db = fresh_save();
    // Club 2 lacks both values and takes both. Club 3 has its own league 310 and takes only the
    // nation. Club 4 names itself as parent and has nothing to gain.
    exec(db, "INSERT INTO club (id, name, league_id, nation_id) VALUES (1, 'Senior', 300, 44);"
             "INSERT INTO club (id, name, parent_club_id, league_id, nation_id) VALUES "
             "(2, 'Reserves', 1, NULL, NULL), (3, 'U19', 1, 310, NULL), (4, 'Self', 4, NULL, NULL)");
    inherit_from_senior_clubs(db);
    EXPECT_EQ(query_rows(db, "SELECT id, league_id, nation_id FROM club ORDER BY id"),
              (Rows{{"1", "300", "44"}, {"2", "300", "44"}, {"3", "310", "44"}, {"4", "NULL", "NULL"}}));
}

class NameResolution : public ::testing::Test {
protected:
    db::Connection db = fresh_save();
    NoMemory memory;
    // The harvest argument is the folder that holds the two harvest files, and nullopt means no
    // harvest. On success the result is the map of club names that were really applied.
    Result<ClubNameMap> resolve(const std::vector<NativePlayer>& players, ClubNameMap names = {},
                                std::optional<std::string> harvest = std::nullopt) {
        return resolve_and_write_names_with_harvest(db, memory, players, std::move(names), harvest);
    }
};

TEST_F(NameResolution, NamesACompetitionByItsSmallestNameAndAgreedFigures) {
    // Empty names are passed over and the smallest of the rest wins, so "Liga" beats "Liga 1". A
    // missing reputation does not count as disagreement, so 300 keeps 7000. Competition 301 has no
    // name and gets no row. Competition 302 is claimed by nations 44 and 45, so its nation is
    // NULL, and without a nation it gets no tier.
    auto players = std::vector<NativePlayer>{
        competitor(300, "Liga 1", 44, "Spain", 7000), competitor(300, "Liga", 44, "Spain", 7000),
        competitor(300, "", 44, "", std::nullopt),    competitor(301, std::nullopt, 44),
        competitor(302, "Split", 44, "Spain", 5000),  competitor(302, "Split", 45, "France", 5000)};
    ASSERT_TRUE(resolve(players));
    EXPECT_EQ(query_rows(db, "SELECT id, name, tier, nation_id, reputation FROM league ORDER BY id"),
              (Rows{{"300", "Liga", "1", "44", "7000"}, {"302", "Split", "NULL", "NULL", "5000"}}));
    // Disagreeing nation ids make no nation row in this step.
    EXPECT_EQ(query_rows(db, "SELECT id, name, is_eu_member FROM nation ORDER BY id"),
              (Rows{{"44", "Spain", "1"}}));
}

TEST_F(NameResolution, GivesANationAPlaceholderOnlyWhenItHasNoRowYet) {
    exec(db, "INSERT INTO nation (id, name) VALUES (45, 'France')");
    // The players disagree on the names of both nations. Nation 44 has no row and gets the
    // placeholder, while nation 45 keeps the stored "France", because a placeholder must not
    // replace a real name.
    auto players = std::vector<NativePlayer>{
        competitor(300, "Liga", 44, "Spain"), competitor(300, "Liga", 44, "Espana"),
        competitor(301, "Ligue", 45, "France"), competitor(301, "Ligue", 45, "La France")};
    ASSERT_TRUE(resolve(players));
    EXPECT_EQ(query_rows(db, "SELECT id, name FROM nation ORDER BY id"),
              (Rows{{"44", "Nation #44"}, {"45", "France"}}));
}

TEST_F(NameResolution, PrefersACompetitionsNationNameToThePlayersAndSkipsUnnamedNations) {
    NativePlayer a, b, c;
    a.nation_id = 44; // no name: no row
    b.nation_id = 44;
    b.nation_name = "Espana";
    b.nation_code = "ESP";
    b.nation_adjective = "Spanish";
    // Id 0 stands for no nation, so even a name does not give it a row.
    c.nation_id = 0;
    c.nation_name = "Zero";
    auto d = competitor(300, "Liga", 44, "Spain");
    ASSERT_TRUE(resolve({a, b, c, d}));
    // One row is put together from two sources: the name comes from the competition, the code and
    // adjective from player b.
    EXPECT_EQ(query_rows(db, "SELECT id, name, code3, adjective, is_eu_member FROM nation"),
              (Rows{{"44", "Spain", "ESP", "Spanish", "1"}}));
}

TEST_F(NameResolution, NamesClubsFromTheMapOverTheHarvestAndLinksSeniorClubs) {
    db::testing::TempDir folder;
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the names are resolved.
        std::ofstream(folder.path() / "ref_club_harvest.tsv")
            << "id\tname\n5\tHarvest Five\n6\tHarvest Six\n";
        std::ofstream(folder.path() / "ref_competition_harvest.tsv")
            << "id\tname\n900\tHarvest Cup\n300\tOld\n";
    }
    NativePlayer reserve = competitor(300, "Liga", 44, "Spain");
    reserve.club_id = 6;
    reserve.parent_club_id = 5;
    NativePlayer self = player_of(5);
    // A club that names itself as parent must not be linked, or it would appear as its own reserve
    // team.
    self.parent_club_id = 5; // links nothing
    NativePlayer unknown_parent = player_of(8);
    unknown_parent.parent_club_id = 5;
    // The map's entry for 5 beats the harvested name. The entry with id 0 and the one with an
    // empty name are dropped, and so are missing from the returned map as well.
    auto applied = resolve({self, reserve, unknown_parent},
                           ClubNameMap{{5, "Map Five"}, {0, "Zero"}, {7, ""}}, folder.path().string());
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(*applied, (ClubNameMap{{5, "Map Five"}}));
    // Club 6 keeps its harvested name because the map has none for it. Club 8 is in neither source
    // and gets a placeholder, yet its link to club 5 is still made.
    EXPECT_EQ(query_rows(db, "SELECT id, name, parent_club_id, league_id, nation_id FROM club ORDER BY id"),
              (Rows{{"5", "Map Five", "NULL", "NULL", "NULL"},
                    {"6", "Harvest Six", "5", "300", "44"},
                    {"8", "Club #8", "5", "NULL", "NULL"}}));
    // The name read from the players replaces the harvested "Old" for 300. Competition 900 is
    // known from the harvest alone and stays.
    EXPECT_EQ(query_rows(db, "SELECT id, name FROM league ORDER BY id"),
              (Rows{{"300", "Liga"}, {"900", "Harvest Cup"}}));
}

TEST_F(NameResolution, CommitsWithNoPlayers) {
    exec(db, "INSERT INTO nation (id, name) VALUES (1, 'A');"
             "INSERT INTO league (id, name, tier, nation_id, reputation) VALUES (1, 'L', 5, 1, 100)");
    auto applied = resolve({}, ClubNameMap{{3, "Three"}});
    ASSERT_TRUE(applied);
    // The tiers are recomputed even when no player is given: the lone league of nation 1 goes from
    // 5 to 1.
    EXPECT_EQ(query_rows(db, "SELECT tier FROM league"), (Rows{{"1"}}));
    EXPECT_EQ(query_rows(db, "SELECT id, name FROM club"), (Rows{{"3", "Three"}}));
}

TEST_F(NameResolution, LeavesTheDatabaseAsBeforeWhenAStepCannotPrepare) {
    // A club table without the parent column: the senior-club statement cannot be prepared.
    exec(db, "DROP TABLE club; CREATE TABLE club (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    db::testing::TempDir folder;
    // The harvest adds a league early in the run, so the empty league table at the end shows that
    // harvested rows are undone too.
    std::ofstream(folder.path() / "ref_competition_harvest.tsv") << "id\tname\n900\tHarvest Cup\n";
    NativePlayer p = competitor(300, "Liga", 44, "Spain", 7000);
    p.nation_id = 44;
    p.nation_name = "Spain";
    auto applied = resolve({p}, ClubNameMap{{5, "Five"}}, folder.path().string());
    ASSERT_FALSE(applied);
    EXPECT_NE(applied.error().find("parent_club_id"), std::string::npos) << applied.error();
    // Autocommit is back on only once no transaction is open. A transaction left behind would
    // swallow the caller's next writes.
    EXPECT_TRUE(db.is_autocommit());
    // Applied by itself, the harvest keeps the rows written before a failure, so it is the
    // transaction around the whole run that empties these tables again.
    for (const char* table : {"league", "nation", "club"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(query_rows(db, std::string("SELECT COUNT(*) FROM ") + table), (Rows{{"0"}}));
    }
}

} // namespace
} // namespace tessary::reader::names_test
