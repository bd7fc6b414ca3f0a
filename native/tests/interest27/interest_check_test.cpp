/*
 * Checks the run that evaluates the players matching a filter and stores a verdict for each of
 * them, together with the gate that admits one run at a time. A Save holds an in-memory picture of
 * players and stored verdicts, and a Recorder takes the place of the real evaluator and notes whom
 * it was asked for. Most tests go through check, which enters the gate, runs with a fixed clock
 * and releases the gate on return. The stored rows are then read back with SQL, since they decide
 * whom a later run asks again.
 */
#include "interest27/interest_check.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "interest27/stored_verdict.hpp"
#include "verdict_fixture.hpp"

namespace tessary::interest27::interest_check_test {
namespace {

using testing::KEY;

// Players 1..count, in the save with the highest ability first; player u's anchor is 0x1000 + u, except
// for the players in `without_anchor`.
void insert_players(db::Connection& connection, int count, std::vector<int> without_anchor = {}) {
    // The ability is 10,000 - uid, so player 1 has 9,999 and player 2 has 9,998. Sorting by
    // falling ability therefore gives rising uids, and the tests can state the filter's order as a
    // plain range.
    for (int uid = 1; uid <= count; ++uid) {
        const bool anchored =
            std::find(without_anchor.begin(), without_anchor.end(), uid) == without_anchor.end();
        db::testing::exec(
            connection, fmt::format("INSERT INTO player (uid, idx, age, dob_year, ca, in_save, anchor_addr) "
                                    "VALUES ({0}, {0}, 24, 2003, {1}, 1, {2})",
                                    uid, 10'000 - uid, anchored ? std::to_string(0x1000 + uid) : "NULL"));
    }
}

// Has to stay in step with insert_players: with another sort the expected uid ranges would no
// longer describe the order of evaluation.
db::queries::PlayerFilter by_ability() {
    db::queries::PlayerFilter filter;
    filter.sort_by = "ca";
    filter.sort_dir = "desc";
    return filter;
}

// A save with the read of the fixture's key open.
struct Save {
    app::SaveDb db;
    explicit Save(int players, std::vector<int> without_anchor = {}) {
        auto connection = testing::current_save_db();
        testing::insert_meta(connection, {});
        insert_players(connection, players, std::move(without_anchor));
        *db.lock().value() = std::move(connection);
    }
    db::Connection& connection() { return **db.lock().value(); }
    std::string value(std::string_view sql) { return db::testing::query_value(connection(), sql); }
};

// An evaluator that records the players it is asked for (by uid, from the anchor) and finds each interested;
// a player without an anchor is recorded as 0 and is unknown "notRead".
struct Recorder {
    std::vector<std::int64_t> asked;
    // Runs inside the evaluation, after the player is noted but before the verdict is returned and
    // so before it can be stored. Tests use it to cancel a run or change the save at an exact
    // point.
    std::function<void(std::size_t)> after_each;
    PlayerEvaluator evaluator() {
        // The evaluator keeps a pointer to this Recorder, which must therefore outlive the run.
        return [this](const std::optional<std::uint64_t>& anchor) {
            // Undoes the anchor made by insert_players: 0x1005 - 0x1000 is player 5. Uids start at
            // 1, so 0 is free to mean a player without an anchor.
            asked.push_back(anchor ? static_cast<std::int64_t>(*anchor) - 0x1000 : 0);
            if (after_each) after_each(asked.size());
            return anchor ? INTERESTED : unknown_because(REASON_NOT_READ);
        };
    }
};

// Both ends are included, so range(301, 320) has 20 uids.
std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> uids;
    for (std::int64_t uid = first; uid <= last; ++uid)
        uids.push_back(uid);
    return uids;
}

Result<InterestCheckResult> check(Save& save, bool next, Recorder& recorder, EvaluationGate& gate,
                                  std::vector<std::pair<std::uint64_t, std::uint64_t>>* progress = nullptr) {
    // The ticket lives until this function returns, so calls one after another on the same gate
    // each get a run of their own.
    auto ticket = gate.enter();
    EXPECT_TRUE(ticket);
    // The clock at the end always gives 42, the value that tests look for in checked_at to
    // recognise a row written by this run.
    return check_matching_players(
        save.db, KEY, by_ability(), next, *ticket, recorder.evaluator(),
        [progress](std::uint64_t done, std::uint64_t total) {
            if (progress) progress->emplace_back(done, total);
        },
        [] { return std::int64_t{42}; });
}

TEST(InterestCheck, EvaluatesTheFirstCappedMatchesInTheFiltersOrderThenTheRestWithNext) {
    // 320 players are 20 more than the cap of 300, which leaves a remainder for the run with next.
    Save save(320);
    EvaluationGate gate;
    Recorder first;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    auto result = check(save, false, first, gate, &progress);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(first.asked, range(1, 300));
    EXPECT_EQ(*result, (InterestCheckResult{
                           .run = 1, .matching = 320, .checked = 300, .cap = 300, .cancelled = false}));
    // One report of 0 before the first player and one after each of the 300 evaluations make 301.
    // The total is the number to evaluate in this run, not the 320 matches.
    ASSERT_EQ(progress.size(), 301u);
    EXPECT_EQ(progress.front(), (std::pair<std::uint64_t, std::uint64_t>{0, 300}));
    EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{300, 300}));

    // Without `next` the same first 300 are kept as they are stored.
    Recorder again;
    result = check(save, false, again, gate);
    ASSERT_TRUE(result) << result.error();
    // Nothing is evaluated again, yet the run takes a new id, and checked still counts the 300
    // verdicts already stored.
    EXPECT_TRUE(again.asked.empty());
    EXPECT_EQ(result->checked, 300);
    EXPECT_EQ(result->run, 2u);

    Recorder rest;
    result = check(save, true, rest, gate);
    ASSERT_TRUE(result) << result.error();
    // Now the stored 300 are passed over and only the remainder is evaluated. The checked count
    // covers matches with a verdict of this read, so it grows from 300 to 320.
    EXPECT_EQ(rest.asked, range(301, 320));
    EXPECT_EQ(result->matching, 320);
    EXPECT_EQ(result->checked, 320);
}

TEST(InterestCheck, KeepsVerdictsOfTheReadAndEvaluatesThoseOfOtherReadsAndClubs) {
    // Player 4 has no anchor. Of the stored verdicts only player 2's belongs to the current read:
    // player 3's has another club and player 5's another read time.
    Save save(6, {4});
    testing::store_interest(save.connection(), 2, "notInterested", std::nullopt);
    testing::store_interest(save.connection(), 3, "interested", std::nullopt,
                            {KEY.read_at, KEY.game_date_packed, 78});
    testing::store_interest(save.connection(), 5, "interested", std::nullopt,
                            {999, KEY.game_date_packed, KEY.club_id});
    EvaluationGate gate;
    Recorder recorder;
    auto result = check(save, false, recorder, gate);
    ASSERT_TRUE(result) << result.error();
    // Player 2 is left out and the 0 is player 4. A missing anchor does not drop a player from the
    // run.
    EXPECT_EQ(recorder.asked, (std::vector<std::int64_t>{1, 3, 0, 5, 6}));
    EXPECT_EQ(result->checked, 6);

    // Every row now belongs to the read, stamped when it was stored; player 2's stored answer is untouched.
    EXPECT_EQ(
        save.value("SELECT COUNT(*) FROM fm27_interest WHERE read_at = 1000 AND game_date_packed = 2027100 "
                   "AND club_id = 77"),
        "6");
    // The stamp is still 5 and not the clock's 42, which shows that the row was kept and not
    // rewritten with the same answer.
    EXPECT_EQ(save.value("SELECT class || '/' || checked_at FROM fm27_interest WHERE uid = 2"),
              "notInterested/5");
    EXPECT_EQ(save.value("SELECT class || '/' || checked_at FROM fm27_interest WHERE uid = 3"),
              "interested/42");
    EXPECT_EQ(save.value("SELECT class || '/' || reason FROM fm27_interest WHERE uid = 4"),
              "unknown/notRead");
    EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest WHERE reason IS NOT NULL"), "1");
}

TEST(InterestCheck, ACancelStopsTheRunBetweenTwoPlayers) {
    Save save(10);
    EvaluationGate gate;
    Recorder recorder;
    // Declared before the callback, which captures it by reference, because the run id is known
    // only once the gate has been entered. For the same reason this test enters the gate itself
    // and does not use check.
    std::uint64_t run = 0;
    recorder.after_each = [&](std::size_t asked) {
        if (asked == 2) gate.cancel(run);
    };
    auto ticket = gate.enter();
    ASSERT_TRUE(ticket);
    run = ticket->run();
    gate.cancel(run + 1); // another run's cancel changes nothing
    auto result = check_matching_players(
        save.db, KEY, by_ability(), false, *ticket, recorder.evaluator(), [](std::uint64_t, std::uint64_t) {},
        [] { return std::int64_t{1}; });
    ASSERT_TRUE(result) << result.error();
    // A cancelled run is a successful result with a flag. The cancel arrives while player 2 is
    // being evaluated, that verdict is still stored, and the run stops before player 3.
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(recorder.asked, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(result->checked, 2);
    EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest"), "2");
}

TEST(InterestCheck, ANewReadUnderTheCheckEndsItAsCancelledWithoutStoringUnderTheOldKey) {
    Save save(5);
    EvaluationGate gate;
    Recorder recorder;
    recorder.after_each = [&](std::size_t asked) {
        // Changes the save's read while player 1 is being evaluated. Unlike after a plain cancel,
        // the verdict in hand is discarded, because its key names a read that is no longer the
        // save's.
        if (asked == 1) db::testing::exec(save.connection(), "UPDATE save_meta SET last_read_at = 2000");
    };
    auto result = check(save, false, recorder, gate);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(recorder.asked, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest"), "0");
}

TEST(EvaluationGate, AdmitsOneRunAtATimeWithRisingRunIds) {
    EvaluationGate gate;
    std::uint64_t first_run = 0;
    {
        // The block ends the ticket's life, and that releases the gate for the second run.
        auto first = gate.enter();
        ASSERT_TRUE(first);
        first_run = first->run();
        EXPECT_FALSE(gate.enter()) << "a second run while the first holds the gate";
        EXPECT_FALSE(first->cancelled());
        gate.cancel(first_run);
        EXPECT_TRUE(first->cancelled());
    }
    auto second = gate.enter();
    ASSERT_TRUE(second);
    // Ids must rise and not be reused, so that a late cancel meant for a finished run cannot stop
    // the one that follows.
    EXPECT_GT(second->run(), first_run);
    EXPECT_FALSE(second->cancelled()) << "an earlier run's cancel does not reach the next";
    gate.cancel(first_run);
    EXPECT_FALSE(second->cancelled());
}

TEST(PlayerAnchors, GivesThePlayersOfTheSaveWithTheirStoredAddresses) {
    Save save(3, {2});
    const std::vector<std::int64_t> uids{1, 2, 3, 99};
    auto anchors = player_anchors(save.connection(), uids);
    ASSERT_TRUE(anchors) << anchors.error();
    // Four uids are asked for and three come back. Player 2 is present with an empty address,
    // while 99 is absent, so a caller can tell a player without an address from no player.
    EXPECT_EQ(anchors->size(), 3u);
    EXPECT_EQ(anchors->at(1), std::optional<std::uint64_t>(0x1001));
    EXPECT_EQ(anchors->at(2), std::nullopt);
    EXPECT_FALSE(anchors->contains(99));
}

} // namespace
} // namespace tessary::interest27::interest_check_test
