/*
 * Checks the command that loads face mappings from one chosen config.xml. Each test writes such a
 * file, sends its path to gfx_set_master_config and reads the answer, which is the number of uids
 * mapped. The effect is then seen in three places: the MasterFaceMap state, the pictures that
 * faces() finds and the folders opened to the page. A refused file must leave the earlier mappings
 * as they were, while a blank path clears them.
 */
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "commands/master_face_config.hpp"
#include "graphics_commands_test.hpp"
#include "graphics_tree.hpp"
#include "poisoned_lock.hpp"

namespace fs = std::filesystem;
namespace app = tessary::app;
namespace commands = tessary::commands;
namespace testkit = tessary::testkit;
using Json = nlohmann::ordered_json;
using Pairs = std::vector<std::pair<std::int64_t, std::string>>;
using testkit::config_text;
using testkit::mapping_record;

namespace master_face_config_test {

class MasterConfig : public testkit::GraphicsCommandTest {
protected:
    std::string set(const std::string& path) {
        return call("gfx_set_master_config", Json{{"path", path}}.dump());
    }
    std::string refused(const std::string& path) {
        return error("gfx_set_master_config", Json{{"path", path}}.dump());
    }
    // Reads the size from the state itself, so a test can see what a refused call left behind.
    std::size_t mapped() { return (*harness.states().get<app::MasterFaceMap>().lock())->size(); }
};

// Runs in the folder for its lifetime.
class WorkingFolder {
public:
    // The old folder is saved in the initialiser, before the body changes it. The working folder
    // belongs to the whole process, so it has to be put back for the tests that follow.
    explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before_); }

private:
    fs::path before_;
};

} // namespace master_face_config_test

using master_face_config_test::MasterConfig;

TEST_F(MasterConfig, ReadsTheFileTrimmedAndCountsDistinctUids) {
    fs::path file = packs() / "master" / "config.xml";
    // Uid 1 is mapped twice. The later record wins, so its picture is c.png, and three records
    // count as 2.
    testkit::write_file(file, config_text({mapping_record("a", "graphics/pictures/person/1/portrait"),
                                           mapping_record("b", "graphics/pictures/person/2/portrait"),
                                           mapping_record("c", "graphics/pictures/person/1/portrait")}));
    // Blanks, tabs and line ends around the path are dropped before the file is opened.
    EXPECT_EQ(set("  " + file.string() + "\t\n"), "2");
    EXPECT_EQ(faces({1, 2}), (Pairs{{1, (packs() / "master" / "c.png").string()},
                                    {2, (packs() / "master" / "b.png").string()}}));
    EXPECT_TRUE(granted(packs() / "master" / "deep" / "x.png")) << "the folder's whole tree";
    // Spaces only clear the mappings.
    EXPECT_EQ(set("   "), "0");
    EXPECT_EQ(mapped(), 0u);
}

TEST_F(MasterConfig, FailuresKeepThePreviousMappings) {
    fs::path good = packs() / "good" / "config.xml";
    testkit::write_file(good, config_text({mapping_record("a", "graphics/pictures/person/1")}));
    set(good.string());
    struct Case {
        const char* label;
        std::string content; // empty: no file
        std::string error;
    };
    for (const auto& c : {
             // The byte 0xFF never occurs in valid UTF-8, so the second case fails on decoding and
             // not on opening.
             Case{"no file", "", "Can't read that config.xml: No such file or directory (os error 2)"},
             Case{"not UTF-8", "\xff", "Can't read that config.xml: stream did not contain valid UTF-8"},
             Case{"club lines only", config_text({mapping_record("c", "graphics/pictures/club/1/logo")}),
                  std::string(commands::NO_MASTER_MAPPINGS_TEXT)},
         }) {
        // A new folder for each case, so no earlier grant can cover the path checked at the end.
        testkit::TempDir dir;
        fs::path file = dir.path() / "pack" / "config.xml";
        if (!c.content.empty()) testkit::write_file(file, c.content);
        EXPECT_EQ(refused(file.string()), c.error) << c.label;
        // The one mapping left is the one loaded from the good file before the loop.
        EXPECT_EQ(mapped(), 1u) << c.label;
        // Nothing of a file that gave no mappings is opened to the page.
        EXPECT_FALSE(granted(dir.path() / "pack" / "x.png")) << c.label;
    }
    // Poisoned only after the loop, whose mapped() checks need the same lock. Loading a good file
    // is now refused, yet clearing with an empty path still answers 0.
    testkit::poison_lock(harness.states().get<app::MasterFaceMap>());
    EXPECT_EQ(refused(good.string()), "faces state unavailable");
    EXPECT_EQ(set(""), "0");
}

TEST_F(MasterConfig, AFailedGrantIsLoggedAndTheMappingsStillApply) {
    testkit::LogCapture capture;
    testkit::write_file(packs() / "config.xml",
                        config_text({mapping_record("a", "graphics/pictures/person/1")}));
    {
        // The block ends the stay in packs() before the log is checked. A bare config.xml has an
        // empty parent folder, which is why the warning names "" and the mapped picture is just
        // a.png.
        master_face_config_test::WorkingFolder here(packs());
        EXPECT_EQ(set("config.xml"), "1") << "a relative path: its folder cannot be granted";
    }
    auto lines = capture.lines_containing("asset-scope allow failed");
    // Stops the test here if the line is missing, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[WARN][app_lib::commands] master config: asset-scope allow failed for \"\": "
                            "asset scope: not an absolute path: "),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(faces({1}), (Pairs{{1, "a.png"}}));
}
