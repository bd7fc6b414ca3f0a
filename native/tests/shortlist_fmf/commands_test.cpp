/*
 * Calls the shortlist export, import and find-folder commands by name with JSON arguments and
 * checks the JSON they answer, the files they write and the dialogs they ask for. The fixture
 * tests queue dialog answers first, and each export or import then takes the next one, so the
 * order of the answers has to match the order of the commands. The last test goes through a
 * running program instead, whose dialogs are answered from a script file and logged beside it.
 */
#include "shortlist_fmf/commands.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "db/editions.hpp"
#include "fmf/container.hpp"
#include "home_at.hpp"
#include "scoped_env.hpp"
#include "served_program.hpp"

namespace {
namespace shortlist_commands_test {

namespace fs = std::filesystem;
using namespace tessary;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened also ends as an empty string here, so a missing file shows up
    // as a failed comparison in the test.
    text << in.rdbuf();
    return text.str();
}

std::string json_text(const fs::path& path) {
    // Commands answer a path as a JSON string with quotes and escapes, so the expected text goes
    // through the same encoding.
    return nlohmann::json(path.string()).dump();
}

// A temporary home whose Documents hold the game's shortlists folder, with the commands of the shortlist
// manager and the dialogs scripted.
class ShortlistCommands : public ::testing::Test {
protected:
    // The body runs after all members are built, so home_at_ and config_ are already in place when
    // the states are managed.
    ShortlistCommands() { harness_.manage_states(); }

    const fs::path& home() const { return harness_.root(); }
    // Builds the path without creating it: a test that wants the folder to be found has to call
    // create_directories itself.
    fs::path shortlists() const {
        return home() / "Documents" / "Sports Interactive" / "Football Manager 26" / "shortlists";
    }
    // Turns the path into a SaveLocation first, so that std::optional(at(file)) deduces an
    // optional of SaveLocation and not of path.
    platform::SaveLocation at(const fs::path& path) { return path; }

    // Has to stay the first member: home_at_ takes its root, and members are built in the order of
    // declaration and destroyed in reverse.
    testkit::AppHarness harness_{shortlist_fmf::shortlist_fmf_commands()};
    testkit::HomeAt home_at_{harness_.root()};
    testkit::ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(ShortlistCommands, AnExportedListImportsAgain) {
    fs::create_directories(shortlists());
    const fs::path file = shortlists() / "mine.fmf";
    harness_.save_dialog().answer(std::optional(at(file)));
    // The second uid is 2^32 + 1, one more than 32 bits can count, to show what the export does
    // with wide values.
    auto exported =
        harness_.call("shortlist_export_fmf", R"({"name":"A/B: C?","uids":[7,4294967297],"kind":"staff"})");
    ASSERT_TRUE(exported && exported->ok) << (exported ? exported->json : "no command");
    EXPECT_EQ(exported->json, json_text(file));
    ASSERT_EQ(harness_.save_dialog().requests().size(), 1u);
    const auto save = harness_.save_dialog().requests()[0];
    // The characters '/', ':' and '?' each become '_' and the space stays, so "A/B: C?" is
    // proposed as "A_B_ C_.fmf".
    EXPECT_EQ(save.suggested_name, "A_B_ C_.fmf");
    EXPECT_EQ(save.filter_name, "FM Shortlist");
    EXPECT_EQ(save.extensions, std::vector<std::string>{"fmf"});
    EXPECT_EQ(save.start_folder, shortlists());

    // The open dialog takes its answer from the same queue as the save dialog.
    harness_.save_dialog().answer(std::optional(at(file)));
    auto imported = harness_.call("shortlist_import_fmf");
    ASSERT_TRUE(imported && imported->ok) << (imported ? imported->json : "no command");
    // The name comes back unsanitized because it is stored inside the file and not taken from the
    // file name. The uids are kept modulo 2^32, so 4294967297 returns as 1.
    EXPECT_EQ(imported->json, R"({"name":"A/B: C?","uids":[7,1],"kind":"staff"})");
    ASSERT_EQ(harness_.save_dialog().open_requests().size(), 1u);
    const auto open = harness_.save_dialog().open_requests()[0];
    EXPECT_EQ(open.filter_name, "FM Shortlist");
    EXPECT_EQ(open.extensions, std::vector<std::string>{"fmf"});
    EXPECT_EQ(open.start_folder, shortlists());
    // One dialog per command, in the order of the calls.
    EXPECT_EQ(harness_.save_dialog().kinds(), (std::vector<std::string>{"save", "open"}));
}

TEST_F(ShortlistCommands, TheActiveEditionChoosesTheHeader) {
    // Must come before the export, which takes no edition argument and follows the active one.
    db::set_active_edition(harness_.app(), app::Edition::Fm27);
    const fs::path file = home() / "fm27.fmf";
    harness_.save_dialog().answer(std::optional(at(file)));
    auto exported = harness_.call("shortlist_export_fmf", R"({"name":"L","uids":[1]})");
    ASSERT_TRUE(exported && exported->ok) << (exported ? exported->json : "no command");
    const std::string bytes = read_text(file);
    auto payload = fmf::read_fmf_member(fmf::Bytes(bytes.begin(), bytes.end()), "slf");
    ASSERT_TRUE(payload) << payload.error();
    // Guards the slice below, which would run past the end of a shorter payload.
    ASSERT_GE(payload->size(), 13u);
    // The last four of these thirteen bytes are what differs from a players list of FM26, which
    // ends in 75 1C 54 00.
    EXPECT_EQ(fmf::Bytes(payload->begin(), payload->begin() + 13),
              (fmf::Bytes{0x03, 0x01, 'f', 'l', 's', 0x2E, 0x02, 0x00, 0x01, 0x32, 0xE7, 0x1D, 0x00}));
    // No shortlists folder: the dialog opens where it chooses.
    EXPECT_EQ(harness_.save_dialog().requests()[0].start_folder, std::nullopt);
}

TEST_F(ShortlistCommands, ClosedDialogsAnswerNull) {
    // An empty optional stands for a dialog closed without a choice; one is queued for the export
    // and one for the import.
    harness_.save_dialog().answer(std::optional<platform::SaveLocation>());
    harness_.save_dialog().answer(std::optional<platform::SaveLocation>());
    auto exported = harness_.call("shortlist_export_fmf", R"({"name":"L","uids":[]})");
    ASSERT_TRUE(exported && exported->ok);
    EXPECT_EQ(exported->json, "null");
    auto imported = harness_.call("shortlist_import_fmf");
    ASSERT_TRUE(imported && imported->ok);
    EXPECT_EQ(imported->json, "null");
    // A cancelled export must leave no file behind in any folder of the home, whatever its name.
    for (const auto& entry : fs::recursive_directory_iterator(home()))
        EXPECT_NE(entry.path().extension(), ".fmf") << entry.path();
}

TEST_F(ShortlistCommands, FailuresAnswerTheirTexts) {
    const fs::path missing = home() / "missing.fmf";
    const fs::path not_a_list = home() / "other.fmf";
    std::ofstream(not_a_list) << "plain text";
    // The five answers are taken in this order by the five rows of the table below, so a row added
    // or moved needs its answer added or moved too.
    harness_.save_dialog().answer(std::optional(at(missing)));
    harness_.save_dialog().answer(std::optional(at(not_a_list)));
    harness_.save_dialog().answer(std::optional(at(home())));
    // Given as a string and not as a path, so the location is a URL that the import cannot turn
    // into a local file.
    harness_.save_dialog().answer(
        std::optional<platform::SaveLocation>(std::string("smb://host/share/a.fmf")));
    // The parent folder does not exist and the export does not create it, so opening the file for
    // writing fails.
    harness_.save_dialog().answer(std::optional(at(home() / "no folder" / "a.fmf")));
    struct Case {
        std::string command;
        std::string arguments;
        std::string error;
    };
    const std::vector<Case> cases{
        {"shortlist_import_fmf", "{}", "No such file or directory (os error 2)"},
        {"shortlist_import_fmf", "{}", "no .slf/.ssf member in this shortlist file"},
        {"shortlist_import_fmf", "{}", "Is a directory (os error 21)"},
        {"shortlist_import_fmf", "{}", "URL is not a valid path"},
        {"shortlist_export_fmf", R"({"name":"L","uids":[1]})", "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        auto reply = harness_.call(c.command, c.arguments);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->ok);
        // Errors are answered as JSON strings as well, hence the dump around the expected text.
        EXPECT_EQ(reply->json, nlohmann::json(c.error).dump()) << c.command;
    }
}

TEST_F(ShortlistCommands, FindFolderAnswersTheGamesShortlistsFolder) {
    auto none = harness_.call("shortlist_find_folder");
    ASSERT_TRUE(none && none->ok);
    EXPECT_EQ(none->json, "null");
    // The folder appears between two calls on the same harness, so the second answer shows that
    // the earlier null is not remembered.
    fs::create_directories(shortlists());
    auto found = harness_.call("shortlist_find_folder");
    ASSERT_TRUE(found && found->ok);
    EXPECT_EQ(found->json, json_text(shortlists()));
}

// The browser mode with a dialog script: the export saves where the script's first line says, the
// import opens the file its second line names.
TEST(ShortlistDialogScript, TheServedProgramExportsAndImportsAList) {
    // Declared before the served program so that it is destroyed after it, and the folder outlives
    // the process using it.
    testkit::TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path folder = home / "Documents" / "Sports Interactive" / "Football Manager 26" / "shortlists";
    fs::create_directories(folder);
    const fs::path script = dir.path() / "dialogs.txt";
    const fs::path target = folder / "Targets.fmf";
    // The temporary stream closes at the end of this statement, so both lines are on disk before
    // the program starts.
    std::ofstream(script) << target.string() << "\n" << target.string() << "\n";

    testkit::ServedProgram served(home, {.environment = {"TESSARY_DIALOG_SCRIPT=" + script.string()}});
    ASSERT_FALSE(served.error()) << *served.error();
    auto exported =
        served.call("shortlist_export_fmf", R"({"name":"Targets","uids":[11,12],"kind":"player"})");
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->status, 200) << exported->body;
    EXPECT_EQ(exported->body, json_text(target));
    auto imported = served.call("shortlist_import_fmf", "{}");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->status, 200) << imported->body;
    EXPECT_EQ(imported->body, R"({"name":"Targets","uids":[11,12],"kind":"player"})");
    const std::string folder_json = json_text(folder);
    // The log holds one JSON object per line for each dialog, in order. The open dialog has no
    // name to propose and logs null.
    EXPECT_EQ(read_text(dir.path() / "dialogs.txt.log"),
              R"({"dialog":"save","filter":"FM Shortlist","extensions":["fmf"],"folder":)" + folder_json +
                  R"(,"name":"Targets.fmf"})"
                  "\n"
                  R"({"dialog":"open","filter":"FM Shortlist","extensions":["fmf"],"folder":)" +
                  folder_json +
                  R"(,"name":null})"
                  "\n");
}

} // namespace shortlist_commands_test
} // namespace
