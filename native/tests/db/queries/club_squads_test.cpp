/*
 * Checks how query_club_squads gathers a senior club and its affiliates into ordered, labelled
 * groups of players, and what profile it reads for the club. Tests add clubs and players to the
 * world, write the players, then adjust the written rows by SQL where a case needs staff, departed
 * or managed-club states. The groups() helper runs the query and reduces the answer to club id,
 * name and player uids, so a single comparison covers labels, group order and player order. The
 * uids come from the world as players are queued, which lets expected lists be written with them.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../save_fixture.hpp"
#include "club_world.hpp"
#include "db/queries/club_squads.hpp"
#include "db/save_meta.hpp"
#include "json/encode.hpp"

namespace tessary::db::queries {
namespace {

using testing::ClubWorld;

constexpr std::int64_t ENGLAND = 1;
constexpr std::int64_t SENIOR = 100;

// The part of a squad group that the tests compare; the defaulted equality makes the order of the
// uids count.
struct GroupView {
    std::int64_t club_id;
    std::string club_name;
    std::vector<std::int64_t> uids;
    bool operator==(const GroupView&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GroupView. Without it a mismatch would print as raw bytes.
void PrintTo(const GroupView& group, std::ostream* out) {
    *out << group.club_id << " " << group.club_name << " [";
    for (auto uid : group.uids)
        *out << uid << " ";
    *out << "]";
}

class ClubSquadsQuery : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(ENGLAND, "England");
        world.league(50, "Premier", ENGLAND, 7000);
        world.club(SENIOR, "Rovers", 50, ENGLAND);
    }

    // Keeps groups and players in the order the query gave them and checks that the answer names
    // the club asked for. A failed query is recorded as a test failure and gives an empty list.
    std::vector<GroupView> groups(std::int64_t senior = SENIOR) {
        auto squads = query_club_squads(world.db(), senior);
        EXPECT_TRUE(squads) << squads.error();
        std::vector<GroupView> views;
        if (!squads) return views;
        EXPECT_EQ(squads->senior_club_id, senior);
        for (const auto& group : squads->groups) {
            GroupView view{group.club_id, group.club_name, {}};
            for (const auto& row : group.players)
                view.uids.push_back(row.uid);
            views.push_back(std::move(view));
        }
        return views;
    }

    // The save_meta row has to be recorded first, because an UPDATE on an empty table changes
    // nothing and reports no error.
    void manage(std::int64_t club) {
        auto recorded = record_save_meta(world.db(), testing::meta_record("career", 1));
        ASSERT_TRUE(recorded) << recorded.error();
        testing::exec(world.db(), fmt::format("UPDATE save_meta SET managed_club_id = {}", club));
    }

    ClubWorld world;
};

// Names of the form "Club #201" are placeholders, replaced by the senior club's name plus a label.
// The groups run from the oldest side to the youngest after the senior club, the reverse of the
// order in which the clubs were added.
TEST_F(ClubSquadsQuery, NamesUnnamedAffiliatesByTheAgeOfTheirOldestPlayer) {
    world.club(201, "Club #201", 50, ENGLAND, SENIOR);
    world.club(202, "Club #202", 50, ENGLAND, SENIOR);
    world.club(203, "Club #203", 50, ENGLAND, SENIOR);
    world.club(204, "Club #204", 50, ENGLAND, SENIOR);
    world.club(205, "Club #205", 50, ENGLAND, SENIOR);
    auto senior = world.player({.club = SENIOR, .age = 30});
    auto u18 = world.player({.club = 201, .age = 17});
    auto u19 = world.player({.club = 202, .age = 18});
    auto u21 = world.player({.club = 203, .age = 19});
    auto reserves = world.player({.club = 204, .age = 21});
    world.write_players();
    EXPECT_EQ(groups(), (std::vector<GroupView>{{SENIOR, "Rovers", {senior}},
                                                {204, "Rovers Reserves", {reserves}},
                                                {203, "Rovers U21", {u21}},
                                                {202, "Rovers U19", {u19}},
                                                {201, "Rovers U18", {u18}}}))
        << "oldest players 17, 18, 19 and 21 give U18, U19, U21 and Reserves; the empty placeholder 205 is "
           "dropped";
}

// An oldest player of 18 gives U18 here but U19 in the test above, where a squad with an oldest
// player of 17 holds U18. The label thus does not follow from the age alone, and the two tests
// need to be read together.
TEST_F(ClubSquadsQuery, GivesALoneUnnamedAffiliateTheLabelOfItsAge) {
    struct Case {
        std::int32_t oldest;
        std::string label;
    };
    for (const auto& c : std::vector<Case>{
             {18, "Rovers U18"}, {19, "Rovers U19"}, {20, "Rovers U21"}, {22, "Rovers Reserves"}}) {
        SCOPED_TRACE(c.oldest);
        // A new world for each case leaves the affiliate on its own, with no club carried over
        // from the case before.
        ClubWorld fresh;
        fresh.club(SENIOR, "Club #100", std::nullopt);
        fresh.club(300, "Club #300", std::nullopt, std::nullopt, SENIOR);
        fresh.player({.club = 300, .age = c.oldest});
        fresh.write_players();
        auto squads = query_club_squads(fresh.db(), SENIOR);
        ASSERT_TRUE(squads) << squads.error();
        ASSERT_EQ(squads->groups.size(), 2u);
        EXPECT_EQ(squads->groups[0].club_name, "Club #100") << "the senior club keeps its stored name";
        // substr(7) cuts "Rovers " from the label, so "Rovers U18" becomes the expected "Club #100
        // U18". The prefix is the senior club's stored name even when that is itself a
        // placeholder.
        EXPECT_EQ(squads->groups[1].club_name, "Club #100 " + c.label.substr(7));
    }
}

// Staff are matched to players by uid. A current staff record removes a player from the squad
// unless is_player_coach is set; former_staff stays because the staff row is no longer in the
// save, and gone leaves because the player row is not.
TEST_F(ClubSquadsQuery, LeavesOutStaffOnlyAndGonePersonsButKeepsAPlayerCoach) {
    auto player = world.player({.club = SENIOR});
    auto coach = world.player({.club = SENIOR});
    auto staff_only = world.player({.club = SENIOR});
    auto former_staff = world.player({.club = SENIOR});
    auto gone = world.player({.club = SENIOR});
    world.write_players();
    // The staff rows and the players must both be written before the updates below, which change
    // existing rows.
    world.staff_at(SENIOR, {static_cast<std::uint32_t>(coach), static_cast<std::uint32_t>(staff_only),
                            static_cast<std::uint32_t>(former_staff)});
    testing::exec(world.db(), fmt::format("UPDATE player SET is_player_coach = 1 WHERE uid = {}", coach));
    testing::exec(world.db(), fmt::format("UPDATE staff SET in_save = 0 WHERE uid = {}", former_staff));
    testing::exec(world.db(), fmt::format("UPDATE player SET in_save = 0 WHERE uid = {}", gone));
    auto found = groups();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].uids, (std::vector<std::int64_t>{player, coach, former_staff}));
}

TEST_F(ClubSquadsQuery, KeepsANamedEmptyAffiliateLastAndDropsAnEmptiedPlaceholder) {
    world.club(210, "Rovers Women", 50, ENGLAND, SENIOR);
    world.club(205, "Rovers B", 50, ENGLAND, SENIOR);
    world.club(220, "Club #220", 50, ENGLAND, SENIOR);
    // The parent is the placeholder 220, not the senior club. Club 220 loses its one player to the
    // staff rule and is dropped, yet the academy below it must still be reached.
    world.club(230, "Rovers Academy", 50, ENGLAND, 220);
    auto b_team = world.player({.club = 205, .age = 23});
    auto academy = world.player({.club = 230, .age = 23});
    auto staff_only = world.player({.club = 220, .age = 40});
    world.write_players();
    world.staff_at(220, {static_cast<std::uint32_t>(staff_only)});
    // The senior club stays first even without players, and Rovers Women, named but empty, goes
    // after the squads that have some.
    EXPECT_EQ(groups(), (std::vector<GroupView>{{SENIOR, "Rovers", {}},
                                                {205, "Rovers B", {b_team}},
                                                {230, "Rovers Academy", {academy}},
                                                {210, "Rovers Women", {}}}));
}

TEST_F(ClubSquadsQuery, EndsACycleOfParentLinks) {
    world.club(201, "Rovers B", 50, ENGLAND, SENIOR);
    // Senior and affiliate are now each other's parent. The search must stop with each club listed
    // once, and the club asked for still leads although it has a parent itself.
    world.set("club", SENIOR, "parent_club_id = 201");
    auto senior = world.player({.club = SENIOR, .age = 30});
    auto b_team = world.player({.club = 201, .age = 20});
    world.write_players();
    EXPECT_EQ(groups(), (std::vector<GroupView>{{SENIOR, "Rovers", {senior}}, {201, "Rovers B", {b_team}}}));
}

TEST_F(ClubSquadsQuery, AddsTheOnLoanGroupOnlyForTheManagedClub) {
    world.club(201, "Rovers B", 50, ENGLAND, SENIOR);
    world.club(300, "Town", 50, ENGLAND);
    auto senior = world.player({.club = SENIOR});
    auto b_team = world.player({.club = 201});
    auto loaned = world.player({.club = 300});
    auto staff_loaned = world.player({.club = 300});
    auto without_club = world.player({});
    auto townie = world.player({.club = 300});
    world.write_players();
    world.staff_at(300, {static_cast<std::uint32_t>(staff_loaned)});
    // The comparison writes 1 for the five listed uids and 0 for the others, so townie is
    // explicitly not ours.
    testing::exec(world.db(), fmt::format("UPDATE player SET is_ours = (uid IN ({}, {}, {}, {}, {}))", senior,
                                          b_team, loaned, staff_loaned, without_club));
    manage(SENIOR);
    auto managed = groups();
    ASSERT_EQ(managed.size(), 3u);
    // Players of ours at a club outside the family go into a group with id -1. Those at Rovers or
    // Rovers B are not repeated there, and without_club is left out because a loan needs a club.
    EXPECT_EQ(managed[2], (GroupView{-1, "On loan", {loaned, staff_loaned}}))
        << "the excluded set does not apply to the loaned players";
    auto other = groups(300);
    ASSERT_EQ(other.size(), 1u) << "no On loan group for a club the save does not manage";
    // Seen from Town, loaned is an ordinary squad member, while staff_loaned falls to the staff
    // rule that the loan group ignores.
    EXPECT_EQ(other[0], (GroupView{300, "Town", {loaned, townie}}));
}

TEST_F(ClubSquadsQuery, ReadsTheProfileAndAnswersNoneForAnUnknownClub) {
    world.set(
        "club", SENIOR,
        "balance = 5000000, transfer_budget = 2000000, transfer_revenue_pct = 50, wage_budget = 100000, "
        "wage_bill = 5, max_wage = 40000, stadium_name = 'Park', stadium_capacity = 30000, reputation = "
        "6500, youth_importance = 3");
    auto squads = query_club_squads(world.db(), SENIOR);
    ASSERT_TRUE(squads) << squads.error();
    ASSERT_TRUE(squads->profile);
    // Comparing the encoded text pins the key names, their order and the writing of unknown
    // figures as null. The wage bill of 5 lies below the minimum of 10, so both it and the
    // transfer budget become null, while the wage budget is kept.
    EXPECT_EQ(
        json::encode(*squads->profile).dump(),
        R"({"balance":5000000,"transfer_budget":null,"wage_budget":100000,"max_wage":40000,"wage_bill":null,)"
        R"("transfer_revenue_pct":50,"corporate_facilities":null,"year_founded":null,)"
        R"("season_ticket_holders":null,"training_facilities":null,"youth_facilities":null,)"
        R"("youth_coaching":null,"youth_recruitment":null,"club_morale":null,"youth_importance":3,)"
        R"("ownership_type":null,"stadium_name":"Park","stadium_capacity":30000,"reputation":6500})")
        << "a wage bill of 5 is misread, and with it the transfer budget";
    // An unknown club is a successful answer with no groups and no profile, not an error.
    auto unknown = query_club_squads(world.db(), 999);
    ASSERT_TRUE(unknown) << unknown.error();
    EXPECT_TRUE(unknown->groups.empty());
    EXPECT_FALSE(unknown->profile);
}

} // namespace
} // namespace tessary::db::queries
