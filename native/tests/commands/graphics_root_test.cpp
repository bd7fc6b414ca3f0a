/*
 * Checks how a graphics root is searched for faces, club logos and competition logos. Fixed places
 * under the root are tried first, and a limited walk over config files fills in what they lack,
 * choosing packs by their mapping lines, folder name and file size. The fixture calls
 * detect_graphics directly to test the choice, while the last tests go through the commands for
 * their answers and error texts. Each test builds its own tree, and small helpers write a config
 * for a single kind.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "commands/graphics_root.hpp"
#include "graphics_commands_test.hpp"
#include "graphics_tree.hpp"
#include "home_at.hpp"
#include "scoped_env.hpp"

namespace fs = std::filesystem;
namespace commands = tessary::commands;
namespace testkit = tessary::testkit;
using Json = nlohmann::ordered_json;
using testkit::config_text;
using testkit::mapping_record;

namespace graphics_root_test {

// Pads the config with trailing spaces up to the given size. The mapping stays the same, so tests
// can vary the size that packs are compared by without changing the count; a size below the text's
// own length changes nothing.
std::string club_pack(std::size_t bytes = 0) {
    std::string text = config_text({mapping_record("c", "graphics/pictures/club/1/logo")});
    if (text.size() < bytes) text += std::string(bytes - text.size(), ' ');
    return text;
}
std::string comp_pack() {
    return config_text({mapping_record("k", "graphics/pictures/comp/2/logo")});
}
// A mapping alone does not make a faces folder, so tests that expect this one to be found put
// f.png beside it.
std::string faces_pack() {
    return config_text({mapping_record("f", "graphics/pictures/person/3/portrait")});
}

class GraphicsRoot : public testkit::GraphicsCommandTest {
protected:
    // Encodes the result as JSON, so it can be read by the same keys as a command's parsed answer.
    Json detect(const fs::path& root) {
        return Json(tessary::json::encode(commands::detect_graphics(harness.app(), root)));
    }
    // The folder each kind was found in, "" for none.
    std::vector<std::string> found_in(const Json& detection) {
        std::vector<std::string> folders;
        // This order fixes the positions the tests index by: 0 for faces, 1 for club logos, 2 for
        // competition logos.
        for (const char* kind : {"faces", "club_logos", "comp_logos"})
            folders.push_back(detection[kind].is_null() ? "" : detection[kind]["path"].get<std::string>());
        return folders;
    }
};

} // namespace graphics_root_test

using graphics_root_test::club_pack;
using graphics_root_test::comp_pack;
using graphics_root_test::faces_pack;
using graphics_root_test::GraphicsRoot;

TEST(MappingLines, AreCountedByTheirTargetsThirdPart) {
    struct Case {
        const char* text;
        commands::MappingCounts counts;
    };
    // The counts stand for club, competition and person lines, in that order. "club" needs a slash
    // after it, "comp" is only a prefix and so takes "competition" too, and a person line needs
    // exactly "portrait" after the id. A target without its closing quote is not counted. A line
    // counts once, so the two comp records on the last case's second line add 1.
    for (const auto& c : {
             Case{R"(<x to="graphics/pictures/club/1/logo"/>)", {1, 0, 0}},
             Case{R"(<x to="graphics/pictures/club/"/>)", {1, 0, 0}},
             Case{R"(<x to="graphics/pictures/club"/>)", {0, 0, 0}},
             Case{R"(<x to="graphics/pictures/comp/1"/>)", {0, 1, 0}},
             Case{R"(<x to="graphics/pictures/competition/1"/>)", {0, 1, 0}},
             Case{R"(<x to="graphics/pictures/person/123/portrait"/>)", {0, 0, 1}},
             Case{R"(<x to="graphics/pictures/person/123/portraits"/>)", {0, 0, 0}},
             Case{R"(<x to="graphics/pictures/person/123"/>)", {0, 0, 0}},
             Case{R"(<x to="Graphics/pictures/club/1"/>)", {0, 0, 0}},
             Case{R"(<x to="graphics/pictures/club/1)", {0, 0, 0}},
             Case{"<x to=\"graphics/pictures/club/1\"/>\r\n<x to=\"graphics/pictures/comp/1\"/><x "
                  "to=\"graphics/pictures/comp/2\"/>",
                  {1, 1, 0}},
         })
        EXPECT_EQ(commands::count_mapping_lines(c.text), c.counts) << c.text;
}

TEST(ConfigWalk, ListsEightLevelsAndEntersNoLinkedFolder) {
    testkit::TempDir root;
    // The config in d8 is the deepest that may be found; the one in d9 below it must be missing
    // from the result.
    fs::path eight = root.path(), nine;
    for (int level = 1; level <= 8; ++level)
        eight /= "d" + std::to_string(level);
    nine = eight / "d9";
    testkit::touch(eight / "config.xml");
    testkit::touch(nine / "config.xml");
    // Found as well, because the file name is matched in any case.
    testkit::touch(root.path() / "Config.XML");
    testkit::touch(root.path() / "outside" / "config.xml");
    fs::create_directories(root.path() / "in");
    fs::create_directory_symlink(root.path() / "outside", root.path() / "in" / "link");
    // "in" holds nothing but the link, so anything found here could only have come through it.
    auto found = commands::walk_config_files(root.path() / "in");
    EXPECT_TRUE(found.empty()) << "a linked folder is not entered";
    found = commands::walk_config_files(root.path());
    // Directory listings have no fixed order, so both sides are sorted before they are compared.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> expected{root.path() / "Config.XML", eight / "config.xml",
                                   root.path() / "outside" / "config.xml"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(ConfigWalk, StopsAtItsFileCap) {
    testkit::TempDir root;
    // The "<=" makes one folder more than the cap, so the walk has something to leave out.
    for (std::size_t i = 0; i <= commands::ROOT_WALK_FILES; ++i)
        testkit::touch(root.path() / std::to_string(i) / "config.xml");
    EXPECT_EQ(commands::walk_config_files(root.path()).size(), commands::ROOT_WALK_FILES);
    EXPECT_EQ(commands::walk_config_files(root.path(), 10).size(), 10u);
}

TEST_F(GraphicsRoot, TheDirectPlacesAnswerWithoutAWalk) {
    fs::path root = packs();
    testkit::numbered_pngs(root / "faces", 1, 2);
    testkit::write_file(root / "logos" / "clubs" / "normal" / "config.xml", club_pack());
    testkit::write_file(root / "logos" / "comps" / "normal" / "config.xml", comp_pack());
    // A better pack deeper down is never looked at.
    testkit::write_file(root / "deep" / "a" / "config.xml", club_pack(5000));
    EXPECT_EQ(
        found_in(detect(root)),
        (std::vector<std::string>{(root / "faces").string(), (root / "logos" / "clubs" / "normal").string(),
                                  (root / "logos" / "comps" / "normal").string()}));
}

TEST_F(GraphicsRoot, ClubPacksAreFoundOneLevelDownOrByTheWalk) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::size_t>> packs; // folder under the root -> config.xml size
        std::string chosen;
    };
    // The first case needs no walk, as the pack is directly below logos/clubs. In the last one
    // z/Normal wins with 300 bytes against 900, so the folder's name is weighed before size.
    for (const auto& c : {
             Case{"the subfolder step", {{"logos/clubs/Some Pack", 0}}, "logos/clubs/Some Pack"},
             Case{"two levels down: the walk", {{"logos/clubs/A/B", 0}}, "logos/clubs/A/B"},
             Case{"the larger file wins", {{"x/small", 300}, {"y/large", 900}}, "y/large"},
             Case{"a folder named Normal wins over size",
                  {{"x/small", 300}, {"y/large", 900}, {"z/Normal", 300}},
                  "z/Normal"},
         }) {
        testkit::TempDir root;
        for (const auto& [folder, size] : c.packs)
            testkit::write_file(root.path() / folder / "config.xml", club_pack(size));
        EXPECT_EQ(found_in(detect(root.path()))[1], (root.path() / c.chosen).string()) << c.label;
    }
}

TEST_F(GraphicsRoot, OnlyTheHeadOfALargeConfigIsCountedButAllOfItScores) {
    fs::path root = packs();
    // Club lines after the first 64 KiB do not count; the file's size still does.
    std::string late = std::string(70000, ' ') + "\n" + club_pack();
    testkit::write_file(root / "late" / "config.xml", late);
    testkit::write_file(root / "early" / "config.xml", club_pack());
    // "late" is by far the larger file, but with no club line counted it is not a candidate at
    // all.
    EXPECT_EQ(found_in(detect(root))[1], (root / "early").string());
    testkit::TempDir big;
    // Here the club line comes first and is counted, so the padding behind it can win by size over
    // the 900 bytes of "small".
    testkit::write_file(big.path() / "big" / "config.xml", club_pack() + std::string(5'000'000, ' '));
    testkit::write_file(big.path() / "small" / "config.xml", club_pack(900));
    EXPECT_EQ(found_in(detect(big.path()))[1], (big.path() / "big").string());
}

TEST_F(GraphicsRoot, OnePackCanServeTwoKinds) {
    fs::path root = packs();
    testkit::write_file(root / "all" / "config.xml",
                        config_text({mapping_record("c", "graphics/pictures/club/1/logo"),
                                     mapping_record("f", "graphics/pictures/person/3/portrait")}));
    // Without a picture directly in it the folder would serve club logos only.
    testkit::touch(root / "all" / "f.png");
    auto found = found_in(detect(root));
    EXPECT_EQ(found[0], (root / "all").string());
    EXPECT_EQ(found[1], (root / "all").string());
    EXPECT_EQ(found[2], "");
}

TEST_F(GraphicsRoot, RegensAloneGiveTheFacesRecord) {
    fs::path root = packs();
    testkit::write_file(root / "regens" / "config.xml",
                        config_text({mapping_record("a/7", "graphics/pictures/person/r-7/portrait")}));
    auto detection = detect(root);
    // No faces folder was made. The regen pack alone brings about a record that names it, with a
    // count of 0.
    EXPECT_EQ(detection["faces"], folder_info(root / "faces", 0, false, false));
    // Detection does more than answer: it leaves the merged regen mappings in the app's state,
    // where this lookup finds them.
    EXPECT_EQ(faces({7}), (std::vector<std::pair<std::int64_t, std::string>>{
                              {7, (root / "regens" / "a" / "7.png").string()}}));
}

TEST_F(GraphicsRoot, SettingTheRootAnswersItsTwoTexts) {
    testkit::touch(packs() / "file");
    // A path to a plain file gets the text for a folder that does not exist.
    EXPECT_EQ(error_with_path("gfx_set_graphics_root", packs() / "file"), commands::NO_GRAPHICS_FOLDER_TEXT);
    EXPECT_EQ(commands::NO_GRAPHICS_FOLDER_TEXT,
              "That folder doesn't exist \xe2\x80\x94 pick your FM graphics folder.");
    fs::create_directories(packs() / "empty");
    // This folder exists, so the answer is the other text: there was nothing usable in it.
    EXPECT_EQ(error_with_path("gfx_set_graphics_root", packs() / "empty"), commands::NO_GRAPHICS_FOUND_TEXT);
    // Logos without faces are a success.
    testkit::write_file(packs() / "g" / "logos" / "comps" / "config.xml", comp_pack());
    // The competition pack sits directly in logos/comps, which is accepted without a "normal"
    // folder below it.
    auto answer = with_path("gfx_set_graphics_root", packs() / "g");
    EXPECT_TRUE(answer["faces"].is_null());
    EXPECT_EQ(answer["comp_logos"]["path"], (packs() / "g" / "logos" / "comps").string());
}

TEST_F(GraphicsRoot, TheStandardFolderIsLookedForInTheDocumentsFolders) {
    // Both guards keep the search inside the test's tree and have to outlive the calls that
    // follow.
    testkit::HomeAt home(packs());
    testkit::ScopedEnv config_home("XDG_CONFIG_HOME", (packs() / "config").string());
    // Finding nothing is not an error here: the record keeps its three keys, each with null. The
    // comparison is of raw text, so it also fixes their order.
    EXPECT_EQ(call("gfx_detect_graphics"), R"({"faces":null,"club_logos":null,"comp_logos":null})");
    fs::path edition = packs() / "Documents" / "Sports Interactive" / "Football Manager 26";
    fs::create_directories(edition);
    EXPECT_EQ(call("gfx_detect_graphics"), R"({"faces":null,"club_logos":null,"comp_logos":null})")
        << "no graphics folder";
    testkit::write_file(edition / "graphics" / "faces" / "config.xml", faces_pack());
    testkit::touch(edition / "graphics" / "faces" / "f.png");
    EXPECT_EQ(Json::parse(call("gfx_detect_graphics"))["faces"]["path"],
              (edition / "graphics" / "faces").string());
    // The local application-data folder is not looked in.
    testkit::TempDir other;
    // From here on the edition built above is out of reach, so it cannot supply the answer below.
    testkit::HomeAt other_home(other.path());
    fs::path local = other.path() / "data" / "Sports Interactive" / "Football Manager 26" / "graphics";
    testkit::write_file(local / "faces" / "config.xml", faces_pack());
    // With a mapping and its picture this would pass as a faces folder, so the null answer shows
    // that the place is not searched, not that the folder was refused.
    testkit::touch(local / "faces" / "f.png");
    EXPECT_EQ(call("gfx_detect_graphics"), R"({"faces":null,"club_logos":null,"comp_logos":null})");
}
