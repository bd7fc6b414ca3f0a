/*
 * Tests the queries and commands that read snapshots and attribute changes back, for one player
 * and for a squad window. The query tests and the ProgressionCommands fixture share the data set
 * written by fill(), whose six players each stand for one case, so changing a row there shifts
 * expectations in several tests. Squad answers go through window(), which turns them into sorted
 * text lines before they are compared; answers for one player are compared directly, because their
 * order is part of what is tested.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/progression.hpp"
#include "db/queries/progression.hpp"

// The recorded history read back: one player's, and the managed squad's in a window of game dates.
namespace tessary::db::queries {
namespace {

using testing::exec;
using Lines = std::vector<std::string>;

// Packs a date with the year from bit 17 up and the day of the year in the nine bits from bit 8,
// leaving the low eight bits zero. day(100) is 2026 * 131072 + 100 * 256 = 265577472. Later days
// give larger numbers, so packed dates compare as plain integers. A day above 511 would spill into
// the year.
constexpr std::int64_t day(int doy) {
    return (std::int64_t{2026} << 17) | (std::int64_t{doy} << 8);
}

// Asks for as many migrations as the list holds, so the schema follows when a migration is added.
Connection current_save() {
    return testing::save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));
}

// 1: ours, snapshots at 100 and 150, finishing changed at 150, tracked since 100; 2: ours at a club without
// a row, a snapshot at 100 and pace changed at 150; 3: ours without history; 4: history but not ours now;
// 5: ours, enrolled at 150; 6: ours, a snapshot at 100 only.
void fill(Connection& db) {
    // Foreign keys are switched off because some rows point at nothing, such as player 2's club
    // 99. Player 1's later snapshot is inserted before his earlier one, and his attribute keys are
    // out of order, so a query that merely returned insertion order would fail the ordering test.
    // In the SQL, {0} is day 100 and {1} is day 150.
    exec(db,
         fmt::format(
             "PRAGMA foreign_keys = OFF;"
             "INSERT INTO club (id, name) VALUES (10, 'Club Ten');"
             "INSERT INTO player (uid, idx, age, dob_year, common_name, native_club_id, is_ours) VALUES "
             "(1, 1, 20, 2006, 'One', 10, 1), (2, 2, 21, 2005, NULL, 99, 1), (3, 3, 22, 2004, 'Three', 10, "
             "1), "
             "(4, 4, 23, 2003, 'Four', 10, 0), (5, 5, 24, 2002, 'Five', NULL, 1), "
             "(6, 6, 25, 2001, 'Six', 10, 1);"
             "INSERT INTO tracked_player (uid, club, since_date_packed) VALUES (1, 1, {0}), (2, 1, NULL);"
             "INSERT INTO player_history (uid, date_packed, ca, pa, value_native, reputation_world, "
             "reputation_current) VALUES "
             "(1, {1}, 105, 150, 6000, 310, 210), (1, {0}, 100, 150, 5000, 300, 200), "
             "(2, {0}, NULL, NULL, NULL, NULL, NULL), (4, {1}, 1, 1, 1, 1, 1), (5, {1}, 90, 120, 1, 1, 1), "
             "(6, {0}, 80, 90, 1, 1, 1);"
             "INSERT INTO attr_history (uid, date_packed, attr_key, old_value, new_value) VALUES "
             "(1, {1}, 'pace', 14, 15), (1, {1}, 'finishing', 12, 13), (1, {1}, 'Vision', 9, 10), "
             "(2, {1}, 'pace', 10, 11), (4, {1}, 'pace', 1, 2);",
             day(100), day(150)));
}

TEST(PlayerProgression, AnswersTheTrackingAndEveryRowInDateAndKeyOrder) {
    Connection db = current_save();
    fill(db);
    auto one = query_player_progression(db, 1);
    ASSERT_TRUE(one) << one.error();
    EXPECT_TRUE(one->tracked);
    EXPECT_EQ(one->tracked_since, day(100));
    EXPECT_EQ(one->scalars, (std::vector<ProgressionPoint>{{day(100), 100, 150, 5000, 300, 200},
                                                           {day(150), 105, 150, 6000, 310, 210}}));
    // Changes of one date come in byte order of their keys.
    EXPECT_EQ(one->attrs,
              (std::vector<AttrChange>{
                  {day(150), "Vision", 9, 10}, {day(150), "finishing", 12, 13}, {day(150), "pace", 14, 15}}));

    struct Case {
        std::int64_t uid;
        bool tracked;
        std::optional<std::int64_t> since;
        std::size_t scalars, attrs;
    };
    // Uid 77 has no player row at all and is answered just like player 3: untracked and empty, not
    // an error.
    for (const auto& c : std::vector<Case>{
             {2, true, std::nullopt, 1, 1},  // tracked with a NULL since-date; a snapshot of five NULLs
             {4, false, std::nullopt, 1, 1}, // left every set: untracked, his history all there
             {3, false, std::nullopt, 0, 0}, // no rows anywhere
             {77, false, std::nullopt, 0, 0},
         }) {
        SCOPED_TRACE(c.uid);
        auto answer = query_player_progression(db, c.uid);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->tracked, c.tracked);
        EXPECT_EQ(answer->tracked_since, c.since);
        EXPECT_EQ(answer->scalars.size(), c.scalars);
        EXPECT_EQ(answer->attrs.size(), c.attrs);
    }
    // Only the date is given, so the other five fields are expected empty. A snapshot made of
    // NULLs still counts as a point and is not skipped.
    EXPECT_EQ(query_player_progression(db, 2)->scalars.front(), (ProgressionPoint{day(100)}));
}

TEST(PlayerProgression, AnswersNothingPartialOnAWrongColumnType) {
    Connection db = current_save();
    fill(db);
    // The word cannot be converted to a number, so SQLite keeps it as text whatever type the
    // column declares. Player 1's other rows are all readable, yet the expected result is the
    // error alone.
    exec(db, "INSERT INTO attr_history (uid, date_packed, attr_key, old_value, new_value) VALUES "
             "(1, 5, 'x', 'twelve', 13)");
    auto answer = query_player_progression(db, 1);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Invalid column type Text at index: 2, name: old_value");
}

// Each answer as sorted lines, since the squad statements impose no order.
struct Window {
    Lines players, attrs, scalars;
    // Lets one EXPECT_EQ compare all three lists at once.
    bool operator==(const Window&) const = default;
};
// GoogleTest finds this function by its name and by the namespace of Window, and uses it to print
// a failed comparison. Without it a mismatch would show raw bytes, so keep the name, the signature
// and the namespace.
void PrintTo(const Window& w, std::ostream* out) {
    for (const auto* lines : {&w.players, &w.attrs, &w.scalars}) {
        *out << "[";
        for (const auto& line : *lines)
            *out << line << "; ";
        *out << "] ";
    }
}

// A dash keeps a missing value apart from a stored 0.
std::string text(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "-";
}

// Runs the squad query and flattens each row to one line, throwing if the query fails. Only some
// fields enter the lines: a snapshot shows its uid, day and ca, so a wrong pa would not be noticed
// here.
Window window(Connection& db, std::optional<std::int64_t> since) {
    auto answer = query_squad_progression(db, since);
    if (!answer) throw std::runtime_error(answer.error());
    Window w;
    for (const auto& p : answer->players)
        w.players.push_back(fmt::format("{} {} {} {} {}", p.uid, p.common_name.value_or("-"), p.age,
                                        text(p.club_id), p.club_name.value_or("-")));
    // The shift is done before the mask, which undoes day(): for day(150) the shift leaves 2026 *
    // 512 + 150, and masking with 511 drops the year and leaves 150.
    for (const auto& a : answer->attrs)
        w.attrs.push_back(fmt::format("{}@{} {}", a.uid, a.date_packed >> 8 & 511, a.attr_key));
    for (const auto& s : answer->scalars)
        w.scalars.push_back(fmt::format("{}@{} {}", s.uid, s.date_packed >> 8 & 511, text(s.ca)));
    // The sort is by text, not by number. The expected lists must be written in that same order.
    for (auto* lines : {&w.players, &w.attrs, &w.scalars})
        std::sort(lines->begin(), lines->end());
    return w;
}

TEST(SquadProgression, AnswersTheWindowAfterSinceWithOneBaselineEach) {
    Connection db = current_save();
    fill(db);
    // With no since-date there is no cut-off, so all history of our players is expected. Player 2
    // shows each kind of gap: no name, a club id without a club row, and a snapshot whose ca is
    // NULL.
    const Window whole{{"1 One 20 10 Club Ten", "2 - 21 99 -", "5 Five 24 - -", "6 Six 25 10 Club Ten"},
                       {"1@150 Vision", "1@150 finishing", "1@150 pace", "2@150 pace"},
                       {"1@100 100", "1@150 105", "2@100 -", "5@150 90", "6@100 80"}};
    EXPECT_EQ(window(db, std::nullopt), whole)
        << "a player no longer ours (4) and one without history (3) are "
           "never answered";
    EXPECT_EQ(window(db, day(50)), whole) << "since earlier than every date";
    // Everyone has an older snapshot that could serve as a baseline, but a baseline alone does not
    // bring a player into the answer.
    EXPECT_EQ(window(db, day(200)), Window{}) << "since later than every date";
    // A snapshot dated exactly at `since` is the baseline, never a change: 6 is not answered; 2's only
    // change after it is an attribute change, and his snapshot there is his baseline; 5 has no baseline.
    EXPECT_EQ(window(db, day(100)), (Window{{"1 One 20 10 Club Ten", "2 - 21 99 -", "5 Five 24 - -"},
                                            {"1@150 Vision", "1@150 finishing", "1@150 pace", "2@150 pace"},
                                            {"1@100 100", "1@150 105", "2@100 -", "5@150 90"}}));
    // Nothing is dated between 100 and 120, so both windows must match. This shows that the
    // baseline is the latest snapshot up to the since-date, not only one dated exactly on it.
    EXPECT_EQ(window(db, day(120)), window(db, day(100)));
}

class ProgressionCommands : public testkit::CommandTest {
protected:
    ProgressionCommands() : CommandTest(progression_commands()) {}
    // Hides the base class's open, so a plain open() loads the fill() data. A test that brings its
    // own connection must name CommandTest::open.
    void open() {
        Connection db = current_save();
        fill(db);
        CommandTest::open(std::move(db));
    }
};

TEST_F(ProgressionCommands, AnswerEmptyWithoutASaveAndTakeSinceAsNullWhenAbsent) {
    // These two calls must run before open(). With no save, the player command answers null, while
    // the squad command answers an object with three empty lists.
    EXPECT_EQ(call("db_query_player_progression", R"({"uid":1})"), "null");
    EXPECT_EQ(call("db_query_squad_progression", R"({"since":5})"),
              R"({"players":[],"attrs":[],"scalars":[]})");
    open();
    EXPECT_EQ(
        call("db_query_player_progression", R"({"uid":2})"),
        fmt::format(R"({{"tracked":true,"tracked_since":null,"scalars":[{{"date_packed":{},"ca":null,)"
                    R"("pa":null,"value_native":null,"reputation_world":null,"reputation_current":null}}],)"
                    R"("attrs":[{{"date_packed":{},"attr_key":"pace","old_value":10,"new_value":11}}]}})",
                    day(100), day(150)));
    // Calling with no arguments at all must give the same text as an explicit null.
    EXPECT_EQ(call("db_query_squad_progression"), call("db_query_squad_progression", R"({"since":null})"));
    EXPECT_EQ(call("db_query_squad_progression", fmt::format(R"({{"since":{}}})", day(200))),
              R"({"players":[],"attrs":[],"scalars":[]})");
}

TEST_F(ProgressionCommands, RejectMalformedArgumentsAndAnswerDatabaseErrorsAsText) {
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(error("db_query_squad_progression", R"({"since":"2026"})")
                  .rfind("invalid args `since` for command `db_query_squad_progression`: ", 0),
              0u);
    EXPECT_EQ(
        error("db_query_player_progression", "{}"),
        "invalid args `uid` for command `db_query_player_progression`: command db_query_player_progression "
        "missing required key uid");
    Connection db = current_save();
    // Only the attribute table is dropped. Snapshots could still be read, but both commands must
    // answer the error and not half a result.
    exec(db, "DROP TABLE attr_history");
    CommandTest::open(std::move(db));
    EXPECT_EQ(error("db_query_player_progression", R"({"uid":1})"), "no such table: attr_history");
    EXPECT_EQ(error("db_query_squad_progression", "{}"), "no such table: attr_history");
}

} // namespace
} // namespace tessary::db::queries
