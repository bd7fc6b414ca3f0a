/*
 * Checks the reach verdict first as a pure function over a table of inputs, then through saves
 * where the page query has to gather those inputs itself. The loaders for positions, homegrown
 * status and parent clubs are called directly on hand-made rows, with an SQLite trace counting the
 * statements they run. The remaining tests go through page_of or the managed league lookups, and
 * need a managed club recorded in the save before a verdict or league figure can appear.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/managed_league.hpp"
#include "db/queries/side_data.hpp"
#include "search_fixture.hpp"

// The per-page loaders and the reach verdict, on saves written by the load's bulk writer.
namespace tessary::db::queries {
namespace {

using db::testing::exec;
using db::testing::page_of;
using db::testing::search_save;

// Sets the managed reputation alone; the other inputs keep their defaults, so a case adds just the
// figures it is about.
ReachInputs managed(std::int64_t reputation) {
    return ReachInputs{.managed_rep = reputation};
}

TEST(WithinReach, FollowsTheWorkedNumbers) {
    struct Case {
        std::string name;
        ReachInputs in;
        ReachKind kind;
        std::optional<std::string_view> verdict;
    };
    // Takes the inputs by value, changes that copy and returns it, which lets a table entry be
    // written as a single expression.
    auto with = [](ReachInputs in, auto&& change) {
        change(in);
        return in;
    };
    // Typed as optionals to match the verdict field, where nullopt means that no verdict is given
    // at all, as opposed to a refusal.
    const auto NC = std::optional<std::string_view>(NOT_CONSIDERED);
    const auto OK = std::optional<std::string_view>(REALISTIC);
    // The numbers sit on both sides of a limit, and the limit itself still passes. With a managed
    // reputation of 5000, a player's own reputation passes at 6666 and fails at 6667, around four
    // thirds of 5000. The club's reputation passes up to 5500 for a transfer (1.1 times) and 6500
    // for a loan (1.3 times). A league passes up to 4800 against 4000 (1.2 times), while a loan
    // passes even at 9999.
    const std::vector<Case> cases = {
        {"no managed reputation", {}, ReachKind::Transfer, std::nullopt},
        {"world 6667", with(managed(5000), [](auto& i) { i.reputation_world = 6667; }), ReachKind::Transfer,
         NC},
        {"world 6666", with(managed(5000), [](auto& i) { i.reputation_world = 6666; }), ReachKind::Transfer,
         OK},
        {"current 6667", with(managed(5000), [](auto& i) { i.reputation_current = 6667; }), ReachKind::Loan,
         NC},
        {"club 5501", with(managed(5000), [](auto& i) { i.club_rep = 5501; }), ReachKind::Transfer, NC},
        {"club 5500", with(managed(5000), [](auto& i) { i.club_rep = 5500; }), ReachKind::Transfer, OK},
        {"loan club 6501", with(managed(5000), [](auto& i) { i.club_rep = 6501; }), ReachKind::Loan, NC},
        {"loan club 6500", with(managed(5000), [](auto& i) { i.club_rep = 6500; }), ReachKind::Loan, OK},
        {"league 4801",
         with(managed(4000),
              [](auto& i) {
                  // The nations differ here, unlike in the tier drop cases further down, so this
                  // is not a drop within one country.
                  i.league_rep = 4801;
                  i.nation = 1;
                  i.managed_nation = 2;
                  i.tier = 1;
                  i.managed_tier = 3;
              }),
         ReachKind::Transfer, NC},
        {"league 4800", with(managed(4000), [](auto& i) { i.league_rep = 4800; }), ReachKind::Transfer, OK},
        {"loan league 9999", with(managed(4000), [](auto& i) { i.league_rep = 9999; }), ReachKind::Loan, OK},
        {"managed league rep",
         with(managed(4000),
              [](auto& i) {
                  // 3601 would pass against the managed reputation of 4000, whose limit is 4800.
                  // It fails because the managed league's own 3000 is used when known: 3000 times
                  // 1.2 is 3600.
                  i.league_rep = 3601;
                  i.managed_league_rep = 3000;
              }),
         ReachKind::Transfer, NC},
        {"tier drop status 7",
         with(managed(5000),
              [](auto& i) {
                  // The next four cases share one drop, from tier 1 to tier 3 in the same nation,
                  // and vary the playing time or the kind of move. Status 7 accepts the drop.
                  i.tier = 1;
                  i.managed_tier = 3;
                  i.nation = 1;
                  i.managed_nation = 1;
                  i.playing_time = 7;
              }),
         ReachKind::Transfer, OK},
        {"tier drop status 4",
         with(managed(5000),
              [](auto& i) {
                  // Status 4 refuses the same drop for a transfer.
                  i.tier = 1;
                  i.managed_tier = 3;
                  i.nation = 1;
                  i.managed_nation = 1;
                  i.playing_time = 4;
              }),
         ReachKind::Transfer, NC},
        {"loan tier drop status 4",
         with(managed(5000),
              [](auto& i) {
                  // Same inputs as the case before; only the kind differs, so the drop does not
                  // count against a loan.
                  i.tier = 1;
                  i.managed_tier = 3;
                  i.nation = 1;
                  i.managed_nation = 1;
                  i.playing_time = 4;
              }),
         ReachKind::Loan, OK},
        {"status above 22",
         with(managed(5000),
              [](auto& i) {
                  // A status above 22 does not excuse the drop: 29 ends in a refusal just as 4
                  // does.
                  i.tier = 1;
                  i.managed_tier = 3;
                  i.nation = 1;
                  i.managed_nation = 1;
                  i.playing_time = 29;
              }),
         ReachKind::Transfer, NC},
        {"value over cap",
         with(managed(5000),
              [](auto& i) {
                  // The value is compared with the cap only for a player who has a club, hence the
                  // flag; 11 against 10 is refused.
                  i.has_club = true;
                  i.value = 11;
                  i.value_cap = 10;
              }),
         ReachKind::Transfer, NC},
        {"free agent's value",
         with(managed(5000),
              [](auto& i) {
                  // Same figures as above with has_club left at its default, and the value no
                  // longer matters.
                  i.value = 11;
                  i.value_cap = 10;
              }),
         ReachKind::Transfer, OK},
        {"unknown value",
         with(managed(5000),
              [](auto& i) {
                  // 300'000'000 is far over the cap of 10 and still passes, because this figure is
                  // read as an unknown value rather than a price.
                  i.has_club = true;
                  i.value = 300'000'000;
                  i.value_cap = 10;
              }),
         ReachKind::Transfer, OK},
        {"loan ignores value",
         with(managed(5000),
              [](auto& i) {
                  i.has_club = true;
                  i.value = 11;
                  i.value_cap = 10;
              }),
         ReachKind::Loan, OK},
        {"wage over cap",
         with(managed(5000),
              [](auto& i) {
                  // has_club is not set, so the wage cap applies without a club, unlike the value
                  // cap.
                  i.wage = 11;
                  i.wage_cap = 10;
              }),
         ReachKind::Transfer, NC},
        {"zero wage",
         with(managed(5000),
              [](auto& i) {
                  // A cap of -1 makes even 0 exceed it, so passing shows that a zero wage is not
                  // compared at all.
                  i.wage = 0;
                  i.wage_cap = -1;
              }),
         ReachKind::Transfer, OK},
        {"managed reputation 0", with(managed(0), [](auto& i) { i.club_rep = 2; }), ReachKind::Transfer, NC},
    };
    // The last entry keeps a managed reputation of 0 apart from a missing one: 0 still yields a
    // verdict, while the first entry yields none.
    for (const auto& c : cases)
        EXPECT_EQ(within_reach_verdict(c.in, c.kind), c.verdict) << c.name;
}

// Known slots run from 0 for GK to 13 for ST. Anything else gets 14 and sorts last; the match is
// on the exact text, so lower case and longer codes count as unknown.
TEST(SideData, PositionSortKeyFollowsTheSlotOrder) {
    EXPECT_EQ(position_sort_key("GK"), 0);
    EXPECT_EQ(position_sort_key("WBL"), 6);
    EXPECT_EQ(position_sort_key("ST"), 13);
    EXPECT_EQ(position_sort_key("st"), 14);
    EXPECT_EQ(position_sort_key("STC"), 14);
}

// Counts the statements run on db while run executes whose SQL begins with head. The comparison is
// exact from the first character, so a change in a loader's leading SQL text changes the count.
std::size_t statements_starting(Connection& db, std::string_view head, const std::function<void()>& run) {
    struct Counter {
        std::string head;
        std::size_t count = 0;
    } counter{std::string(head)};
    // A C callback cannot capture, so the counter travels as the context pointer. For this event
    // the third argument is the prepared statement.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
            auto* c = static_cast<Counter*>(context);
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql != nullptr && std::string_view(sql).starts_with(c->head)) ++c->count;
            return 0;
        },
        &counter);
    run();
    // The hook holds a pointer to the local counter, so it must be removed before this function
    // returns.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    return counter.count;
}

TEST(SideData, LoadsPositionsHomegrownAndParentsAcrossBatchesOf500) {
    // 1'001 rows need batches of 500, 500 and 1. Index 999 closes the second batch and 1'000 is
    // alone in the third, so the two special rows sit at the batch edges.
    Connection db = search_save(1'001, [](std::size_t i, reader::PlayerRow& row) {
        row.positions = {{"DM", 20}, {"DC", 20}, {"MC", 12}, {"ST", 1}};
        if (i == 1'000) row.positions = {{"AMC", 14}};
        if (i == 999) row.positions = {{"GK", 1}};
        row.native_club_id = i % 2 == 0 ? 10 : 11;
    });
    db::testing::club(db, {.id = 1, .name = "Parent United"});
    db::testing::club(db, {.id = 10, .name = "Parent United B", .parent_club_id = 1});
    // A name of this form counts as a placeholder, which is what club 11's parent needs for the
    // check below.
    db::testing::club(db, {.id = 2, .name = "Club #2"});
    db::testing::club(db, {.id = 11, .name = "Orphans", .parent_club_id = 2});
    exec(db, "INSERT INTO player_homegrown (uid, scope, entity_id, hgty, days) SELECT uid, 'club', 10, 1, 0 "
             "FROM player");
    // A second row for the same club with another hgty; the loader must still report club 10 once.
    exec(db, "INSERT INTO player_homegrown (uid, scope, entity_id, hgty, days) SELECT uid, 'club', 10, 2, 0 "
             "FROM player");
    exec(db, "INSERT INTO player_homegrown (uid, scope, entity_id, hgty, days) SELECT uid, 'nation', 5, 1, 0 "
             "FROM player");

    // Ordering by uid lines rows[i] up with the i-th player written, which the parity and index
    // checks below rely on.
    auto all = db::testing::query_rows(db, "SELECT uid FROM player ORDER BY uid");
    std::vector<PlayerListRow> rows(all.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].uid = std::stoll(all[i][0]);
        rows[i].club_id = i % 2 == 0 ? 10 : 11;
        rows[i].club_display = "own";
    }
    EXPECT_EQ(statements_starting(db, "SELECT uid, slot", [&] { ASSERT_TRUE(load_positions_for(db, rows)); }),
              3u);
    EXPECT_EQ(
        statements_starting(db, "SELECT uid, scope", [&] { ASSERT_TRUE(load_homegrown_for(db, rows)); }), 3u);
    ASSERT_TRUE(load_parent_clubs_for(db, rows));

    // Written as DM, DC, MC, ST but listed in slot order. The rating of 1 for ST is left out, 12
    // is enough for the first list, and only the 20s count as natural.
    EXPECT_EQ(rows[0].positions_short, "DC,DM,MC");
    EXPECT_EQ(rows[0].positions_natural_short, "DC,DM");
    EXPECT_EQ(rows[1'000].positions_short, "AMC");
    // A rating of 14 is listed but is not natural, and an empty list is stored as nullopt, not as
    // an empty string.
    EXPECT_EQ(rows[1'000].positions_natural_short, std::nullopt);
    EXPECT_EQ(rows[999].positions_short, std::nullopt);
    for (const auto& row : rows) {
        EXPECT_EQ(row.homegrown_club_ids, std::vector<std::int64_t>{10});
        EXPECT_EQ(row.homegrown_nation_ids, std::vector<std::int64_t>{5});
    }
    EXPECT_EQ(rows[0].club_id, 1);
    EXPECT_EQ(rows[0].club_display, "Parent United");
    EXPECT_EQ(rows[1].club_id, 11); // a placeholder-named parent is not used
    EXPECT_EQ(rows[1].club_display, "own");

    std::vector<PlayerListRow> none;
    // The bare SELECT prefix catches reads of any table, where the heads above picked out one
    // loader's query.
    EXPECT_EQ(statements_starting(db, "SELECT",
                                  [&] {
                                      ASSERT_TRUE(load_positions_for(db, none));
                                      ASSERT_TRUE(load_parent_clubs_for(db, none));
                                      ASSERT_TRUE(load_reach_context(db, none));
                                      ASSERT_TRUE(load_homegrown_for(db, none));
                                  }),
              0u); // not even the probe or the managed club's figures
}

TEST(SideData, ASearchRowShowsItsParentClubButKeepsItsOwn) {
    Connection db = search_save(1, [](std::size_t, reader::PlayerRow& row) { row.native_club_id = 10; });
    db::testing::club(db, {.id = 1, .name = "Parent United"});
    db::testing::club(db, {.id = 10, .name = "Parent United B", .parent_club_id = 1});
    // Copies the row, since the page is a temporary that is gone after this statement.
    auto row = page_of(db, PlayerFilter{}).rows.at(0);
    EXPECT_EQ(row.club_id, 1);
    EXPECT_EQ(row.club_name, "Parent United");
    EXPECT_EQ(row.club_display, "Parent United");
    EXPECT_EQ(row.own_club_id, 10);
}

// The managed club 10 (reputation 5000, league 30 of nation 1 at tier 3); players at club 20.
Connection reach_save(std::string save_id) {
    // Rows 0 to 2 are the managed club's own players and 3 to 5 play for club 20. Their
    // reputation, value and wage are kept low and both leagues match in tier, nation and
    // reputation, leaving club reputation as the deciding figure: row 3 has 5501, just over 1.1
    // times 5000.
    Connection db = search_save(6, [](std::size_t i, reader::PlayerRow& row) {
        if (i < 3) {
            row.native_club_id = 10;
            row.native_competition_id = 30;
            row.club_reputation = 5000;
            row.value_native = 1'000'000;
            row.wage_native = 10'000;
        } else {
            row.native_club_id = 20;
            row.native_competition_id = 31;
            row.club_reputation = i == 3 ? 5501 : 5500;
            row.reputation_world = 1000;
            row.reputation_current = 1000;
            row.value_native = 100'000;
            row.wage_native = 1'000;
            row.agreed_playing_time = std::nullopt;
        }
        row.reputation_world = 1000;
        row.reputation_current = 1000;
    });
    db::testing::nation(db, {.id = 1, .name = "Spain"});
    db::testing::league(db, {.id = 30, .name = "Third", .tier = 3, .nation_id = 1, .reputation = 4000});
    db::testing::league(db, {.id = 31, .name = "Third too", .tier = 3, .nation_id = 1, .reputation = 4000});
    db::testing::club(db, {.id = 10, .name = "Ours", .league_id = 30, .reputation = 5000});
    db::testing::club(db, {.id = 20, .name = "Theirs", .league_id = 31, .reputation = 5500});
    db::testing::record_read(db, std::move(save_id), 10);
    return db;
}

TEST(SideData, ReachVerdictsFollowTheManagedClub) {
    Connection db = reach_save("career_1");
    EXPECT_EQ(managed_league_reputation(db), 4000);
    auto rows = page_of(db, PlayerFilter{}).rows;
    std::map<std::int64_t, std::string> transfer, loan;
    int refused = 0;
    for (const auto& row : rows) {
        ASSERT_TRUE(row.transfer_realism && row.loan_realism);
        EXPECT_EQ(row.reputation_world, 1000);
        // The verdict follows the reputation stored with the player, since club 20 itself is
        // recorded with 5500. For a loan 5501 stays under 6500, so the same player is realistic.
        if (row.club_reputation == 5501) {
            EXPECT_EQ(row.transfer_realism, "not_considered");
            EXPECT_EQ(row.loan_realism, "realistic");
            ++refused;
        } else {
            EXPECT_EQ(row.transfer_realism, "realistic");
        }
    }
    // Proves that the refusing branch was reached; without it the loop would also pass if no row
    // had 5501.
    EXPECT_EQ(refused, 1);
}

TEST(SideData, AnFm27CareerCarriesNoReachVerdicts) {
    // The save id is the only difference from the save in the previous test, so it alone accounts
    // for the missing verdicts.
    Connection db = reach_save("fm27_career");
    for (const auto& row : page_of(db, PlayerFilter{}).rows) {
        EXPECT_EQ(row.transfer_realism, std::nullopt);
        EXPECT_EQ(row.loan_realism, std::nullopt);
        EXPECT_TRUE(row.club_reputation.has_value()); // the stored values are still shown
    }
}

TEST(SideData, ManagedLeagueReputationCountsOnlyLeaguesWithOne) {
    Connection db = search_save(5, [](std::size_t i, reader::PlayerRow& row) {
        row.native_club_id = 10;
        // Three of club 10's players are in league 30 and two in league 31, so the larger group
        // belongs to the league without a reputation.
        row.native_competition_id = i < 3 ? 30 : 31;
    });
    db::testing::nation(db, {.id = 1, .name = "Spain"});
    db::testing::league(db, {.id = 30, .name = "No reputation", .tier = 1, .nation_id = 1});
    db::testing::league(db, {.id = 31, .name = "Known", .tier = 2, .nation_id = 1, .reputation = 3000});
    EXPECT_EQ(managed_league_reputation(db), std::nullopt); // no managed club yet
    db::testing::record_read(db, "career", 10);
    // League 30 has more players but no reputation to offer, so the 3000 of league 31 is returned.
    EXPECT_EQ(managed_league_reputation(db), 3000);
    // Tier comes from league 30, the one with most players, so the two lookups can answer from
    // different leagues.
    EXPECT_EQ(managed_league_tier_nation(db).tier, 1);
}

} // namespace
} // namespace tessary::db::queries
