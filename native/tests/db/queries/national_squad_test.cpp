/*
 * Writes a small football world with call-ups and checks which players query_national_squad gives
 * for a nation and level, in what order, and how it fills a row. The fixture builds the nations,
 * leagues and clubs before each test. A test then adds players, writes them with write_players,
 * calls them up and reads the squad, either as plain uids or as full rows. Changes by SQL to a
 * player come after write_players, since an UPDATE needs the row in place.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/national_squad.hpp"

namespace tessary::db::queries::national_squad_test {
namespace {

using testing::ClubWorld;
using testing::PlayerSpec;

constexpr std::int64_t ENGLAND = 1, SPAIN = 2;

class NationalSquad : public ::testing::Test {
protected:
    // The two clubs get different figures, so the loan test can tell the holder from the owner:
    // Reds bring league reputation 7000, Blancos 6500 and SPAIN.
    void SetUp() override {
        world.nation(ENGLAND, "England");
        world.nation(SPAIN, "Spain");
        world.league(50, "Premier", ENGLAND, 7000);
        world.league(60, "Liga", SPAIN, 6500);
        world.club(10, "Reds", 50, ENGLAND);
        world.club(20, "Blancos", 60, SPAIN);
        world.set("club", 20, "reputation = 8000");
    }

    // Calls a player up at a level with a shirt number ("NULL" for none).
    void call_up(std::int64_t uid, std::string_view level, std::string_view shirt,
                 std::int64_t nation = ENGLAND) {
        // The shirt goes in without quotes, so the text NULL becomes an SQL null and 7 a number;
        // the level is quoted as text.
        testing::exec(world.db(),
                      fmt::format("INSERT INTO national_squad (nation_id, uid, shirt, level) VALUES "
                                  "({}, {}, {}, '{}')",
                                  nation, uid, shirt, level));
    }

    std::vector<std::int64_t> uids(std::string_view level, std::optional<std::int64_t> sex = std::nullopt,
                                   std::int64_t nation = ENGLAND) {
        auto rows = query_national_squad(world.db(), nation, level, sex);
        // EXPECT, not ASSERT, because a function that returns a value can't use the ASSERT macros;
        // a failed query therefore goes on and gives an empty list.
        EXPECT_TRUE(rows) << rows.error();
        std::vector<std::int64_t> found;
        if (rows)
            for (const auto& row : *rows)
                found.push_back(row.uid);
        return found;
    }

    ClubWorld world;
};

TEST_F(NationalSquad, ListsALevelByShirtWithUnnumberedPlayersAmongNumber999ByUid) {
    auto a = world.player({.club = 10, .nation = ENGLAND});
    auto b = world.player({.club = 10, .nation = ENGLAND});
    auto c = world.player({.club = 10, .nation = ENGLAND});
    auto d = world.player({.club = 10, .nation = ENGLAND});
    auto e = world.player({.club = 10, .nation = ENGLAND});
    world.write_players();
    call_up(a, "Senior", "NULL");
    call_up(b, "Senior", "999");
    call_up(c, "Senior", "1");
    call_up(d, "Senior", "NULL");
    call_up(e, "U21", "4");
    // A player without a shirt sorts as number 999: c has 1, then a, b and d all tie at 999 and
    // follow by rising uid.
    EXPECT_EQ(uids("Senior"), (std::vector<std::int64_t>{c, a, b, d}));
    EXPECT_EQ(uids("U21"), (std::vector<std::int64_t>{e}));
    EXPECT_EQ(uids("U23"), (std::vector<std::int64_t>{}));
    EXPECT_EQ(uids("senior"), (std::vector<std::int64_t>{})) << "levels are exact texts";
}

TEST_F(NationalSquad, LetsPlayersOfUnknownSexPassAnySexFilter) {
    auto man = world.player({.nation = ENGLAND, .sex = 1});
    auto woman = world.player({.nation = ENGLAND, .sex = 0});
    auto unknown = world.player({.nation = ENGLAND, .sex = std::nullopt});
    world.write_players();
    call_up(man, "Senior", "1");
    call_up(woman, "Senior", "2");
    call_up(unknown, "Senior", "3");
    EXPECT_EQ(uids("Senior"), (std::vector<std::int64_t>{man, woman, unknown}));
    EXPECT_EQ(uids("Senior", 0), (std::vector<std::int64_t>{woman, unknown}));
    EXPECT_EQ(uids("Senior", 1), (std::vector<std::int64_t>{man, unknown}));
}

TEST_F(NationalSquad, LeavesOutPlayersGoneFromTheSaveOrWithoutAPlayerRow) {
    auto kept = world.player({.nation = ENGLAND});
    auto gone = world.player({.nation = ENGLAND});
    world.write_players();
    testing::exec(world.db(), fmt::format("UPDATE player SET in_save = 0 WHERE uid = {}", gone));
    call_up(kept, "Senior", "1");
    call_up(gone, "Senior", "2");
    // No player has uid 9999, so this call-up stands alone in national_squad and must not give a
    // half-empty row.
    call_up(9999, "Senior", "3");
    EXPECT_EQ(uids("Senior"), (std::vector<std::int64_t>{kept}));
}

TEST_F(NationalSquad, FillsTheRowFromItsColumnsWithTheHoldingClubOfALoanee) {
    auto loanee = world.player({.club = 10, .nation = ENGLAND, .competition = 50, .value = 1'000'000});
    auto free = world.player({.nation = ENGLAND, .sex = 0});
    world.write_players();
    // Club 20 becomes the owner while the player stays at club 10. The owner fields follow from
    // there: club 20, its league 60, that league's nation SPAIN.
    testing::exec(world.db(),
                  fmt::format("UPDATE player SET contract_type = 'Loan', contract_owning_club_id = 20, "
                              "is_ours = 1, rec_low_conf = 0 WHERE uid = {}",
                              loanee));
    // The expiry is read from player_managed, not from player; the free agent gets no such entry
    // here and comes back without one.
    testing::exec(
        world.db(),
        fmt::format("INSERT INTO player_managed (uid, contract_expiry_packed) VALUES ({}, 265544960)",
                    loanee));
    call_up(loanee, "Senior", "7");
    call_up(free, "Senior", "8");
    auto rows = query_national_squad(world.db(), ENGLAND, "Senior", std::nullopt);
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 2u);
    const auto& on_loan = (*rows)[0];
    EXPECT_EQ(on_loan.club_display, "Reds");
    EXPECT_EQ(on_loan.nation_display, "England");
    EXPECT_EQ(on_loan.competition_display, "Premier");
    EXPECT_EQ(on_loan.league_reputation, 7000);
    EXPECT_TRUE(on_loan.is_ours);
    // A stored 0 reads as false, while the free agent's missing value stays empty, so the field
    // has three states.
    EXPECT_EQ(on_loan.rec_low_conf, false);
    EXPECT_EQ(on_loan.owner_club_id, 20);
    EXPECT_EQ(on_loan.owner_club_reputation, 8000);
    EXPECT_EQ(on_loan.owner_league_reputation, 6500);
    EXPECT_EQ(on_loan.owner_league_nation_id, SPAIN);
    EXPECT_EQ(on_loan.contract_owning_club_id, 20);
    EXPECT_EQ(on_loan.contract_expiry_packed, 265544960);
    EXPECT_TRUE(on_loan.in_save);
    EXPECT_EQ(on_loan.homegrown_club_ids, std::vector<std::int64_t>{});
    EXPECT_FALSE(on_loan.eu_status) << "squads carry no EU status";
    const auto& free_agent = (*rows)[1];
    EXPECT_EQ(free_agent.club_display, "Free Agent");
    EXPECT_EQ(free_agent.competition_display, "");
    EXPECT_EQ(free_agent.rec_low_conf, std::nullopt);
    EXPECT_FALSE(free_agent.owner_club_id);
    EXPECT_FALSE(free_agent.contract_expiry_packed);
}

TEST_F(NationalSquad, AnswersTheColumnErrorOfAMalformedRow) {
    auto player = world.player({.nation = ENGLAND});
    world.write_players();
    call_up(player, "Senior", "1");
    // SQLite keeps text in an integer column when it can't convert it, so the bad value is met
    // only on reading the row. Index 3 counts from zero: ca is the fourth column selected, and
    // moving it changes the message.
    testing::exec(world.db(), fmt::format("UPDATE player SET ca = 'high' WHERE uid = {}", player));
    auto rows = query_national_squad(world.db(), ENGLAND, "Senior", std::nullopt);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error(), "Invalid column type Text at index: 3, name: ca");
}

} // namespace
} // namespace tessary::db::queries::national_squad_test
