/*
 * Checks how a player's nationality records become a verdict for each nation, how those answers
 * are written as JSON, and how the records are read from the database. The verdicts come from a
 * table of cases run by one parameterised test, with records made by nation and no database
 * involved. The reading tests run NATIONALITY_COLUMNS and NATIONALITY_SOURCE in a query of their
 * own, with the uid in front, so that read_nationality_row has to start at a column other than the
 * first. A last table feeds it one bad value at a time and compares the error text.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/migrations.hpp"
#include "db/queries/eligibility.hpp"
#include "json/encode.hpp"

namespace tessary::db::queries {
namespace {

using enum EligibilityVerdict;
using enum EligibilityReason;

constexpr std::int64_t A = 10, B = 20, C = 30;

// With nothing but an id the record carries no sign of eligibility: no status, no caps, and
// competitive caps unknown rather than 0. That difference matters, because unknown competitive
// caps beside a positive total tie the player, while a known 0 does not.
NationalityRecord nation(std::int64_t id, std::string status = "NoInfo", std::int32_t total = 0,
                         std::optional<std::int32_t> competitive = std::nullopt, std::int32_t youth = 0,
                         bool non_fifa = false) {
    return NationalityRecord{.nation_id = id,
                             .nation_name = fmt::format("Nation {}", id),
                             .status = std::move(status),
                             .total_caps = total,
                             .competitive_caps = competitive,
                             .youth_caps = youth,
                             .residency_days = std::nullopt,
                             .is_non_fifa = non_fifa};
}

// The reasons are compared as a list, so their order counts: CapTied comes before
// DataMissingCompetitive.
struct Expected {
    EligibilityVerdict verdict;
    std::vector<EligibilityReason> reasons;
};

struct VerdictCase {
    // The name becomes part of the test's name, for which GoogleTest accepts only letters, digits
    // and underscores, each name once per suite.
    std::string name;
    std::vector<NationalityRecord> records;
    std::vector<Expected> expected; // one per record
};

class EligibilityVerdicts : public ::testing::TestWithParam<VerdictCase> {};

// Answers come back one per record and in the same order, including a nation that appears twice.
TEST_P(EligibilityVerdicts, JudgeEachNationAgainstAllOfThePlayersRecords) {
    const auto& param = GetParam();
    auto answers = eligibility_verdicts(param.records);
    // This must stop the test on a difference, because the loop uses the answers' index on the
    // expected list.
    ASSERT_EQ(answers.size(), param.expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(fmt::format("record {}", i));
        EXPECT_EQ(answers[i].nation_id, param.records[i].nation_id);
        EXPECT_EQ(answers[i].nation_name, param.records[i].nation_name);
        EXPECT_EQ(answers[i].verdict, param.expected[i].verdict);
        EXPECT_EQ(answers[i].reasons, param.expected[i].reasons);
        // Only EligibleNow needs no check in the game; the other verdicts ask for one.
        EXPECT_EQ(answers[i].verify_in_game, param.expected[i].verdict != EligibleNow);
    }
}

// Where several rules apply, the cases fix which wins: a non-FIFA target is out even with caps, a
// tie elsewhere beats a declaration elsewhere, and that beats youth caps elsewhere. In the case of
// the first tying nation, B has 2 caps but 0 competitive and ties nobody. A and B therefore meet C
// first, with 4 known caps, and get CapTied alone. C itself meets nation 40, whose 6 caps have no
// competitive figure, and gets DataMissingCompetitive as well. Of two records for one nation the
// later counts, so the 5 caps in A's first record tie nobody.
INSTANTIATE_TEST_SUITE_P(
    Table, EligibilityVerdicts,
    ::testing::Values(
        VerdictCase{"NothingKnownIsUnverified", {nation(A)}, {{Unverified, {NoAffirmativeSignal}}}},
        VerdictCase{"CompetitiveCapsTieThePlayerToTheirNation",
                    {nation(A, "DeclaredForNation", 12, 12), nation(B)},
                    {{EligibleNow, {CappedForTarget}}, {NotEligible, {CapTied}}}},
        VerdictCase{"ADeclarationWithoutCapsLeavesOthersPotential",
                    {nation(A, "DeclaredForNation"), nation(B)},
                    {{EligibleNow, {DeclaredTarget}}, {PotentiallyEligible, {DeclaredOther}}}},
        VerdictCase{"UnknownCompetitiveCapsTieAndSaySo",
                    {nation(A, "NoInfo", 5), nation(B)},
                    {{EligibleNow, {CappedForTarget}}, {NotEligible, {CapTied, DataMissingCompetitive}}}},
        VerdictCase{"FriendliesAloneDoNotTie",
                    {nation(A, "NoInfo", 3, 0), nation(B)},
                    {{EligibleNow, {CappedForTarget}}, {Unverified, {NoAffirmativeSignal}}}},
        VerdictCase{
            "ANonFifaTargetIsNotEligibleEvenWhenCappedOrDeclared",
            {nation(A, "DeclaredForNation", 4, 4, 0, true), nation(B, "EligibleForNation", 0, 0, 0, true)},
            {{NotEligible, {NonFifaRoute}}, {NotEligible, {NonFifaRoute}}}},
        VerdictCase{"EligibleStatusAloneIsEligibleWithoutReasons",
                    {nation(A, "EligibleForNation")},
                    {{EligibleNow, {}}}},
        VerdictCase{"YouthCapsElsewhereLeaveItUnverified",
                    {nation(A, "EligibleForNation"), nation(B, "NoInfo", 0, std::nullopt, 7)},
                    {{Unverified, {YouthCapConflict}}, {Unverified, {NoAffirmativeSignal}}}},
        VerdictCase{"NegativeCapsCountAsNone",
                    {nation(A, "NoInfo", -3, -1, -2), nation(B, "NoInfo", 2, -5)},
                    {{Unverified, {NoAffirmativeSignal}}, {EligibleNow, {CappedForTarget}}}},
        VerdictCase{"AStatusInAnotherLetterCaseCountsAsNoInfo",
                    {nation(A, "declaredfornation"), nation(B, "ELIGIBLEFORNATION")},
                    {{Unverified, {NoAffirmativeSignal}}, {Unverified, {NoAffirmativeSignal}}}},
        VerdictCase{"CompetitiveCapsForTwoNationsTieBoth",
                    {nation(A, "NoInfo", 3, 3), nation(B, "NoInfo", 9, 9)},
                    {{NotEligible, {CapTied}}, {NotEligible, {CapTied}}}},
        VerdictCase{
            "TheFirstTyingNationInRecordOrderDecidesTheReasons",
            {nation(A), nation(B, "NoInfo", 2, 0), nation(C, "NoInfo", 4, 4), nation(40, "NoInfo", 6)},
            {{NotEligible, {CapTied}},
             {NotEligible, {CapTied}},
             {NotEligible, {CapTied, DataMissingCompetitive}},
             {NotEligible, {CapTied}}}},
        VerdictCase{"ATieWinsOverADeclarationAndYouthCaps",
                    {nation(A, "DeclaredForNation", 1, 1, 5), nation(B, "EligibleForNation")},
                    {{EligibleNow, {CappedForTarget}}, {NotEligible, {CapTied}}}},
        VerdictCase{"ADeclarationElsewhereWinsOverYouthCaps",
                    {nation(A, "DeclaredForNation", 0, std::nullopt, 3),
                     nation(B, "NoInfo", 0, std::nullopt, 2), nation(C, "EligibleForNation")},
                    {{Unverified, {YouthCapConflict}},
                     {PotentiallyEligible, {DeclaredOther}},
                     {PotentiallyEligible, {DeclaredOther}}}},
        VerdictCase{"ALaterRecordOfTheSameNationCounts",
                    {nation(A, "NoInfo", 5, 5), nation(B), nation(A)},
                    {{Unverified, {NoAffirmativeSignal}},
                     {Unverified, {NoAffirmativeSignal}},
                     {Unverified, {NoAffirmativeSignal}}}},
        VerdictCase{"NoRecordsGiveNoAnswers", {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(EligibleNationJson, WritesItsFieldsInOrderWithTheSystemsNames) {
    // Five caps with an unknown competitive figure tie the player to the first nation, so the
    // second answer carries two reasons and shows how a list of them is written.
    auto answers = eligibility_verdicts(std::vector{nation(A, "NoInfo", 5), nation(B)});
    // A missing name must be written as null, not left out. The whole text is compared, so the
    // order of the fields is fixed as well.
    answers[1].nation_name.reset();
    EXPECT_EQ(
        json::encode(answers).dump(),
        R"([{"nation_id":10,"nation_name":"Nation 10","verdict":"EligibleNow","reasons":["CappedForTarget"],)"
        R"("verify_in_game":false},{"nation_id":20,"nation_name":null,"verdict":"NotEligible","reasons":)"
        R"(["CapTied","DataMissingCompetitive"],"verify_in_game":true}])");
}

TEST(EligibleNationJson, EveryReasonHasItsOwnName) {
    // Each reason the page may be sent, by its name, in the order the enum declares them.
    const std::vector<EligibilityReason> all{NoPassport,        ResidencyPending,       NoAffirmativeSignal,
                                             CapTied,           SwitchWindow,           DeclaredOther,
                                             DeclaredTarget,    YouthCapConflict,       NonFifaRoute,
                                             SwitchAlreadyUsed, DataMissingCompetitive, CappedForTarget};
    // The names are part of what the page receives, so renaming an enumerator must not change them
    // unnoticed.
    EXPECT_EQ(json::encode(all).dump(),
              R"(["NoPassport","ResidencyPending","NoAffirmativeSignal","CapTied","SwitchWindow",)"
              R"("DeclaredOther","DeclaredTarget","YouthCapConflict","NonFifaRoute","SwitchAlreadyUsed",)"
              R"("DataMissingCompetitive","CappedForTarget"])");
    // A reason added to the variants fails here until it also joins the list above with its
    // expected name.
    EXPECT_EQ(json::Enum<EligibilityReason>::variants.size(), all.size());
}

// GoogleTest makes a new fixture for each test, so each starts with its own database in the newest
// schema, holding two nationalities of player 1.
class ReadNationalityRow : public ::testing::Test {
protected:
    Connection db = testing::save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));

    void SetUp() override {
        // Only nation 10 gets a row. Nationality 99 points at none, and its record must still come
        // back, without a name.
        testing::exec(db, "INSERT INTO nation (id, name) VALUES (10, 'Ghana')");
        // is_non_fifa is stored as 3 to show that a number other than 1 also reads as true.
        testing::exec(db,
                      "INSERT INTO player_nationality (uid, nation_id, status, total_caps, competitive_caps, "
                      "youth_caps, residency_days, is_non_fifa) VALUES (1, 10, 'DeclaredForNation', 7, 5, 2, "
                      "400, 3), (1, 99, 'NoInfo', 0, NULL, 0, NULL, 0)");
    }

    // Every nationality of player 1 read from column 1, after the uid.
    Result<std::vector<NationalityRecord>> read_all() {
        // The columns use the alias pn that the source defines, so the two constants belong
        // together in one query. Sorting by nation_id puts Ghana, 10, before 99, which the test
        // relies on when it takes records by index.
        auto statement =
            TRY(db.prepare(fmt::format("SELECT pn.uid, {} FROM {} WHERE pn.uid = 1 ORDER BY pn.nation_id",
                                       NATIONALITY_COLUMNS, NATIONALITY_SOURCE)));
        std::vector<NationalityRecord> records;
        // An error leaves through the Result, for the test to assert on: the ASSERT macros return
        // without a value and cannot be used in a function that returns one.
        while (TRY(statement.step()))
            records.push_back(TRY(read_nationality_row(statement, 1)));
        return records;
    }
};

TEST_F(ReadNationalityRow, ReadsTheEightColumnsFromTheFirstOneGiven) {
    auto records = read_all();
    ASSERT_TRUE(records) << records.error();
    ASSERT_EQ(records->size(), 2u);
    // The second record is compared against one built from an id alone, so it also holds the
    // struct's defaults to what a row with 'NoInfo' and zero caps gives.
    EXPECT_EQ((*records)[0], (NationalityRecord{.nation_id = 10,
                                                .nation_name = "Ghana",
                                                .status = "DeclaredForNation",
                                                .total_caps = 7,
                                                .competitive_caps = 5,
                                                .youth_caps = 2,
                                                .residency_days = 400,
                                                .is_non_fifa = true}));
    // No nation row, unknown competitive caps, no residency path.
    EXPECT_EQ((*records)[1], (NationalityRecord{.nation_id = 99, .nation_name = std::nullopt}));
}

TEST(ReadNationalityRowErrors, RefuseAValueOfTheWrongTypeOrOutOfRange) {
    struct Case {
        // The literal goes into the SQL as it stands, quotes included, so 7 is stored as an
        // integer and 'Ghana' as text.
        std::string name;   // the nation's name as an SQL literal
        std::string values; // status, total, competitive, youth, residency, non-FIFA
        std::string error;
    };
    // Each case spoils one column and leaves the others readable, so the error can come from that
    // one alone. The indexes count from the uid at 0, which puts the name at 2 and is_non_fifa at
    // 8: they are positions in the statement, not offsets from the first column given. Both
    // 3000000000 and -3000000000 are valid SQLite integers but do not fit into 32 bits, and so get
    // the range error instead of the type error.
    const std::vector<Case> cases = {
        {"7", "'NoInfo', 7, 5, 2, 400, 0", "Invalid column type Integer at index: 2, name: name"},
        {"'Ghana'", "3, 7, 5, 2, 400, 0", "Invalid column type Integer at index: 3, name: status"},
        {"'Ghana'", "NULL, 7, 5, 2, 400, 0", "Invalid column type Null at index: 3, name: status"},
        {"'Ghana'", "'NoInfo', '7', 5, 2, 400, 0", "Invalid column type Text at index: 4, name: total_caps"},
        {"'Ghana'", "'NoInfo', 3000000000, 5, 2, 400, 0", "Integer 3000000000 out of range at index 4"},
        {"'Ghana'", "'NoInfo', 7, 2.5, 2, 400, 0",
         "Invalid column type Real at index: 5, name: competitive_caps"},
        {"'Ghana'", "'NoInfo', 7, 5, NULL, 400, 0", "Invalid column type Null at index: 6, name: youth_caps"},
        {"'Ghana'", "'NoInfo', 7, 5, 2, -3000000000, 0", "Integer -3000000000 out of range at index 7"},
        {"'Ghana'", "'NoInfo', 7, 5, 2, 400, NULL",
         "Invalid column type Null at index: 8, name: is_non_fifa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        // Columns without a declared type keep whatever a faulty writer stored.
        Connection db = testing::open_memory();
        // A column declared INTEGER would turn the text '7' into the number 7, and that case would
        // find nothing wrong. The nation's id is 10 in both tables, so the join finds the name
        // under test.
        testing::exec(db, fmt::format("CREATE TABLE nation (id, name); CREATE TABLE player_nationality (uid, "
                                      "nation_id, status, total_caps, competitive_caps, youth_caps, "
                                      "residency_days, is_non_fifa); INSERT INTO nation VALUES (10, {}); "
                                      "INSERT INTO player_nationality VALUES (1, 10, {});",
                                      c.name, c.values));
        auto statement = db.prepare(fmt::format("SELECT pn.uid, {} FROM {} WHERE pn.uid = 1",
                                                NATIONALITY_COLUMNS, NATIONALITY_SOURCE));
        ASSERT_TRUE(statement) << statement.error();
        // A failed step and a result without a row both become false here, so the reader is called
        // only with a row in place.
        ASSERT_TRUE(statement->step().value_or(false));
        auto record = read_nationality_row(*statement, 1);
        ASSERT_FALSE(record);
        // The whole message is compared, as the column's index and name are what lead to the
        // faulty value.
        EXPECT_EQ(record.error(), c.error);
    }
}

} // namespace
} // namespace tessary::db::queries
