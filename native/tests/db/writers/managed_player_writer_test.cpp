/*
 * Exercises write_player_managed in its full and partial modes and reads the player_managed rows
 * back as text. A test first stores full_row through a full write, then writes a changed copy, so
 * that a difference in the result comes from the changed fields and the mode. The rules differ by
 * column: some take the new value even when it is unset, some keep the stored one, and the injury
 * detail depends on the injured flag. The closing tests cover a list that fails partway and an
 * empty list.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/writers/managed_player_writer.hpp"
#include "writer_fixture.hpp"

namespace db = tessary::db;
using db::testing::exec;
using db::testing::query_rows;
using db::testing::query_value;
using db::testing::Rows;

namespace {

// Players 1 to 3, whose detail rows the tests write.
db::Connection save_with_players() {
    auto save = db::testing::fresh_save();
    // player_managed rows need an existing player, so these three must be there first. A uid
    // outside 1 to 3 breaks the foreign key, which the failure test relies on.
    exec(save, "INSERT INTO player (uid, idx, age, dob_year) VALUES (1, 1, 20, 2005), (2, 2, 21, 2004), "
               "(3, 3, 22, 2003)");
    return save;
}

// A row as a full read leaves it: injured, under contract, capped, listed.
db::ManagedPlayerRow full_row(std::int64_t uid = 1) {
    db::ManagedPlayerRow row;
    row.uid = uid;
    row.condition = 9000;
    row.is_injured = true;
    row.best_position_short = "DC";
    row.wage_managed = 1000;
    row.personality = "Resolute";
    // The update test repeats this text as its expected value, so the two must be changed
    // together.
    row.traits_json = R"({"mask":1,"traits":["Runs With Ball Down Left"]})";
    row.match_sharpness = 7000;
    row.fatigue = 12;
    row.caps = 12;
    row.contract_expiry_packed = 265000;
    row.contract_length_days = 730;
    row.contract_start_packed = 264000;
    row.squad_number = 4;
    row.injury_type = "Knee";
    row.injury_severity = 2;
    row.agreed_playing_time = 3;
    row.sign_date_packed = 263000;
    row.loyalty_bonus = 50;
    row.agent_fees = 5;
    row.listed_by_request = true;
    row.set_for_release = false;
    row.unavailable_for_loan = true;
    row.intl_goals = 2;
    row.u21_apps = 10;
    row.u21_goals = 1;
    row.morale = 15;
    return row;
}

// The ASSERT guards the dereference below it, but it ends only this helper; the calling test goes
// on after a failure. The returned count must equal the number of rows handed in, which is 0 for
// an empty list.
void write(db::Connection& save, const std::vector<db::ManagedPlayerRow>& rows, bool partial) {
    auto written = db::write_player_managed(save, rows, partial);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, rows.size());
}

// The expected rows of the update test list their values in this column order. The uid is fixed at
// 1, the default of full_row.
const char* const DETAIL =
    "SELECT is_injured, injury_type, injury_severity, caps, wage_managed, traits_json, "
    "agent_fees, listed_by_request, condition, personality FROM player_managed WHERE uid = 1";

} // namespace

TEST(ManagedPlayerWriter, FirstReadInsertsEveryRowAndLeavesTheOtherColumnsNull) {
    auto save = save_with_players();
    // Only the uid is set. Its three listing flags are stored as 0 because they have a plain false
    // as default, while is_injured, which can be unknown, is stored as NULL.
    db::ManagedPlayerRow bare;
    bare.uid = 2;
    write(save, {full_row(1), bare}, false);
    EXPECT_EQ(
        query_rows(save,
                   "SELECT uid, condition, is_injured, best_position_short, wage_managed, personality, "
                   "match_sharpness, fatigue, caps, contract_expiry_packed, contract_length_days, "
                   "contract_start_packed, squad_number, injury_type, injury_severity, "
                   "agreed_playing_time, sign_date_packed, loyalty_bonus, agent_fees, listed_by_request, "
                   "set_for_release, unavailable_for_loan, intl_goals, u21_apps, u21_goals, morale "
                   "FROM player_managed ORDER BY uid"),
        (Rows{{"1",      "9000", "1",      "DC", "1000", "Resolute", "7000", "12",     "12",
               "265000", "730",  "264000", "4",  "Knee", "2",        "3",    "263000", "50",
               "5",      "1",    "0",      "1",  "2",    "10",       "1",    "15"},
              {"2",    "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL",
               "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL",
               "NULL", "0",    "0",    "0",    "NULL", "NULL", "NULL", "NULL"}}));
    // full_row sets no value for these columns, so the insert has to leave them NULL instead of
    // making up a default.
    EXPECT_EQ(query_rows(save, "SELECT gender, best_role, form_json, managed_club_id, xg FROM player_managed "
                               "WHERE uid = 1"),
              (Rows{{"NULL", "NULL", "NULL", "NULL", "NULL"}}));
}

// Each case gets its own database, stores full_row by a full write, applies its change to a second
// copy and writes that in the mode of the case. A column that still shows the old value was
// therefore kept by the writer, provided the change touched it.
TEST(ManagedPlayerWriter, FullAndPartialReadsUpdateEachColumnByItsRule) {
    struct Case {
        const char* label;
        bool partial;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(db::ManagedPlayerRow&);
        // is_injured, injury_type, injury_severity, caps, wage, traits, agent_fees, listed, condition,
        // personality
        Rows expected;
    };
    const std::string traits = R"({"mask":1,"traits":["Runs With Ball Down Left"]})";
    for (const auto& c : {
             Case{"full: unread caps keep the stored ones", false,
                  [](db::ManagedPlayerRow& r) { r.caps.reset(); },
                  Rows{{"1", "Knee", "2", "12", "1000", traits, "5", "1", "9000", "Resolute"}}},
             Case{"full: an unread wage becomes NULL", false,
                  [](db::ManagedPlayerRow& r) { r.wage_managed.reset(); },
                  Rows{{"1", "Knee", "2", "12", "NULL", traits, "5", "1", "9000", "Resolute"}}},
             Case{"full: a healed player loses his injury", false,
                  [](db::ManagedPlayerRow& r) {
                      // All three fields change together, as the full mode takes them from the
                      // row: the flag reads 0 and both detail columns NULL.
                      r.is_injured = false;
                      r.injury_type.reset();
                      r.injury_severity.reset();
                  },
                  Rows{{"0", "NULL", "NULL", "12", "1000", traits, "5", "1", "9000", "Resolute"}}},
             Case{"partial: seen fit, the injury detail goes", true,
                  [](db::ManagedPlayerRow& r) { r.is_injured = false; },
                  Rows{{"0", "NULL", "NULL", "12", "1000", traits, "5", "1", "9000", "Resolute"}}},
             Case{"partial: injury not known, the detail stays", true,
                  [](db::ManagedPlayerRow& r) {
                      // The flag and its detail part ways here: is_injured is overwritten with
                      // NULL, but Knee and 2 stay. Only a definite false clears the detail in a
                      // partial write.
                      r.is_injured.reset();
                      r.injury_type.reset();
                      r.injury_severity.reset();
                  },
                  Rows{{"NULL", "Knee", "2", "12", "1000", traits, "5", "1", "9000", "Resolute"}}},
             Case{"partial: still injured, the stored detail stays", true,
                  [](db::ManagedPlayerRow& r) { r.injury_type = "Ankle"; },
                  Rows{{"1", "Knee", "2", "12", "1000", traits, "5", "1", "9000", "Resolute"}}},
             Case{"partial: wage, traits, fees and listing are never changed", true,
                  [](db::ManagedPlayerRow& r) {
                      // Each value differs from the stored one, so a write that got through would
                      // show: 2000 against 1000, NULL against the traits text, 9 against 5 and 0
                      // against 1.
                      r.wage_managed = 2000;
                      r.traits_json.reset();
                      r.agent_fees = 9;
                      r.listed_by_request = false;
                  },
                  Rows{{"1", "Knee", "2", "12", "1000", traits, "5", "1", "9000", "Resolute"}}},
             Case{"partial: condition and personality overwrite, NULL included", true,
                  [](db::ManagedPlayerRow& r) {
                      // Two unset fields go different ways in one write: condition turns from 9000
                      // to NULL, while caps keeps its 12.
                      r.condition.reset();
                      r.personality = "Balanced";
                      r.caps.reset();
                  },
                  Rows{{"1", "Knee", "2", "12", "1000", traits, "5", "1", "NULL", "Balanced"}}},
         }) {
        SCOPED_TRACE(c.label);
        auto save = save_with_players();
        // The seed is a full write even for the partial cases, because a partial one leaves
        // columns such as the wage untouched on update.
        write(save, {full_row()}, false);
        db::ManagedPlayerRow next = full_row();
        c.change(next);
        write(save, {next}, c.partial);
        EXPECT_EQ(query_rows(save, DETAIL), c.expected);
    }
}

TEST(ManagedPlayerWriter, AFailingRowLeavesEveryRowOfTheListUnwritten) {
    auto save = save_with_players();
    write(save, {full_row(1)}, false);
    // Selecting every column means that a change to a column not named in this test would be
    // noticed too.
    Rows before = query_rows(save, "SELECT * FROM player_managed");

    // The stored caps are 12, so an update of player 1 that outlived the failure would show up as
    // 40.
    db::ManagedPlayerRow changed = full_row(1);
    changed.caps = 40;
    // The bad row stands last, behind one update and one insert that are valid by themselves. Both
    // must vanish with it: player 1 keeps his old values and player 2 gets no row.
    auto written = db::write_player_managed(save, std::vector{changed, full_row(2), full_row(99)}, false);
    ASSERT_FALSE(written) << "player 99 does not exist";
    EXPECT_EQ(written.error(), "FOREIGN KEY constraint failed");
    // No transaction may be left open after the failure, or later writes on this connection would
    // silently join it.
    EXPECT_TRUE(save.is_autocommit());
    EXPECT_EQ(query_rows(save, "SELECT * FROM player_managed"), before);
}

TEST(ManagedPlayerWriter, AnEmptyListChangesNothing) {
    auto save = save_with_players();
    write(save, {full_row(1)}, false);
    Rows before = query_rows(save, "SELECT * FROM player_managed");
    // Both modes are tried, and the helper also checks that each reports 0 rows written.
    write(save, {}, false);
    write(save, {}, true);
    EXPECT_EQ(query_rows(save, "SELECT * FROM player_managed"), before);
}
