/*
 * Checks how matching players' uids and names become a tab-separated text, and two commands built
 * on it: one asks for a save location and writes the file, the other returns the text in its
 * reply. Each command test fills the save slot if it needs players, sets the dialog's answer
 * before the call, and calls the command by name with JSON arguments. It then compares the reply
 * with the traces left behind: the file on disk, the recorded dialog requests and the captured
 * log.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "db/commands/export_uids.hpp"
#include "db/commands/player_page.hpp"
#include "search_fixture.hpp"

// The export of every matching player's uid and name to a file the user picks.
namespace tessary::db {
namespace {

using Json = nlohmann::ordered_json;

// Binary mode keeps line endings as the bytes on disk, so comparisons are exact on Windows too. A
// file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a command touches it.
void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(ExportUids, WritesOneLinePerPlayerWithItsNameOnOneLine) {
    // Tab separates the columns and newline ends a player, so inside a name each tab, CR or LF
    // becomes one space: "break\r\nend" gets two. A missing name and an empty one give the same
    // line, "8\t" and "9\t", still with the tab.
    const std::vector<queries::UidPair> pairs = {
        {12, "Ann Smith"}, {-5, "Tab\there"}, {7, "Line\nbreak\r\nend"}, {8, std::nullopt}, {9, ""}};
    EXPECT_EQ(matching_uids_file_text(pairs), "12\tAnn Smith\n-5\tTab here\n7\tLine break  end\n8\t\n9\t\n");
    EXPECT_EQ(matching_uids_file_text({}), "");
}

class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override { harness.manage_states(); }
    std::optional<app::Reply> call(std::string_view arguments) {
        return harness.call("db_export_matching_uids", arguments);
    }
    // Two dereferences reach the slot that holds the connection, and a third, used elsewhere,
    // reaches the connection itself. The guard is a temporary, so the lock is free again before a
    // command runs.
    void open_save(std::size_t players) {
        **harness.states().get<app::SaveDb>().lock() = db::testing::search_save(players);
    }
    std::filesystem::path target() const { return harness.root() / "ids.txt"; }

    testkit::AppHarness harness{player_page_commands()};
};

// The filter asks for 5 players from offset 10 sorted by age, yet the file must equal the text for
// a default filter over all 30.
TEST_F(ExportCommand, WritesEveryMatchWhateverThePageAndLogsIt) {
    open_save(30);
    testkit::LogCapture log;
    // The target already exists, so this also covers overwriting: any older bytes left in the file
    // would break the exact comparison below.
    write_file(target(), "an older and much longer file content than the new one will be, surely");
    harness.save_dialog().answer(std::optional<platform::SaveLocation>(target()));
    auto reply = call(R"({"filter":{"limit":5,"offset":10,"sort_by":"age","sort_dir":"asc"}})");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok) << reply->json;
    // The reply is the pair of path and count. The extra parentheses keep the macro from splitting
    // its arguments at the commas.
    EXPECT_EQ(Json::parse(reply->json), (Json::array({target().string(), 30})));

    std::string text = read_file(target());
    auto pairs = *queries::matching_player_uids(***harness.states().get<app::SaveDb>().lock(),
                                                queries::PlayerFilter{});
    EXPECT_EQ(text, matching_uids_file_text(pairs));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);

    auto requests = harness.save_dialog().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].suggested_name, "rizedarer-player-ids.txt");
    EXPECT_EQ(requests[0].filter_name, "Player ids");
    EXPECT_EQ(requests[0].extensions, std::vector<std::string>{"txt"});
    auto lines = log.lines_containing("export_matching_uids");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[INFO][app_lib::db::commands] export_matching_uids: wrote 30 uids to " +
                            target().string()),
              std::string::npos)
        << lines[0];
}

// Having no save open is a success with count 0, and the chosen file is still created.
TEST_F(ExportCommand, WithNoSaveOpenWritesAnEmptyFile) {
    harness.save_dialog().answer(std::optional<platform::SaveLocation>(target()));
    auto reply = call(R"({"filter":{}})");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok) << reply->json;
    EXPECT_EQ(Json::parse(reply->json), (Json::array({target().string(), 0})));
    EXPECT_TRUE(std::filesystem::exists(target()));
    EXPECT_EQ(std::filesystem::file_size(target()), 0u);
}

TEST_F(ExportCommand, CancelRemoteLocationsAndFailuresLeaveTheFileAlone) {
    struct Case {
        std::string name;
        // Three outcomes share this type: a failed Result when the dialog could not be shown, an
        // empty optional when the user cancelled, and otherwise a location that is either a path
        // or a string.
        Result<std::optional<platform::SaveLocation>> dialog;
        bool ok;
        std::string answer;
    };
    open_save(3);
    testkit::LogCapture log;
    write_file(target(), "untouched");
    for (const auto& c : std::vector<Case>{
             {"cancelled", std::optional<platform::SaveLocation>(), true, "null"},
             {"remote location", std::optional<platform::SaveLocation>(std::string("sftp://host/ids.txt")),
              false, R"("URL is not a valid path")"},
             {"missing folder",
              std::optional<platform::SaveLocation>(harness.root() / "no" / "such" / "x.txt"), false,
              R"x("No such file or directory (os error 2)")x"},
             {"no display", fail("no display is available to show the save dialog"), false,
              R"("no display is available to show the save dialog")"},
         }) {
        SCOPED_TRACE(c.name);
        harness.save_dialog().answer(c.dialog);
        auto reply = call(R"({"filter":{}})");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->ok, c.ok);
        EXPECT_EQ(reply->json, c.answer);
    }
    // Checked once after the loop, so it holds for all four cases together: none wrote to the
    // target or logged an export.
    EXPECT_EQ(read_file(target()), "untouched");
    EXPECT_TRUE(log.lines_containing("export_matching_uids").empty());
}

TEST_F(ExportCommand, ADatabaseErrorOrABadFilterOpensNoDialog) {
    open_save(3);
    {
        // The block ends the guard's life before the call below, which needs the same lock.
        auto guard = harness.states().get<app::SaveDb>().lock();
        ASSERT_TRUE((**guard)->execute_batch("ALTER TABLE player RENAME TO player_gone"));
    }
    auto failed = call(R"({"filter":{}})");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(failed->json, R"("no such table: player")");
    // A missing filter is refused while the arguments are decoded, so this error hides the broken
    // table.
    auto refused = call(R"({})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->json, R"("invalid args `filter` for command `db_export_matching_uids`: command )"
                             R"(db_export_matching_uids missing required key filter")");
    EXPECT_TRUE(harness.save_dialog().requests().empty());
}

// Here too the limit of 1 is ignored: all 4 players are in the text and the count.
TEST_F(ExportCommand, TheContentAloneComesBackWithoutADialog) {
    open_save(4);
    auto reply = harness.call("db_matching_uids_text", R"({"filter":{"limit":1}})");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok) << reply->json;
    auto pairs = *queries::matching_player_uids(***harness.states().get<app::SaveDb>().lock(),
                                                queries::PlayerFilter{});
    EXPECT_EQ(
        Json::parse(reply->json),
        (Json{{"name", "rizedarer-player-ids.txt"}, {"text", matching_uids_file_text(pairs)}, {"count", 4}}));
    EXPECT_TRUE(harness.save_dialog().requests().empty());

    auto refused = harness.call("db_matching_uids_text", R"({})");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
}

} // namespace
} // namespace tessary::db
