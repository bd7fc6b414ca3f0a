/*
 * Drives the three scout note commands with JSON arguments and checks the JSON they answer,
 * success and error alike. The fixture registers the commands and offers short helpers that wrap a
 * note or a uid into arguments and parse the reply. Most tests open a fresh save with one club
 * first, then add, list and delete, so that expected ids start from 1 and depend on the order of
 * the calls. The rest break something on purpose, such as the arguments, the table or the lock,
 * and compare the exact error text.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../writers/writer_fixture.hpp"
#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "command_test.hpp"
#include "db/commands/scout_notes.hpp"
#include "poisoned_lock.hpp"

// The user's scout notes through the dispatcher, as the notes panel calls them.
namespace tessary::db {
namespace {

using Json = nlohmann::ordered_json;

// It leaves out the opponent and the game date, the two fields a note may lack.
constexpr std::string_view NOTE =
    R"({"uid":7,"player_name":"A. Player","kind":"pro","text":"Quick","source":"user",)"
    R"("created_at":"2026-12-17T19:00:00.000Z"})";

// Wraps the command harness for the note commands. Without a call to open() no save is open, a
// state that one test relies on.
class ScoutNotes : public testkit::CommandTest {
protected:
    ScoutNotes() : CommandTest(scout_note_commands()) {}

    // For calls that should succeed; tests of failures use reply, which also hands back the ok
    // flag.
    Json ok(std::string_view name, std::string_view arguments) { return Json::parse(call(name, arguments)); }
    // The doubled braces are fmt's escape for single ones. The note goes in as an argument, not as
    // part of the format, so its own braces need no escape.
    Json add(std::string_view note) { return ok("db_add_scout_note", fmt::format(R"({{"note":{}}})", note)); }
    Json list(std::int64_t uid) { return ok("db_list_scout_notes", fmt::format(R"({{"uid":{}}})", uid)); }
    std::vector<std::int64_t> ids_of(std::int64_t uid) {
        std::vector<std::int64_t> ids;
        for (const auto& note : list(uid))
            ids.push_back(note["id"]);
        return ids;
    }
    // Hides the base class's open, hence the qualified call below. Club 40 exists and 41 does not,
    // which the opponent tests use.
    void open() {
        Connection connection = testing::fresh_save();
        testing::exec(connection, "INSERT INTO club (id, name) VALUES (40, 'Opponents')");
        CommandTest::open(std::move(connection));
    }
};

// A list without a save is empty and a delete answers null; only the add, which would lose the
// user's text, reports an error.
TEST_F(ScoutNotes, OnlyTheAddFailsWithoutAnOpenSave) {
    auto added = reply("db_add_scout_note", fmt::format(R"({{"note":{}}})", NOTE));
    EXPECT_FALSE(added.ok);
    EXPECT_EQ(added.json, R"("No save is open")");
    EXPECT_EQ(list(7), Json::array());
    EXPECT_EQ(ok("db_delete_scout_note", R"({"id":1})"), Json(nullptr));
}

TEST_F(ScoutNotes, AddAnswersItsOwnValuesAndTheListNamesTheOpponent) {
    open();
    // The id of 99 and the unknown field are sent to show that both are ignored: the answer
    // carries id 1.
    Json added = add(R"({"uid":7,"player_name":"A. Player","kind":"con","text":"Slow","source":"derived",
                        "opponent_club_id":40,"created_at":"2026-12-17T19:00:00.000Z","game_date_packed":5,
                        "id":99,"extra":true})");
    EXPECT_EQ(added, Json::parse(R"({"id":1,"uid":7,"player_name":"A. Player","kind":"con","text":"Slow",
        "source":"derived","opponent_club_id":40,"opponent_club_name":null,
        "created_at":"2026-12-17T19:00:00.000Z","game_date_packed":5})"));
    Json listed = list(7);
    ASSERT_EQ(listed.size(), 1u);
    // The add answers what it was given, with no club name; the list looks the name up. Filling in
    // that one field must make the two equal.
    added["opponent_club_name"] = "Opponents";
    EXPECT_EQ(listed[0], added);

    // No opponent, or one the save lacks: no name.
    Json plain = add(NOTE);
    EXPECT_TRUE(plain["opponent_club_id"].is_null());
    EXPECT_TRUE(plain["game_date_packed"].is_null());
    // The name sent along is not stored: club 41 is not in the save, so the list shows null in its
    // place.
    add(R"({"uid":7,"player_name":"A. Player","kind":"note","text":"","source":"user","opponent_club_id":41,
            "opponent_club_name":"ignored","created_at":"t","game_date_packed":null})");
    // The newest note comes first, so index 0 is the note on club 41 and index 1 the plain one.
    listed = list(7);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["opponent_club_id"], 41);
    EXPECT_TRUE(listed[0]["opponent_club_name"].is_null());
    EXPECT_EQ(listed[0]["text"], "");
    EXPECT_TRUE(listed[1]["opponent_club_id"].is_null());
    EXPECT_TRUE(listed[1]["opponent_club_name"].is_null());
}

// Note 3 has an earlier game date than note 1 and still comes first. The second player's note
// takes id 2 from the same sequence but stays out of the first player's list.
TEST_F(ScoutNotes, ListNewestFirstPerPlayerAndNeverReuseAnId) {
    open();
    add(R"({"uid":7,"player_name":"P","kind":"note","text":"a","source":"user","created_at":"t",
            "game_date_packed":900})");
    add(R"({"uid":8,"player_name":"Q","kind":"note","text":"b","source":"user","created_at":"t"})");
    add(R"({"uid":7,"player_name":"P","kind":"note","text":"c","source":"user","created_at":"t",
            "game_date_packed":100})");
    EXPECT_EQ(ids_of(7), (std::vector<std::int64_t>{3, 1})); // by id, whatever the game dates
    EXPECT_EQ(ids_of(8), (std::vector<std::int64_t>{2}));

    EXPECT_EQ(ok("db_delete_scout_note", R"({"id":3})"), Json(nullptr));
    // Deleting a note twice, or one that never existed, answers null just like a real delete.
    EXPECT_EQ(ok("db_delete_scout_note", R"({"id":3})"), Json(nullptr));
    EXPECT_EQ(ok("db_delete_scout_note", R"({"id":404})"), Json(nullptr));
    EXPECT_EQ(ids_of(7), (std::vector<std::int64_t>{1}));
    // Note 3 had the highest id when it was deleted. A plain SQLite rowid would be the highest
    // left plus one, so 3 again; the answer of 4 shows that a used id is not given out twice.
    EXPECT_EQ(add(NOTE)["id"], 4);
    EXPECT_EQ(ids_of(7), (std::vector<std::int64_t>{4, 1}));
}

// Each case pairs a command and its arguments with the full error text. A note may also come as an
// array of its eight values in order, so seven and nine elements fail with different texts. Whole
// numbers must be written as such: 1.0 is refused as an id.
TEST_F(ScoutNotes, RefuseMalformedArgumentsWithTheDecodersTexts) {
    open();
    struct Case {
        std::string_view command;
        std::string_view arguments;
        std::string_view error;
    };
    // Where a note lacks both kind and text, the error names only kind, so the order in which
    // fields are checked matters here.
    const Case cases[] = {
        {"db_add_scout_note", "{}",
         "invalid args `note` for command `db_add_scout_note`: command db_add_scout_note missing required "
         "key "
         "note"},
        {"db_list_scout_notes", "{}",
         "invalid args `uid` for command `db_list_scout_notes`: command db_list_scout_notes missing required "
         "key uid"},
        {"db_delete_scout_note", "{}",
         "invalid args `id` for command `db_delete_scout_note`: command db_delete_scout_note missing "
         "required "
         "key id"},
        {"db_add_scout_note",
         R"({"note":{"uid":7,"player_name":"P","kind":"note","text":"x","created_at":"t"}})",
         "invalid args `note` for command `db_add_scout_note`: missing field `source`"},
        {"db_add_scout_note", R"({"note":{"uid":7,"player_name":"P","source":"user","created_at":"t"}})",
         "invalid args `note` for command `db_add_scout_note`: missing field `kind`"},
        {"db_add_scout_note", R"({"note":[7,"P","note","x","user",null,"t"]})",
         "invalid args `note` for command `db_add_scout_note`: invalid length 7, expected struct "
         "NewScoutNote "
         "with 8 elements"},
        {"db_add_scout_note", R"({"note":[7,"P","note","x","user",null,"t",null,1]})",
         "invalid args `note` for command `db_add_scout_note`: invalid length 9, expected fewer elements in "
         "array"},
        {"db_add_scout_note", R"({"note":"text"})",
         "invalid args `note` for command `db_add_scout_note`: invalid type: string \"text\", expected "
         "struct "
         "NewScoutNote"},
        {"db_add_scout_note",
         R"({"note":{"uid":7.5,"player_name":"P","kind":"note","text":"x","source":"user","created_at":"t"}})",
         "invalid args `note` for command `db_add_scout_note`: invalid type: floating point `7.5`, expected "
         "i64"},
        {"db_list_scout_notes", R"({"uid":"7"})",
         "invalid args `uid` for command `db_list_scout_notes`: invalid type: string \"7\", expected i64"},
        {"db_delete_scout_note", R"({"id":1.0})",
         "invalid args `id` for command `db_delete_scout_note`: invalid type: floating point `1.0`, expected "
         "i64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        auto answer = reply(c.command, c.arguments);
        EXPECT_FALSE(answer.ok);
        // The error arrives as a JSON string, so it is parsed before the comparison, which also
        // undoes the escaped quotes.
        EXPECT_EQ(Json::parse(answer.json), c.error);
    }
    // The array form with all eight values is a note like any other.
    EXPECT_EQ(add(R"([7,"P","note","x","user",null,"t",null])")["id"], 1);
    EXPECT_EQ(list(7).size(), 1u);
}

TEST_F(ScoutNotes, AnswerADatabaseErrorOrAPoisonedLockAsItsText) {
    open();
    {
        // The block gives the lock back before the commands below need it. The first dereference
        // opens the lock's result, the second reaches the optional connection behind the guard.
        auto guard = harness.states().get<app::SaveDb>().lock();
        ASSERT_TRUE((**guard)->execute_batch("DROP TABLE scout_note"));
    }
    for (auto [name, arguments] : {std::pair{"db_add_scout_note", fmt::format(R"({{"note":{}}})", NOTE)},
                                   std::pair{"db_list_scout_notes", std::string(R"({"uid":7})")},
                                   std::pair{"db_delete_scout_note", std::string(R"({"id":7})")}})
        EXPECT_EQ(reply(name, arguments).json, R"("no such table: scout_note")") << name;
    // This comes last, because from here on the state's lock reports poison instead of reaching
    // the database.
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    EXPECT_EQ(reply("db_list_scout_notes", R"({"uid":7})").json,
              R"("poisoned lock: another task failed inside")");
}

} // namespace
} // namespace tessary::db
