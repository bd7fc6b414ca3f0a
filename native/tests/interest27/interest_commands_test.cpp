/*
 * Checks the interest commands as a caller sees them, with JSON arguments going in and JSON or an
 * error code coming out. The fixture opens a save with one verdict of the current read and one of
 * another read, so an answer shows which rows count. No game is connected, so a call that gets
 * past the save's conditions and needs an evaluation ends in interest27.noGame, which the tests
 * use as a sign of how far it came.
 */
#include "interest27/commands.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "command_test.hpp"
#include "interest27/interest_check.hpp"
#include "verdict_fixture.hpp"

// The commands through the dispatcher, with no game running: the save's conditions, the stored answers
// and the one-evaluation-at-a-time rule. The game's conditions are checked against the running synthetic
// game (interest_served_test.cpp).
namespace tessary::interest27::interest_commands_test {
namespace {

using testing::MetaRow;

class InterestCommands : public testkit::CommandTest {
protected:
    InterestCommands() : CommandTest(interest_commands()) {}

    // Opens a save with the given newest read and players 1 to 3 (player 3 without a stored address).
    void open_save(const MetaRow& row = {}) {
        auto db = testing::current_save_db();
        testing::insert_meta(db, row);
        db::testing::exec(db,
                          "INSERT INTO player (uid, idx, age, dob_year, in_save, anchor_addr) VALUES "
                          "(1, 1, 20, 2007, 1, 4096), (2, 2, 20, 2007, 1, 8192), (3, 3, 20, 2007, 1, NULL)");
        // Player 2's verdict is stored under the fixture's default key and is the one that answers
        // may contain.
        testing::store_interest(db, 2, "unknown", "between");
        // Player 1's verdict carries the key 5, 6, 7 of another read, so it must be treated as if
        // player 1 had none.
        testing::store_interest(db, 1, "interested", std::nullopt, {5, 6, 7});
        open(std::move(db));
    }
};

// The filter is required but may be empty, while experimental and next may be null.
constexpr const char* CHECK_ARGS = R"({"filter":{},"experimental":null,"next":null})";

TEST_F(InterestCommands, WithoutASaveEveryCommandButTheCancelAnswersNoSave) {
    EXPECT_EQ(error("fm27_interest", R"({"uids":[1],"full":true})"), "interest27.noSave");
    EXPECT_EQ(error("fm27_interest_check", CHECK_ARGS), "interest27.noSave");
    EXPECT_EQ(error("fm27_interest_clear", "{}"), "interest27.noSave");
    EXPECT_EQ(error("fm27_interest_support", "{}"), "interest27.noSave");
    // A cancel depends on no save and no running evaluation: an unknown run id is accepted and
    // changes nothing.
    EXPECT_EQ(call("fm27_interest_cancel", R"({"run":7})"), "null");
}

TEST_F(InterestCommands, TheSavesConditionsComeFirstInTheirOrder) {
    struct Case {
        const char* name;
        MetaRow row;
        const char* code;
    };
    // The first two rows break a later condition as well, since they also lack the game date.
    // Their codes therefore show which condition is tested first: the game version, then the club,
    // then the date, and the game last.
    const Case cases[] = {
        {"an FM26 career",
         {.save_id = "fm26_career", .game_date_packed = std::nullopt},
         "interest27.notFm27"},
        {"no managed club",
         {.game_date_packed = std::nullopt, .managed_club_id = std::nullopt},
         "interest27.noClub"},
        {"no game date", {.game_date_packed = std::nullopt}, "interest27.noDate"},
        {"everything the save needs, no game", {}, "interest27.noGame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_save(c.row);
        EXPECT_EQ(error("fm27_interest_support", R"({"experimental":true})"), c.code);
        EXPECT_EQ(error("fm27_interest_check", CHECK_ARGS), c.code);
    }
}

TEST_F(InterestCommands, AnswersTheStoredVerdictsOfTheReadInTheOrderAsked) {
    open_save();
    // Three of the four uids are left out without an error: 3 has no verdict, 1 has one of another
    // read, and 99 is no player. What remains follows the order asked.
    EXPECT_EQ(call("fm27_interest", R"({"uids":[3,2,1,99],"full":false})"),
              R"([{"uid":2,"class":"unknown","reason":"between"}])");
    // Evaluating the rest needs the game.
    EXPECT_EQ(error("fm27_interest", R"({"uids":[3,2,1,99],"full":true})"), "interest27.noGame");
    // A uid that is no player of the save needs no evaluation.
    EXPECT_EQ(call("fm27_interest", R"({"uids":[99,2],"full":true,"experimental":true})"),
              R"([{"uid":2,"class":"unknown","reason":"between"}])");
}

TEST_F(InterestCommands, WithoutAReadKeyTheVerdictsAreAnEmptyList) {
    open_save({.managed_club_id = std::nullopt});
    // Without a managed club no key can be formed, so there is nothing to look up. Even with full
    // the answer is an empty list, where the check command reports noClub.
    EXPECT_EQ(call("fm27_interest", R"({"uids":[1,2],"full":true})"), "[]");
}

TEST_F(InterestCommands, WhileAnotherEvaluationRunsACheckIsBusyAndTheVerdictsLeaveTheRestOut) {
    open_save();
    {
        // Takes the same gate that the commands use. It is shared beyond this test, so the ticket
        // has to end with the block.
        auto running = interest_evaluations().enter();
        ASSERT_TRUE(running);
        EXPECT_EQ(error("fm27_interest_check", CHECK_ARGS), "interest27.busy");
        // With full set, a busy gate is no error here: the stored verdicts are returned and
        // players 1 and 3 are simply missing from the list.
        EXPECT_EQ(call("fm27_interest", R"({"uids":[1,2,3],"full":true})"),
                  R"([{"uid":2,"class":"unknown","reason":"between"}])");
    }
    // With the gate free again the same call gets as far as the missing game, so busy is tested
    // before the game is looked for.
    EXPECT_EQ(error("fm27_interest_check", CHECK_ARGS), "interest27.noGame");
}

TEST_F(InterestCommands, ClearForgetsEveryStoredVerdict) {
    open_save();
    EXPECT_EQ(call("fm27_interest_clear", "{}"), "null");
    EXPECT_EQ(call("fm27_interest", R"({"uids":[1,2],"full":false})"), "[]");
}

TEST_F(InterestCommands, RejectsCallsWithoutTheRequiredArguments) {
    // A save is open so that noSave cannot hide the argument error.
    open_save();
    // A find result of 0 means that the message starts with this text; what follows it is left
    // open.
    EXPECT_EQ(
        error("fm27_interest", R"({"uids":[1]})").find("invalid args `full` for command `fm27_interest`"),
        0u);
    EXPECT_EQ(
        error("fm27_interest_check", "{}").find("invalid args `filter` for command `fm27_interest_check`"),
        0u);
    EXPECT_EQ(
        error("fm27_interest_cancel", "{}").find("invalid args `run` for command `fm27_interest_cancel`"),
        0u);
}

} // namespace
} // namespace tessary::interest27::interest_commands_test
