/*
 * Runs the served program on a temporary home folder and imports a tactic through its command
 * calls, with a script file answering the open dialog. The save, the tactic file and the script
 * are written first, and the program learns the script's path from its environment at start. The
 * save is opened before the import, which stores into it; the dialog log is read last, after both
 * dialogs have been asked.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../db/save_fixture.hpp"
#include "app_harness.hpp"
#include "served_program.hpp"
#include "tactic_builder.hpp"

namespace tessary::tactic::import_served_tests {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The browser mode with a dialog script: the open dialog answers with a tactic file, which goes into the
// open save and is listed from it.
TEST(TacticImportServed, ImportsThroughTheScriptedDialogIntoTheOpenSave) {
    testkit::TempDir home;
    // The stem "5000" is what db_open_saved asks for below.
    db::testing::store_save(home.path() / "data" / "es.quorvel.rizedarer", "5000", {.save_id = "5000"});
    auto file = home.path() / "files" / "Counter Press.fmf";
    std::filesystem::create_directories(file.parent_path());
    auto bytes = testkit::tactic_file(
        testkit::tactic_payload(testkit::TacticEdition::Fm26, testkit::four_four_two_records()));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto script = home.path() / "dialogs.txt";
    // One line for each dialog: the first answers with the path, the empty second one cancels the
    // next import.
    std::ofstream(script) << file.string() << "\n\n";

    testkit::ServedProgram served(home.path(), {.environment = {"TESSARY_DIALOG_SCRIPT=" + script.string()}});
    ASSERT_FALSE(served.error()) << *served.error();
    auto opened = served.call("db_open_saved", R"({"fileStem":"5000"})");
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->status, 200) << opened->body;

    auto imported = served.call("tactic_import_fmf", "{}");
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->status, 200) << imported->body;
    auto tactic = nlohmann::json::parse(imported->body);
    EXPECT_EQ(tactic["name"], "Counter Press");
    EXPECT_EQ(tactic["slots"].size(), 11u);

    auto cancelled = served.call("tactic_import_fmf", "{}");
    ASSERT_TRUE(cancelled);
    EXPECT_NE(cancelled->status, 200);
    EXPECT_NE(cancelled->body.find("cancelled"), std::string::npos) << cancelled->body;

    auto listed = served.call("db_list_imported_tactics", "{}");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->status, 200) << listed->body;
    // Exactly one tactic is listed, so the cancelled import added no row.
    EXPECT_EQ(nlohmann::json::parse(listed->body), nlohmann::json::array({tactic}));
    // The cancelled dialog is logged like the answered one, so the same line appears twice.
    EXPECT_EQ(read_text(home.path() / "dialogs.txt.log"),
              R"({"dialog":"open","filter":"FM tactic","extensions":["fmf"],"folder":null,"name":null})"
              "\n"
              R"({"dialog":"open","filter":"FM tactic","extensions":["fmf"],"folder":null,"name":null})"
              "\n");
}

} // namespace
} // namespace tessary::tactic::import_served_tests
