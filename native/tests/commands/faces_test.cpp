/*
 * Drives the faces commands against picture folders, config.xml mappings and regen packs built in
 * temporary directories. Setting a folder answers a record with its path, picture count and two
 * flags, and a folder with mappings also leaves a scan in the app's FacesDir state. Lookups read
 * MasterFaceMap first and that scan second, so a test sets its folder or runs a regen scan before
 * it asks for ids. scan_regens merges regen packs into the same scan and creates one if there is
 * none. The plain TEST cases check line parsing and the stem index without app state.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "commands/faces.hpp"
#include "graphics_commands_test.hpp"
#include "graphics_tree.hpp"
#include "home_at.hpp"
#include "poisoned_lock.hpp"
#include "scoped_env.hpp"

namespace fs = std::filesystem;
namespace app = tessary::app;
namespace commands = tessary::commands;
namespace testkit = tessary::testkit;
using Json = nlohmann::ordered_json;
using Pairs = std::vector<std::pair<std::int64_t, std::string>>;
using testkit::config_text;
using testkit::mapping_record;

namespace faces_test {

std::string portrait(std::int64_t uid) {
    return "graphics/pictures/person/" + std::to_string(uid) + "/portrait";
}

// The "r-" before the id is all that sets a regen target apart from a plain one. The regen packs
// in these tests depend on it, since their configs are recognised by "person/r-".
std::string regen(std::int64_t uid) {
    return "graphics/pictures/person/r-" + std::to_string(uid) + "/portrait";
}

class Faces : public testkit::GraphicsCommandTest {
protected:
    // The guard is a temporary that lives to the end of the return expression, so the lock is held
    // for the read and free again before the next command needs it.
    bool faces_dir_empty() { return !(*harness.states().get<app::FacesDir>().lock())->has_value(); }
};

} // namespace faces_test

using faces_test::Faces;
using faces_test::portrait;
using faces_test::regen;

TEST_F(Faces, AMappedFolderAnswersItsCountAndItsLookups) {
    fs::path folder = packs() / "faces";
    testkit::numbered_pngs(folder, 1, 10);
    testkit::write_file(folder / "config.xml", config_text({mapping_record("1", portrait(101)),
                                                            mapping_record("sub\\2", portrait(102)),
                                                            mapping_record("3", portrait(103))}));
    // The count is that of the ten pictures in the folder, not of the three mappings. The last
    // flag is true only for a folder answered without mappings.
    EXPECT_EQ(with_path("gfx_set_faces_dir", folder), folder_info(folder, 10, false, false));
    // Pairs come in the order asked: the unknown 999 is left out and the repeated 101 is answered
    // twice. The backslash in "sub\2" becomes a folder separator, and no sub/2.png was written, so
    // the path comes from the mapping without a check that the file exists.
    EXPECT_EQ(faces({101, 102, 999, 101}), (Pairs{{101, (folder / "1.png").string()},
                                                  {102, (folder / "sub" / "2.png").string()},
                                                  {101, (folder / "1.png").string()}}));
    EXPECT_EQ(faces({}), Pairs{});
    // The page may load the folder's own files, not those of its subfolders.
    EXPECT_TRUE(granted(folder / "1.png"));
    EXPECT_FALSE(granted(folder / "sub" / "2.png"));
}

TEST_F(Faces, AFlatFolderIsCappedAndLeavesNoScan) {
    fs::path folder = packs() / "flat";
    testkit::numbered_pngs(folder, 1, 2500);
    // 2500 pictures run into the cap, so the answer says 2000 and sets the capped flag.
    EXPECT_EQ(with_path("gfx_set_faces_dir", folder), folder_info(folder, 2000, true, true));
    EXPECT_TRUE(faces_dir_empty());
    // 1.png and 2.png do exist, but ids are found through a scan's mappings and not by file name.
    EXPECT_EQ(faces({1, 2}), Pairs{});
}

TEST_F(Faces, FoldersThatAreNotFacesFoldersAnswerTheOneText) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files; // name -> content
    };
    // A valid mapping, reused to show that mappings alone do not qualify a folder: without
    // pictures directly inside it, it is refused.
    std::string mapped = config_text({mapping_record("1", portrait(1))});
    for (const auto& c : {
             Case{"pictures only in subfolders, mappings all the same",
                  {{"config.xml", mapped}, {"sub/1.png", ""}}},
             Case{"named pictures without mappings", {{"face.png", ""}, {"other.png", ""}}},
             Case{"a config.xml that is not UTF-8, named pictures",
                  {{"config.xml", mapped + "\xff"}, {"a.png", ""}}},
             Case{"no pictures at all", {{"notes.txt", "x"}}},
         }) {
        // A fresh folder for each case, so that files of an earlier case cannot make a later one
        // qualify.
        testkit::TempDir case_dir;
        for (const auto& [name, content] : c.files)
            testkit::write_file(case_dir.path() / name, content);
        EXPECT_EQ(error_with_path("gfx_set_faces_dir", case_dir.path()), commands::NO_FACES_TEXT) << c.label;
    }
    // A missing folder gets the same text as an unsuitable one, so callers cannot tell the two
    // apart by it.
    EXPECT_EQ(error_with_path("gfx_set_faces_dir", packs() / "missing"), commands::NO_FACES_TEXT);
}

TEST_F(Faces, AConfigThatIsNotUtf8CountsAsAbsent) {
    fs::path folder = packs() / "faces";
    testkit::numbered_pngs(folder, 5, 1);
    // The byte 0xff never occurs in UTF-8. It discards the whole config, including the valid
    // mapping line before it, and the folder then qualifies only through the numbered 5.png.
    testkit::write_file(folder / "config.xml", config_text({mapping_record("x", portrait(5))}) + "\xff");
    EXPECT_EQ(with_path("gfx_set_faces_dir", folder), folder_info(folder, 1, false, true));
    EXPECT_TRUE(faces_dir_empty());
}

TEST_F(Faces, TheLookupTakesTheMasterFirstThenTheFolderWhereARegenPackReplacesItsOwn) {
    fs::path base = packs();
    fs::path folder = base / "faces";
    testkit::numbered_pngs(folder, 1, 3);
    testkit::write_file(folder / "config.xml",
                        config_text({mapping_record("1", portrait(1)), mapping_record("2", portrait(2)),
                                     mapping_record("3", portrait(3))}));
    // The pack lies beside the faces folder, not in it. Setting the faces folder also merges such
    // packs into the stored scan, which moves id 2 from faces/2.png to regens/Africa/2.png.
    testkit::write_file(base / "regens" / "config.xml", config_text({mapping_record("Africa/2", regen(2))}));
    testkit::write_file(base / "master" / "config.xml", config_text({mapping_record("m1", portrait(1))}));
    with_path("gfx_set_faces_dir", folder);
    EXPECT_EQ(call("gfx_set_master_config", Json{{"path", (base / "master" / "config.xml").string()}}.dump()),
              "1");
    // Id 1 is in both the master config and the folder, and the master wins; id 2 is taken from
    // the regen pack; id 3 is known to the folder alone.
    EXPECT_EQ(faces({1, 2, 3}), (Pairs{{1, (base / "master" / "m1.png").string()},
                                       {2, (base / "regens" / "Africa" / "2.png").string()},
                                       {3, (folder / "3.png").string()}}));
}

TEST_F(Faces, APoisonedStateAnswersAsThePartsSay) {
    fs::path folder = packs() / "faces";
    testkit::numbered_pngs(folder, 1, 1);
    testkit::write_file(folder / "config.xml", config_text({mapping_record("1", portrait(1))}));
    with_path("gfx_set_faces_dir", folder);
    // The order of the two poisonings matters: with only the master map poisoned the lookup falls
    // through to the folder's scan, and once that is poisoned as well there is nothing left to
    // answer from.
    testkit::poison_lock(harness.states().get<app::MasterFaceMap>());
    EXPECT_EQ(faces({1}), (Pairs{{1, (folder / "1.png").string()}})) << "master mappings are passed over";
    testkit::poison_lock(harness.states().get<app::FacesDir>());
    EXPECT_EQ(faces({1}), Pairs{});
    // A scan still answers; it stores nothing.
    EXPECT_EQ(with_path("gfx_set_faces_dir", folder), folder_info(folder, 1, false, false));
}

TEST_F(Faces, DetectionLooksInTheEditionsGraphicsFolder) {
    // Home and the XDG configuration folder both point into the test's own tree, so folders of the
    // machine running the tests cannot be detected. Both guards have to stay alive for every call
    // below.
    testkit::HomeAt home(packs());
    testkit::ScopedEnv config_home("XDG_CONFIG_HOME", (packs() / "config").string());
    fs::path graphics = packs() / "Documents" / "Sports Interactive" / "Football Manager 26" / "graphics";
    // Nothing qualifies yet: JSON null.
    fs::create_directories(graphics);
    EXPECT_EQ(call("gfx_detect_faces"), "null");
    // A subfolder in listing order when neither graphics\faces nor graphics holds pictures.
    testkit::numbered_pngs(graphics / "pack", 1, 1);
    EXPECT_EQ(Json::parse(call("gfx_detect_faces")), folder_info(graphics / "pack", 1, false, true));
    // graphics itself before its subfolders, graphics\faces before both.
    testkit::numbered_pngs(graphics, 1, 2);
    // Pictures from earlier steps stay in place, so each answer shows the newly filled folder
    // outranking the previous ones. The counts 1, 2 and 3 also tell which folder was counted.
    EXPECT_EQ(Json::parse(call("gfx_detect_faces")), folder_info(graphics, 2, false, true));
    testkit::numbered_pngs(graphics / "faces", 1, 3);
    EXPECT_EQ(Json::parse(call("gfx_detect_faces")), folder_info(graphics / "faces", 3, false, true));
}

TEST_F(Faces, DetectionTakesAnEditionFolderOfAProtonPrefix) {
    testkit::HomeAt home(packs());
    testkit::ScopedEnv config_home("XDG_CONFIG_HOME", (packs() / "config").string());
    fs::path steam = packs() / ".steam" / "steam";
    fs::create_directories(steam / "steamapps");
    fs::path user =
        steam / "steamapps" / "compatdata" / "3551340" / "pfx" / "drive_c" / "users" / "steamuser";
    // The edition folder is spelled with the full year here and with "26" in the test above;
    // detection accepts both.
    fs::path graphics = user / "Documents" / "Sports Interactive" / "Football Manager 2026" / "graphics";
    testkit::numbered_pngs(graphics / "faces", 1, 1);
    // The home's own Documents folder exists but holds no edition, so the answer has to come from
    // the prefix.
    fs::create_directories(packs() / "Documents");
    EXPECT_EQ(Json::parse(call("gfx_detect_faces")), folder_info(graphics / "faces", 1, false, true));
}

TEST(RegenLines, TakeRegenAndPlainPortraitsOnly) {
    using Entry = commands::RegenEntry;
    struct Case {
        const char* line;
        std::optional<Entry> entry;
    };
    // The id follows "person/", with or without "r-", and a "portrait" part must come after it:
    // "77/portrait/x" passes, while "iconface" or a bare "r-77" does not. The number may carry a
    // sign, so "r-+8" gives 8, but it may not be missing. An empty from still makes an entry, and
    // "Person" fails because case counts.
    for (const auto& c : {
             Case{R"(<record from="Africa/77" to="graphics/pictures/person/r-77/portrait"/>)",
                  Entry{77, "Africa/77"}},
             Case{R"(<record from="77" to="graphics/pictures/person/77/portrait/x"/>)", Entry{77, "77"}},
             Case{R"(<record from="77" to="graphics/pictures/person/r-77/iconface"/>)", std::nullopt},
             Case{R"(<record from="77" to="graphics/pictures/person/r-77"/>)", std::nullopt},
             Case{R"(<record from="77" to="graphics/pictures/person/r-/portrait"/>)", std::nullopt},
             Case{R"(<record from="77" to="graphics/pictures/person/r-+8/portrait"/>)", Entry{8, "77"}},
             Case{R"(<record from="" to="graphics/pictures/person/r-9/portrait"/>)", Entry{9, ""}},
             Case{R"(<record from="77" to="graphics/pictures/Person/r-77/portrait"/>)", std::nullopt},
         })
        EXPECT_EQ(commands::parse_regen_line(c.line), c.entry) << c.line;
}

TEST_F(Faces, RegenPacksMergeInOrderWithTheirInfoLines) {
    // Has to exist before the scan runs, since the info lines are written during it.
    testkit::LogCapture capture;
    fs::path base = packs();
    fs::path folder = base / "faces";
    testkit::numbered_pngs(folder, 1, 1);
    std::vector<std::string> hundred, fifty;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(mapping_record("a/" + std::to_string(i), regen(i)));
    for (int i = 50; i < 100; ++i)
        fifty.push_back(mapping_record("b/" + std::to_string(i), regen(i)));
    testkit::write_file(base / "NG_Regens" / "_config.xml", config_text(hundred));
    testkit::write_file(folder / "newgan" / "config.xml", config_text(fifty));
    // The result adds up the mappings of each pack, 100 + 50, so ids 50 to 99 count twice here
    // although the stored map ends with 100 entries.
    EXPECT_EQ(commands::scan_regens(harness.app(), base, folder), 150u);
    auto lines = capture.lines_containing("regens: merged ");
    ASSERT_EQ(lines.size(), 2u);
    // The log order is the merge order: the pack in the base comes before the one inside the faces
    // folder, which is why newgan wins for the shared ids.
    EXPECT_NE(lines[0].find("[INFO][app_lib::commands] regens: merged 100 faces from \"" +
                            (base / "NG_Regens" / "_config.xml").string() + "\""),
              std::string::npos);
    EXPECT_NE(lines[1].find("regens: merged 50 faces from"), std::string::npos);
    // The flat folder had no scan: one rooted at the faces folder holds the regen mappings alone.
    auto guard = harness.states().get<app::FacesDir>().lock();
    // The guard is held until the test ends, so no command that locks the scan may be called below
    // this point.
    ASSERT_TRUE((*guard)->has_value());
    EXPECT_EQ((**guard)->root, folder);
    EXPECT_EQ((**guard)->map.size(), 100u);
    EXPECT_EQ((**guard)->map.at(60), (folder / "newgan" / "b" / "60.png").string()) << "the last pack wins";
    // Id 10 is only in the first pack, so the second merge leaves it alone.
    EXPECT_EQ((**guard)->map.at(10), (base / "NG_Regens" / "a" / "10.png").string());
}

TEST_F(Faces, RegenConfigsAreFoundByTheirMarkerAndReadWhole) {
    struct Case {
        const char* label;
        std::string underscore_config; // "_config.xml", empty for none
        std::string config;            // "config.xml"
        Pairs expected;
    };
    std::string line = mapping_record("x/5", regen(5));
    // 70000 spaces push the mapping past the first 65536 bytes, where the marker is looked for.
    std::string late = std::string(70000, ' ') + "\n" + line;
    std::string other = mapping_record("y/5", regen(5));
    // Within a pack, _config.xml is tried first and config.xml only if the first gives no entries.
    // The bare text "person/r-" shows the difference between the two checks: it passes as a marker
    // but yields no mapping, so the search goes on.
    for (const auto& c : {
             Case{"the marker within the first 64 KiB", line, "", Pairs{{5, "x/5.png"}}},
             Case{"no marker in the first 64 KiB", late, "", Pairs{}},
             Case{"the marker but not UTF-8: config.xml next", line + "\xff", other, Pairs{{5, "y/5.png"}}},
             Case{"_config.xml before config.xml", line, other, Pairs{{5, "x/5.png"}}},
             Case{"a marker but no usable line: config.xml next", "person/r-", other, Pairs{{5, "y/5.png"}}},
         }) {
        testkit::TempDir base;
        fs::path pack = base.path() / "regens";
        if (!c.underscore_config.empty()) testkit::write_file(pack / "_config.xml", c.underscore_config);
        if (!c.config.empty()) testkit::write_file(pack / "config.xml", c.config);
        fs::create_directories(base.path() / "faces");
        commands::scan_regens(harness.app(), base.path(), base.path() / "faces");
        Pairs expected;
        // Expected paths are built here because the pack's folder is a new temporary one in each
        // case.
        for (const auto& [uid, relative] : c.expected)
            expected.emplace_back(uid, (pack / relative).string());
        EXPECT_EQ(faces({5}), expected) << c.label;
        // The next case starts from no scan.
        (*harness.states().get<app::FacesDir>().lock())->reset();
    }
}

TEST_F(Faces, CandidatesAreTakenOnceAndLinkedFoldersNot) {
    fs::path base = packs();
    testkit::write_file(base / "NG_Regens" / "config.xml", config_text({mapping_record("a/1", regen(1))}));
    // This is a second folder only where file names are case-sensitive. Elsewhere it would
    // overwrite the config above and the count below would be off.
    testkit::write_file(base / "ng_regens" / "config.xml", config_text({mapping_record("a/2", regen(2))}));
    testkit::write_file(packs() / "elsewhere" / "config.xml", config_text({mapping_record("a/3", regen(3))}));
    fs::create_directories(base / "sub");
    fs::create_directory_symlink(packs() / "elsewhere", base / "sub" / "linked");
    // NG_Regens is a fixed candidate and a listed one: merged once. Spelled ng_regens it is another folder,
    // and "elsewhere" is a real folder of the base; the link inside "sub" is not in the base's listing.
    EXPECT_EQ(commands::scan_regens(harness.app(), base, base / "faces"), 3u);
    testkit::TempDir other;
    // This link lies directly in the base, so unlike the one inside "sub" it does appear in the
    // base's listing and has to be turned down there.
    fs::create_directory_symlink(packs() / "elsewhere", other.path() / "linked");
    EXPECT_EQ(commands::scan_regens(harness.app(), other.path(), other.path() / "faces"), 0u)
        << "a linked folder of the base is no candidate";
}

TEST_F(Faces, BareNamesAreLookedUpInTheStemIndex) {
    fs::path pack = packs() / "regens";
    testkit::write_file(pack / "config.xml",
                        config_text({mapping_record("77", regen(77)), mapping_record("88", regen(88)),
                                     mapping_record("deep", regen(99))}));
    testkit::touch(pack / "z" / "77.png");
    testkit::touch(pack / "1" / "2" / "3" / "4" / "deep.png");     // four levels below: read
    testkit::touch(pack / "1" / "2" / "3" / "4" / "5" / "88.png"); // five levels below: not read
    // Two of three mappings count: 77 and "deep" are found by stem somewhere in the pack, while 88
    // lies too deep to be indexed and is dropped rather than mapped to a missing file.
    EXPECT_EQ(commands::scan_regens(harness.app(), packs(), packs() / "faces"), 2u);
    EXPECT_EQ(faces({77, 88, 99}), (Pairs{{77, (pack / "z" / "77.png").string()},
                                          {99, (pack / "1" / "2" / "3" / "4" / "deep.png").string()}}));
    // The faces folder differs: only its own files are granted, not those below it.
    EXPECT_TRUE(granted(pack / "z" / "77.png")) << "a regen pack's whole tree";
}

TEST(RegenStemIndex, StopsAtItsCap) {
    testkit::TempDir pack;
    // One picture more than the cap, numbered from 0, so an index without a limit would come out
    // one too large.
    testkit::numbered_pngs(pack.path() / "a", 0, commands::REGEN_STEM_CAP + 1);
    EXPECT_EQ(commands::regen_stem_index(pack.path()).size(), commands::REGEN_STEM_CAP);
    // The first file met for a stem is kept, and a small cap stops after the first stem.
    testkit::TempDir small;
    testkit::touch(small.path() / "7.png");
    // The extension is matched in any case, so this file has the same stem, 7, as the one above.
    testkit::touch(small.path() / "b" / "7.PNG");
    auto index = commands::regen_stem_index(small.path(), 1);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(commands::regen_stem_index(small.path()).size(), 1u) << "one stem, two files";
}
