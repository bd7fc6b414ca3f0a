/*
 * Runs the recruitment commands through the dispatcher against a save database filled with stored
 * answers, and compares the JSON or error text that comes back. The fixture's open_save writes one
 * meta row and answers of three kinds, some under a key that differs from the current read's, then
 * hands the database over; a test that skips it runs without a save. Expected answers follow from
 * those rows, so a change in open_save moves the expectations of several tests.
 */
#include "recruit27/commands.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../interest27/verdict_fixture.hpp"
#include "app/managed_states.hpp"
#include "command_test.hpp"

// The recruitment commands through the dispatcher: the stored answers of the current read by kind, the
// clear, the cancel and the support, and their refusals.
namespace tessary::recruit27::recruit_commands_test {
namespace {

using interest27::testing::KEY;
using interest27::testing::MetaRow;
using interest27::testing::store_recruit;

class RecruitCommands : public testkit::CommandTest {
protected:
    RecruitCommands() : CommandTest(recruit_commands()) {}

    // A save whose newest read has the fixture's key, with answers of that read, of an earlier read and of
    // another club, of every kind.
    void open_save(const MetaRow& row = {}) {
        auto db = interest27::testing::current_save_db();
        interest27::testing::insert_meta(db, row);
        // Rows 3, 4 and 5 each differ from the fixture's key in one part: the read time, the club,
        // the game date. A lookup that ignored one of these parts would let the matching row into
        // the loan answers.
        store_recruit(db, "loan", 1, "interested", "budget");
        store_recruit(db, "loan", 2, "unknown", "between");
        store_recruit(db, "loan", 3, "interested", std::nullopt, {999, KEY.game_date_packed, KEY.club_id});
        store_recruit(db, "loan", 4, "interested", std::nullopt, {KEY.read_at, KEY.game_date_packed, 78});
        store_recruit(db, "loan", 5, "interested", std::nullopt, {KEY.read_at, 2'027'356, KEY.club_id});
        store_recruit(db, "staff_reserves", 1, "notInterested", std::nullopt);
        store_recruit(db, "staff_reserves", 6, "unknown", "protected");
        store_recruit(db, "staff_youth", 2, "unknown", "truncated");
        store_recruit(db, "staff_youth", 6, "unknown", std::nullopt);
        open(std::move(db));
    }
};

TEST_F(RecruitCommands, AnswersTheStoredAnswersOfTheReadByKindInTheOrderAsked) {
    open_save();
    struct Case {
        const char* kind;
        const char* answer;
    };
    // Only the unknown answers carry a reason here: loan 1 is stored with "budget" and comes back
    // with null. An unknown stored as "between" or without a reason comes back as "notRead", while
    // "protected" and "truncated" pass through.
    const Case cases[] = {
        {"loan",
         R"([{"uid":2,"class":"unknown","reason":"notRead"},{"uid":1,"class":"interested","reason":null}])"},
        {"staffReserves", R"([{"uid":6,"class":"unknown","reason":"protected"},)"
                          R"({"uid":1,"class":"notInterested","reason":null}])"},
        {"staffYouth", R"([{"uid":6,"class":"unknown","reason":"notRead"},)"
                       R"({"uid":2,"class":"unknown","reason":"truncated"}])"},
    };
    // The uids are asked in descending order, so 2 is answered before 1. A uid without a row of
    // this kind and key, such as 99, is left out and not answered as unknown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(
            call("fm27_recruit",
                 fmt::format(R"({{"kind":"{}","uids":[6,5,4,3,2,1,99],"full":true,"run":null}})", c.kind)),
            c.answer);
    }
    // The run is optional.
    EXPECT_EQ(call("fm27_recruit", R"({"kind":"loan","uids":[1],"full":false})"),
              R"([{"uid":1,"class":"interested","reason":null}])");
}

TEST_F(RecruitCommands, TheTransferKindBelongsToTheSweepAndIsRefused) {
    open_save();
    const std::string refused = error("fm27_recruit", R"({"kind":"transfer","uids":[1],"full":true})");
    // Position 0 pins the start of the message; what follows the variant's name is left open.
    EXPECT_EQ(refused.find("invalid args `kind` for command `fm27_recruit`: unknown variant `transfer`"), 0u)
        << refused;
}

TEST_F(RecruitCommands, WithoutAReadKeyTheAnswersAreAnEmptyList) {
    // Loan rows for 1 and 2 are stored in this save as well, so the empty list comes from the save
    // id and not from an empty table.
    open_save({.save_id = "fm26_career"});
    EXPECT_EQ(call("fm27_recruit", R"({"kind":"loan","uids":[1,2],"full":true})"), "[]");
}

TEST_F(RecruitCommands, ClearForgetsEveryAnswerOfEveryReadAndKind) {
    open_save();
    EXPECT_EQ(call("fm27_recruit_clear"), "null");
    for (const char* kind : {"loan", "staffReserves", "staffYouth"})
        EXPECT_EQ(call("fm27_recruit", fmt::format(R"({{"kind":"{}","uids":[1,2,6],"full":true}})", kind)),
                  "[]");
    // The empty lists above say nothing about rows of another key, such as loan 3, 4 and 5, which
    // the read command leaves out anyway; counting the table does.
    auto guard = harness.states().get<app::SaveDb>().lock();
    ASSERT_TRUE(guard);
    EXPECT_EQ(db::testing::query_value(***guard, "SELECT COUNT(*) FROM fm27_recruit"), "0");
}

TEST_F(RecruitCommands, WithoutASaveTheCommandsThatTakeItAnswerNoSave) {
    EXPECT_EQ(error("fm27_recruit", R"({"kind":"loan","uids":[1],"full":true})"), "recruit27.noSave");
    EXPECT_EQ(error("fm27_recruit_clear", "{}"), "recruit27.noSave");
    EXPECT_EQ(error("fm27_recruit_support", "{}"), "recruit27.noSave");
    // Cancelling needs no save, and it succeeds even for a run that this test has not started.
    EXPECT_EQ(call("fm27_recruit_cancel", R"({"run":3})"), "null");
}

TEST_F(RecruitCommands, TheSupportNamesTheBuildUnderTheTransferSupportsConditions) {
    open_save({.save_id = "fm26_career"});
    // No game is started here either, so this error shows that the save is checked before the
    // game.
    EXPECT_EQ(error("fm27_recruit_support", "{}"), "recruit27.notFm27");
    open_save();
    EXPECT_EQ(error("fm27_recruit_support", "{}"), "recruit27.noGame");
}

TEST_F(RecruitCommands, RunsAndUidsAreUnsigned) {
    open_save();
    EXPECT_EQ(
        error("fm27_recruit_cancel", R"({"run":-1})"),
        "invalid args `run` for command `fm27_recruit_cancel`: invalid value: integer `-1`, expected u64");
    EXPECT_EQ(error("fm27_recruit", R"({"kind":"loan","uids":[1],"full":true,"run":-2})"),
              "invalid args `run` for command `fm27_recruit`: invalid value: integer `-2`, expected u64");
    // 4294967296 is 2^32, one past the largest u32.
    EXPECT_EQ(
        error("fm27_recruit", R"({"kind":"loan","uids":[4294967296],"full":true})"),
        "invalid args `uids` for command `fm27_recruit`: invalid value: integer `4294967296`, expected u32");
}

} // namespace
} // namespace tessary::recruit27::recruit_commands_test
