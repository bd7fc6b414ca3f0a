/*
 * Checks how a folder of club or competition logos is chosen and then queried. The command tests
 * build a folder on disk, hand its path to gfx_set_logo_dir and compare the answer with
 * folder_info, or with the refusal text. Lookups by id then go through logos(). What links the two
 * calls is the LogoDirs state, which keeps a separate entry for each kind, so a lookup finds only
 * what an earlier set call stored. The config.xml parser and the reading of the kind text are also
 * tested directly, without the command layer.
 */
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "commands/logo_folders.hpp"
#include "graphics_commands_test.hpp"
#include "graphics_tree.hpp"
#include "poisoned_lock.hpp"

namespace fs = std::filesystem;
namespace app = tessary::app;
namespace commands = tessary::commands;
namespace testkit = tessary::testkit;
using Json = nlohmann::ordered_json;
using Pairs = std::vector<std::pair<std::int64_t, std::string>>;
using commands::LogoKind;
using testkit::config_text;
using testkit::mapping_record;

namespace logo_folders_test {

class Logos : public testkit::GraphicsCommandTest {
protected:
    // The answer is parsed back to JSON so that it can be compared with folder_info as a value and
    // not as text.
    Json set_logo_dir(const fs::path& folder, std::string_view kind) {
        return Json::parse(call("gfx_set_logo_dir", Json{{"path", folder.string()}, {"kind", kind}}.dump()));
    }
    // For calls that must be refused: gives the error text, with nothing to parse.
    std::string set_logo_dir_error(const fs::path& folder, std::string_view kind) {
        return error("gfx_set_logo_dir", Json{{"path", folder.string()}, {"kind", kind}}.dump());
    }
};

} // namespace logo_folders_test

using logo_folders_test::Logos;

TEST(LogoConfig, MapsTheKindsFolderWordsOnly) {
    using Map = std::map<std::int64_t, std::string>;
    struct Case {
        const char* to;
        LogoKind kind;
        Map expected;
    };
    // The id must come right after the kind's own folder word and fill its whole path segment: 12a
    // maps nothing, while +12 gives 12 and -5 stays negative. Competitions answer to both comp and
    // competition. Case matters, so a capital in Graphics maps nothing, and the closing /logo is
    // optional.
    for (const auto& c : {
             Case{"graphics/pictures/club/12345/logo", LogoKind::Club, Map{{12345, "f.png"}}},
             Case{"graphics/pictures/club/12345/logo", LogoKind::Competition, Map{}},
             Case{"graphics/pictures/comp/77/logo", LogoKind::Competition, Map{{77, "f.png"}}},
             Case{"graphics/pictures/competition/77/logo", LogoKind::Competition, Map{{77, "f.png"}}},
             Case{"graphics/pictures/comp/77/logo", LogoKind::Club, Map{}},
             Case{"Graphics/pictures/club/1/logo", LogoKind::Club, Map{}},
             Case{"graphics/pictures/club/+12/logo", LogoKind::Club, Map{{12, "f.png"}}},
             Case{"graphics/pictures/club/-5", LogoKind::Club, Map{{-5, "f.png"}}},
             Case{"graphics/pictures/club/12a/logo", LogoKind::Club, Map{}},
             Case{"graphics/pictures/club/12", LogoKind::Club, Map{{12, "f.png"}}},
             Case{"graphics/pictures/club", LogoKind::Club, Map{}},
         }) {
        // Copied into a std::map so that the comparison does not depend on the order in which the
        // parser's result is walked. The picture name is the record's from value with .png added.
        auto found = commands::parse_logo_config(mapping_record("f", c.to), c.kind);
        EXPECT_EQ(Map(found.begin(), found.end()), c.expected) << c.to;
    }
    // A record broken over two lines is not read, although both its attributes are there.
    EXPECT_TRUE(
        commands::parse_logo_config("<record from=\"f\"\nto=\"graphics/pictures/club/1\"/>", LogoKind::Club)
            .empty());
    // The attributes may come in either order: here to stands before from.
    auto before =
        commands::parse_logo_config(R"(<record to="graphics/pictures/club/3" from="x"/>)", LogoKind::Club);
    EXPECT_EQ(before.at(3), "x.png");
}

TEST(LogoConfig, OnlyExactlyClubIsTheClubKind) {
    // The comparison is exact, with no trimming or case folding. Text other than club falls to the
    // competition kind instead of raising an error.
    for (const auto& [text, kind] :
         std::vector<std::pair<std::string, LogoKind>>{{"club", LogoKind::Club},
                                                       {"Club", LogoKind::Competition},
                                                       {"comp", LogoKind::Competition},
                                                       {"", LogoKind::Competition},
                                                       {"club ", LogoKind::Competition}})
        EXPECT_EQ(commands::logo_kind(text), kind) << text;
}

TEST_F(Logos, AMappingPackIsLookedUpAndANumberedFolderClearsItsKind) {
    fs::path pack = packs() / "clubs";
    // The backslash in the from value is a folder separator: sub\5 must come out as the picture
    // 5.png inside sub.
    testkit::write_file(pack / "config.xml",
                        config_text({mapping_record("sub\\5", "graphics/pictures/club/5/logo")}));
    testkit::touch(pack / "sub" / "5.png");
    EXPECT_EQ(set_logo_dir(pack, "club"), folder_info(pack, 0, false, false)) << "pictures all in subfolders";
    // One answer per mapped id, in the order asked: 6 has no mapping and is left out, and the
    // repeated 5 is answered twice.
    EXPECT_EQ(logos("club", {5, 6, 5}),
              (Pairs{{5, (pack / "sub" / "5.png").string()}, {5, (pack / "sub" / "5.png").string()}}));
    EXPECT_EQ(logos("Club", {5}), Pairs{}) << "Club is the competition kind, which holds nothing";

    fs::path comps = packs() / "comps";
    testkit::write_file(comps / "config.xml",
                        config_text({mapping_record("c", "graphics/pictures/comp/9/logo")}));
    set_logo_dir(comps, "competition");
    // c.png was never created, so a mapped path is answered without a check that the picture
    // exists.
    EXPECT_EQ(logos("comp", {9}), (Pairs{{9, (comps / "c.png").string()}}));

    // A numbered folder of the club kind: its entry is cleared, the competition entry stays.
    fs::path numbered = packs() / "numbered";
    // A config.xml without a usable record does not decide the matter: the folder is still
    // accepted for its numbered picture, 3.png, and counted as 1.
    testkit::write_file(numbered / "config.xml", "<nothing usable/>");
    testkit::touch(numbered / "3.png");
    EXPECT_EQ(set_logo_dir(numbered, "club"), folder_info(numbered, 1, false, true));
    EXPECT_EQ(logos("club", {5}), Pairs{});
    EXPECT_EQ(logos("comp", {9}), (Pairs{{9, (comps / "c.png").string()}}));
}

TEST_F(Logos, FoldersWithoutLogosAnswerTheOneText) {
    fs::path late = packs() / "late";
    for (int i = 0; i < 80; ++i)
        testkit::touch(late / ("other" + std::to_string(i) + ".txt"));
    // Named pictures and other files only (the probe's order of 80 entries is tested on a listing of its
    // own).
    testkit::touch(late / "face.png");
    struct Case {
        const char* label;
        fs::path folder;
    };
    // A missing folder, a path to a file and a folder with nothing usable are not told apart in
    // the answer.
    for (const auto& c : {Case{"no such folder", packs() / "missing"}, Case{"a file", late / "face.png"},
                          Case{"neither mappings nor numbered pictures", late}})
        EXPECT_EQ(set_logo_dir_error(c.folder, "club"), commands::NO_LOGOS_TEXT) << c.label;
}

TEST_F(Logos, ALargeFolderIsCountedToTheCap) {
    fs::path folder = packs() / "big";
    testkit::numbered_pngs(folder, 1, 25000);
    EXPECT_EQ(set_logo_dir(folder, "competition"), folder_info(folder, 20000, true, true));
    // The cap flag is already set at exactly 20000 pictures, so it means that the count reached
    // the cap, not that pictures were left out.
    fs::path exact = packs() / "exact";
    testkit::numbered_pngs(exact, 1, 20000);
    EXPECT_EQ(set_logo_dir(exact, "club"), folder_info(exact, 20000, true, true));
}

TEST_F(Logos, APoisonedStateStoresNothingAndLooksUpNothing) {
    fs::path pack = packs() / "clubs";
    testkit::write_file(pack / "config.xml", config_text({mapping_record("a", "graphics/pictures/club/1")}));
    // Poisoned before the set call: the command still answers with the folder's details, but the
    // lookup afterwards finds nothing.
    testkit::poison_lock(harness.states().get<app::LogoDirs>());
    EXPECT_EQ(set_logo_dir(pack, "club"), folder_info(pack, 0, false, false));
    EXPECT_EQ(logos("club", {1}), Pairs{});
}

TEST_F(Logos, IdsMustBeIntegers) {
    // 1.5 has a fraction, and 9223372036854775808 is one more than the largest signed 64-bit
    // integer. Both must be refused, not rounded or wrapped to another id.
    EXPECT_NE(error("gfx_logo_files", R"({"kind":"club","ids":[1.5]})").find("invalid"), std::string::npos);
    EXPECT_NE(error("gfx_logo_files", R"({"kind":"club","ids":[9223372036854775808]})").find("invalid"),
              std::string::npos);
}
