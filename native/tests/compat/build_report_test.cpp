/*
 * Tests the nine-line text that describes the running game's binary and says whether it can be
 * read. format_build_report only lays out facts it is given, and the first tests call it with
 * facts made by hand. compose_build_report gathers them from a context, here that of a FakeGame
 * whose processes, module, version reading and pins can be changed before the call. If a read was
 * refused earlier, the stored facts of that read are used instead. The tests pick lines by
 * position, so the line order is part of what they check.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/build_report.hpp"
#include "compat/refusal_gate.hpp"
#include "compat/validated_on_read.hpp"
#include "gate_fixture.hpp"
#include "reader/redact_path.hpp"

using namespace gate_fixture;

namespace {

// Splits at each newline and keeps the piece after the last one, even when it is empty. A report
// with a newline at its end would therefore give a tenth, empty line and fail the comparison.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

const std::string HEADER = "FM Tessary build report. It contains no game files, no saves and no user name.";

} // namespace

TEST(BuildReport, WritesNineLinesWithHexadecimalHeaderFields) {
    struct Case {
        std::optional<std::uint32_t> timestamp;
        std::optional<std::uint32_t> image_size;
        std::optional<std::uint16_t> machine;
        std::string line;
    };
    // Timestamp and image size are padded to eight upper-case hex digits, so 4096 becomes
    // 0x00001000 and 0xAB becomes 0x000000AB. The machine is a word for the two known codes,
    // 0x8664 and 0xAA64, and four hex digits for another one such as 0x014C. Each field falls back
    // to unknown on its own, without affecting the other two.
    const std::vector<Case> cases{
        {0x5F5E1000, 4096, 0x8664, "PE: timestamp 0x5F5E1000 image size 0x00001000 machine x64"},
        {0xAB, 0x1A2B3C4D, 0xAA64, "PE: timestamp 0x000000AB image size 0x1A2B3C4D machine arm64"},
        {std::nullopt, std::nullopt, 0x014C, "PE: timestamp unknown image size unknown machine 0x014C"},
        {1, std::nullopt, std::nullopt, "PE: timestamp 0x00000001 image size unknown machine unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Filled by position, so the values must follow the order in which the fingerprint
        // declares its members.
        reader::PluginFingerprint fingerprint{"game_plugin.dll",
                                              "D:\\Games\\fm_Data\\game_plugin.dll",
                                              std::string(64, 'f'),
                                              433986560,
                                              c.timestamp,
                                              c.image_size,
                                              c.machine,
                                              reader::InstallStore::Epic};
        // The version text is passed before the game's name, but the Game line prints the name
        // first.
        auto text = compat::format_build_report("1.16.0", {"27.0.0+2486695", "Football Manager 27",
                                                           fingerprint, "none: this is a certified binary."});
        EXPECT_EQ(lines_of(text), (std::vector<std::string>{
                                      HEADER,
                                      "FM Tessary: 1.16.0",
                                      "Game: Football Manager 27 27.0.0+2486695",
                                      "Plugin: game_plugin.dll 433986560 bytes",
                                      "SHA-256: " + std::string(64, 'f'),
                                      c.line,
                                      "Store (from install markers): epic",
                                      "Install path: D:\\Games\\fm_Data\\game_plugin.dll",
                                      "Result: none: this is a certified binary.",
                                  }));
        EXPECT_FALSE(text.ends_with("\n"));
    }
}

TEST(BuildReport, ShowsSizeUnknownOnlyWhenNeitherSizeNorDigestIsKnown) {
    // Builds a report around just a size and a digest and returns its fourth line, the one about
    // the plugin. The members not named keep their defaults.
    auto plugin_line = [](std::uint64_t size, std::string sha256) {
        reader::PluginFingerprint fingerprint{
            .file_name = "game_plugin.dll", .sha256 = std::move(sha256), .size = size};
        return lines_of(
            compat::format_build_report("1.16.0", {"26.3.1", "Football Manager 26", fingerprint, "x"}))[3];
    };
    // A size of 0 is ambiguous on its own, so the digest decides. Without one the file was not
    // read and the size is unknown. With one the file was read, and 0 bytes is a real size.
    EXPECT_EQ(plugin_line(0, "unavailable"), "Plugin: game_plugin.dll size unknown");
    EXPECT_EQ(plugin_line(512, "unavailable"), "Plugin: game_plugin.dll 512 bytes");
    EXPECT_EQ(plugin_line(0, std::string(64, '0')), "Plugin: game_plugin.dll 0 bytes");
}

TEST(BuildReport, ComposesTheRunningFm26Game) {
    // The last argument puts the install under a user's folder, so the path line can show that the
    // name is replaced by <user>.
    FakeGame game(26, 3, "26.3.1", "Users/Alice");
    auto text = compat::compose_build_report(game.context());
    ASSERT_TRUE(text);
    // The expected size and digest are worked out from the module file itself, so they need no
    // fixed values here.
    auto digest = reader::digest_file(game.plugin().string());
    // The root's own path may also contain a user folder, depending on the machine, so the
    // expected text passes it through the same redaction.
    auto root = reader::redact_user_path(game.root().string());
    // Version 26.3 is within the validated patches, so the result is none without any pin. The
    // text still promises a check of each read.
    EXPECT_EQ(
        lines_of(*text),
        (std::vector<std::string>{
            HEADER,
            "FM Tessary: 1.16.0",
            "Game: Football Manager 26 26.3.1",
            fmt::format("Plugin: game_plugin.dll {} bytes", digest->size),
            "SHA-256: " + digest->sha256,
            "PE: timestamp 0x5F5E1000 image size " +
                fmt::format("0x{:08X}", *reader::pe_header_fields(digest->head).image_size) + " machine x64",
            "Store (from install markers): steam",
            "Install path: " + root +
                "\\Users\\<user>\\steamapps\\common\\Football Manager "
                "26\\fm_Data\\Plugins\\x86_64\\game_plugin.dll",
            "Result: none: this patch is validated; each read is still checked before it is saved.",
        }));
}

TEST(BuildReport, ComposesTheRunningFm27Game) {
    // Begins with the bracket that closes the reason, so each case below only has to supply the
    // reason itself.
    const std::string CHECKED =
        "), so each read is checked against the data contract before anything is written.";
    struct Case {
        const char* what;
        bool pinned, file_readable;
        std::string result;
    };
    const std::vector<Case> cases{
        {"certified", true, true, "Result: none: this is a certified binary."},
        {"not certified", false, true,
         "Result: none expected: not a certified binary (no release certified this version's binary" +
             CHECKED},
        {"module file gone", false, false,
         "Result: none expected: not a certified binary (the game files could not be read (game_plugin.dll "
         "unreadable: No such file or directory)" +
             CHECKED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGame game(27, 0, "27.0.0+2486695", "Users/Alice");
        // The pin is the only difference between the first two cases. The same binary without it
        // is reported as not certified, which is not a refusal.
        if (c.pinned) game.pins = std::vector{game.matching_pin()};
        // Lines 4 to 6, on the module file: what an unreadable file leaves unknown.
        std::vector<std::string> file_lines{"Plugin: game_plugin.dll size unknown", "SHA-256: unavailable",
                                            "PE: timestamp unknown image size unknown machine unknown"};
        if (c.file_readable) {
            auto digest = reader::digest_file(game.plugin().string());
            file_lines = {fmt::format("Plugin: game_plugin.dll {} bytes", digest->size),
                          "SHA-256: " + digest->sha256,
                          fmt::format("PE: timestamp 0x5F5E1000 image size 0x{:08X} machine x64",
                                      *reader::pe_header_fields(digest->head).image_size)};
        } else {
            // Removed after the game is set up, so the module still counts as loaded but its file
            // is gone. The report must still come out with all nine lines, and its result names
            // the reading error.
            std::filesystem::remove(game.plugin());
        }
        auto text = compat::compose_build_report(game.context());
        // The text is dereferenced further down, so a missing report has to end the test here.
        ASSERT_TRUE(text);
        std::vector<std::string> want{HEADER, "FM Tessary: 1.16.0",
                                      "Game: Football Manager 27 27.0.0+2486695"};
        want.insert(want.end(), file_lines.begin(), file_lines.end());
        want.insert(want.end(), {"Store (from install markers): steam",
                                 "Install path: " + reader::redact_user_path(game.root().string()) +
                                     "\\Users\\<user>\\steamapps\\common\\Football Manager "
                                     "27\\fm_Data\\Plugins\\x86_64\\game_plugin.dll",
                                 c.result});
        EXPECT_EQ(lines_of(*text), want);
    }
}

TEST(BuildReport, ResultLineFollowsTheBuildsCertification) {
    const std::string NOT_CERTIFIED = "Result: none expected: not a certified binary (";
    struct Case {
        const char* what;
        std::uint16_t major, minor;
        std::string product;
        bool pinned;
        std::string game;
        std::string result;
    };
    // The newer FM26 patch has no product text, so its version is put together from the numbers as
    // 26.4.0. For that patch and for the FM27 build without a pin, the result promises a check of
    // each read. Major 25 is refused outright, yet it still gets a report.
    const std::vector<Case> cases{
        {"certified FM27", 27, 0, "27.0.0+2486695", true, "Game: Football Manager 27 27.0.0+2486695",
         "Result: none: this is a certified binary."},
        {"uncertified FM27", 27, 1, "27.1.0", false, "Game: Football Manager 27 27.1.0",
         NOT_CERTIFIED +
             "no release certified this version's binary), so each read is checked against the data "
             "contract before anything is written."},
        {"newer FM26 patch", 26, 4, "", false, "Game: Football Manager 26 26.4.0",
         NOT_CERTIFIED + "FM26 26.4.0 is newer than any patch this reader was validated on), so each read is "
                         "checked against the data contract before anything is written."},
        {"other major", 25, 4, "25.4.0", false, "Game: Football Manager 25 25.4.0",
         "Result: refused. This version of FM Tessary supports Football Manager 26. The running game reports "
         "version 25.4.0. Reading it could store incorrect data, so the read was stopped before it started. "
         "Please "
         "check for a FM Tessary update."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGame game(c.major, c.minor, c.product);
        if (c.pinned) game.pins = std::vector{game.matching_pin()};
        auto lines = lines_of(*compat::compose_build_report(game.context()));
        // Counted from 0: the third line names the game and the ninth, the last, gives the result.
        EXPECT_EQ(lines[2], c.game);
        EXPECT_EQ(lines[8], c.result);
    }
}

TEST(BuildReport, SaysWhenThisGamesLastReadPassedTheContract) {
    FakeGame game(26, 4, "");
    constexpr std::uint32_t pid = 777001;
    game.processes = {pid};
    // Recorded for the same process id and version text that the fake game shows. The extra words
    // appear only on the strength of this record.
    compat::record_validated_on_read(pid, "26.4.0");
    EXPECT_TRUE(lines_of(*compat::compose_build_report(game.context()))[8].ends_with(
        "before anything is written; this game's last read passed it."));
    // The record lives outside the fake game, so it has to be cleared by hand. That also keeps it
    // from reaching the tests that follow.
    compat::clear_validated_on_read();
    EXPECT_TRUE(
        lines_of(*compat::compose_build_report(game.context()))[8].ends_with("before anything is written."));
}

TEST(BuildReport, NamesAGameWhoseVersionCannotBeRead) {
    FakeGame game(26, 1, "26.1.0");
    // Replaces the version reading with a guess from the install folder. The 27 from the folder is
    // only quoted in the refusal: it is not taken as the game's version, so the edition stays
    // unknown.
    game.reading = reader::VersionFromInstallFolder{27};
    auto lines = lines_of(*compat::compose_build_report(game.context()));
    EXPECT_EQ(lines[2], "Game: Football Manager (unknown edition) unreadable");
    EXPECT_EQ(lines[8],
              "Result: refused. The running game's version could not be read (its install folder says "
              "FM27). FM Tessary only reads a Football Manager whose version it can confirm, so the read "
              "was stopped before it started.");
}

// No process and no loaded module both give an empty result, not a report full of unknowns.
// Compare the deleted module file above, where the module is still loaded and a report is made.
TEST(BuildReport, HasNothingToSayWithoutAGameOrItsModule) {
    FakeGame none(26, 1, "26.1.0");
    none.processes.clear();
    EXPECT_FALSE(compat::compose_build_report(none.context()));
    FakeGame no_module(26, 1, "26.1.0");
    no_module.loaded.reset();
    EXPECT_FALSE(compat::compose_build_report(no_module.context()));
}

TEST(BuildReport, PrefersTheLastRefusedReadEvenWithoutAGame) {
    FakeGame game(26, 1, "26.1.0");
    game.processes.clear();
    reader::SupportBasis basis = reader::ByMajor{};
    // Judges a read that fails the checks. The refusal leaves its facts in game.slots, and the
    // rest of the test depends on them, so the test ends here if the read is let through.
    ASSERT_FALSE(compat::judge_contract_checks(
        {GAME_PID, "26.3.1", tessary::app::Edition::Fm26, basis, "load_game"}, 3000, {}, game.context()));
    auto text = compat::compose_build_report(game.context());
    ASSERT_TRUE(text);
    // With no process left, the report can only come from the stored facts, laid out in the usual
    // way.
    EXPECT_EQ(*text, compat::format_build_report("1.16.0", *game.slots.refused_report()));
    // 26.3.1 is the version given with the refused read. The fake game itself was set up as
    // 26.1.0, so the line shows which of the two was used.
    EXPECT_EQ(lines_of(*text)[2], "Game: Football Manager 26 26.3.1");
}
