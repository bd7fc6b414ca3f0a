/*
 * Checks how a game build is recognised and described. A fingerprint of the plugin file is matched
 * against pinned releases, and that match, the version and any read error together decide the
 * support basis and whether a data contract is needed. Further tests cover the refusal codes, the
 * guess at the store an install came from, the removal of user names from paths, and the cache
 * behind the file fingerprint. The decision tests pass plain values; the marker and fingerprint
 * tests work on real files in a temporary folder.
 */
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "compat/build_identity.hpp"
#include "pe_image.hpp"
#include "reader/redact_path.hpp"
#include "reader/release_identity.hpp"

namespace release_identity_test {

namespace testkit = tessary::testkit;
using tessary::compat::ReleasePin;
using namespace tessary::reader;

namespace {
// Kept in lower case so that upper() gives a different text for the same digest.
const std::string DIGEST = "ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12";

// Sets just size and digest, the two fields a pin is matched on; the others keep their defaults.
PluginFingerprint fingerprint(std::uint64_t size, std::string sha256 = DIGEST) {
    PluginFingerprint f;
    f.size = size;
    f.sha256 = std::move(sha256);
    return f;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

TEST(ReleasePins, MatchSizeAndDigestIgnoringLetterCase) {
    // Both pins carry the same digest, so the size has to pick the right one, while the second
    // pin's capitals check that letter case is ignored.
    std::vector<ReleasePin> pins{{100, DIGEST, "epic"}, {433986560, upper(DIGEST), "steam"}};
    auto match = match_release_pins(fingerprint(433986560), pins);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->distribution, "steam");

    // One byte off is enough to refuse. The message shortens the digest to its first 16 characters
    // and lists the certified sizes in pin order.
    auto wrong_size = match_release_pins(fingerprint(433986561), pins);
    ASSERT_FALSE(wrong_size);
    EXPECT_EQ(wrong_size.error(),
              "game_plugin.dll is 433986561 bytes, sha256 ab12cd34ef56ab12; no certified binary "
              "of this version matches (2 certified: 100 / 433986560 bytes)");
}

TEST(ReleasePins, ComeOnlyFromPinnedFm27BuildsOfTheSameText) {
    auto pinned = tessary::compat::release_pins_for_version(GameVersion{"27.0.0+2486695", 27, 0, 0});
    ASSERT_TRUE(pinned);
    ASSERT_EQ(pinned->size(), 1u);
    // Pins are found by the whole version text, build suffix included. The next lines show that a
    // neighbouring patch, an FM26 build and a version known just from the folder name have none.
    EXPECT_EQ(pinned->front().plugin_size, 433986560u);
    EXPECT_FALSE(tessary::compat::release_pins_for_version(GameVersion{"27.0.1", 27, 0, 1}));
    EXPECT_FALSE(tessary::compat::release_pins_for_version(GameVersion{"26.3.2+2329565", 26, 3, 2}));
    EXPECT_FALSE(tessary::compat::release_pins_for_version(VersionFromInstallFolder{27}));
}

TEST(SupportBasis, FollowsTheFirstRuleThatApplies) {
    std::vector<ReleasePin> pins{{500, DIGEST, "steam"}};
    struct Case {
        const char* what;
        SupportBasis basis;
        std::string debug;
    };
    // The order of the rules shows in cases where two could apply. Major 26 gives ByMajor although
    // reading failed with "gone", and "denied" outweighs a pin whose size and digest would match.
    // For FM26 the patch decides: 26.3.9 counts as validated and 26.4.0 does not.
    std::vector<Case> cases{
        {"other major", decide_support_basis(26, fingerprint(1), std::nullopt, "gone"), "ByMajor"},
        {"unreadable files", decide_support_basis(27, fingerprint(500), pins, "denied"),
         "ContractRequired { why: \"the game files could not be read (denied)\" }"},
        {"certified", decide_support_basis(27, fingerprint(500), pins, std::nullopt),
         "Certified { distribution: Some(\"steam\") }"},
        {"certified without distribution",
         decide_support_basis(27, fingerprint(500), std::vector<ReleasePin>{{500, DIGEST, std::nullopt}},
                              std::nullopt),
         "Certified { distribution: None }"},
        {"no pins", decide_support_basis(27, fingerprint(500), std::nullopt, std::nullopt),
         "ContractRequired { why: \"no release certified this version's binary\" }"},
        {"newer FM26 patch", fm26_support_basis({"", 26, 4, 0}),
         "ContractRequired { why: \"FM26 26.4.0 is newer than any patch this reader was validated on\" }"},
        {"validated FM26 patch", fm26_support_basis({"", 26, 3, 9}), "ByMajor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(support_basis_debug(c.basis), c.debug);
    }
    // Quotes and backslashes inside the reason are escaped, so the printed text stays one quoted
    // string.
    EXPECT_EQ(support_basis_debug(ContractRequired{"say \"hi\"\\"}),
              R"(ContractRequired { why: "say \"hi\"\\" })");
}

TEST(BuildClassification, GivesRefusalCodesAndContractNeeds) {
    struct Case {
        VersionReading reading;
        std::string code;
        bool contract;
    };
    // The code ends with the version text if there is one and with the dotted numbers if it is
    // empty. A contract is needed for a known edition at an unproven version, such as 26.4.0 or
    // 27.1.0, but not for the pinned 27.0.0 build, an unsupported major or a version that could
    // not be read.
    std::vector<Case> cases{
        {GameVersion{"", 26, 3, 1}, "compat:read_refused:fm26:26.3.1", false},
        {GameVersion{"", 26, 4, 0}, "compat:read_refused:fm26:26.4.0", true},
        {GameVersion{"27.0.0+2486695", 27, 0, 0}, "compat:read_refused:fm27:27.0.0+2486695", false},
        {GameVersion{"27.1.0", 27, 1, 0}, "compat:read_refused:fm27:27.1.0", true},
        {GameVersion{"", 25, 0, 0}, "compat:read_refused:unsupported:25.0.0", false},
        {VersionFromInstallFolder{27}, "compat:read_refused:unknown_build:FM27", false},
        {VersionUnknown{}, "compat:read_refused:unknown_build:unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(classify_build(c.reading), c.code);
        EXPECT_EQ(tessary::compat::needs_data_contract(c.reading), c.contract);
    }
}

TEST(InstallStore, ComesFromMarkersElseThePathText) {
    // Letter case and slash direction do not matter when the path is searched.
    EXPECT_EQ(install_store_by_path("D:/SteamApps/Common/FM/x.dll", false, false), InstallStore::Steam);
    EXPECT_EQ(install_store_by_path("C:\\XboxGames\\FM\\x.dll", false, false), InstallStore::MicrosoftStore);
    EXPECT_EQ(install_store_by_path("C:\\Program Files\\WindowsApps\\x.dll", false, false),
              InstallStore::MicrosoftStore);
    EXPECT_EQ(install_store_by_path("D:\\Games\\FM\\x.dll", false, false), InstallStore::Unknown);
    // A marker outweighs the path, so an Epic marker wins over a steamapps folder, and with both
    // markers present the Microsoft one wins.
    EXPECT_EQ(install_store_by_path("D:\\steamapps\\common\\x.dll", true, false), InstallStore::Epic);
    EXPECT_EQ(install_store_by_path("D:\\x.dll", true, true), InstallStore::MicrosoftStore);
}

TEST(InstallStore, MarkersMustBeOfTheRightKind) {
    testkit::TempDir dir;
    auto plugins = dir.path() / "game" / "fm_Data" / "Plugins";
    std::filesystem::create_directories(plugins);
    auto file = plugins / "game_plugin.dll";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is looked at.
    std::ofstream(file) << "x";
    EXPECT_EQ(install_kind(file), InstallStore::Unknown);

    // Each marker name is first created as the wrong kind, which must leave the store unknown.
    std::filesystem::create_directories(dir.path() / "game" / "MicrosoftGame.config"); // a folder: no marker
    std::ofstream(dir.path() / "game" / "fm_Data" / ".egstore") << "x";                // a file: no marker
    EXPECT_EQ(install_kind(file), InstallStore::Unknown);

    // Placed one folder higher than the plain file above, since a file and a folder cannot share a
    // name in the same place. The search climbs from the plugin's folder through its parents.
    std::filesystem::create_directories(dir.path() / "game" / ".egstore");
    EXPECT_EQ(install_kind(file), InstallStore::Epic);
    std::ofstream(dir.path() / "appxmanifest.xml") << "x"; // four folders up from the file's folder
    // The Microsoft marker wins although the Epic one lies nearer to the plugin.
    EXPECT_EQ(install_kind(file), InstallStore::MicrosoftStore);
}

TEST(RedactUserPath, HidesTheUserFolderInAnyLetterCaseOnWindowsAndLinux) {
    struct Case {
        const char* path;
        const char* redacted;
    };
    // The part after the user root is replaced, even when it is empty, and slashes come out as
    // backslashes. "Users" or "home" keeps its own letter case, and a later "home" in the same
    // path is left alone.
    std::vector<Case> cases{
        {"C:/Users/alice/Games/game_plugin.dll", "C:\\Users\\<user>\\Games\\game_plugin.dll"},
        {"C:\\USERS\\Bob", "C:\\USERS\\<user>"},
        {"D:\\SteamLibrary\\steamapps\\common", "D:\\SteamLibrary\\steamapps\\common"},
        {"C:\\Users\\", "C:\\Users\\<user>"},
        // The same folder on Linux, and as Wine shows it; "home" elsewhere in a path is no user folder.
        {"/home/alice/.steam/steam/steamapps/common", "\\home\\<user>\\.steam\\steam\\steamapps\\common"},
        {"Z:\\home\\Alice\\Games", "Z:\\home\\<user>\\Games"},
        {"/mnt/home/alice", "\\mnt\\home\\alice"},
        {"C:\\Users\\bob\\home\\x", "C:\\Users\\<user>\\home\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tessary::reader::redact_user_path(c.path), c.redacted) << c.path;
}

TEST(PluginFingerprint, HashesTheFileAndReusesTheResultWhileItIsUnchanged) {
    testkit::TempDir dir;
    auto file = dir.path() / "game_plugin.dll";
    auto image = testkit::make_pe_image(
        {.version_block = testkit::make_version_block(27, 0, 0, std::nullopt), .timestamp = 0x01020304});
    // Changes just the last byte, so the size stays equal and the digest differs. The stream
    // closes before the lambda returns, so the next read sees the whole file.
    auto write = [&](char last) {
        image.back() = static_cast<std::uint8_t>(last);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    };
    write('a');
    auto first = plugin_fingerprint(file);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->file_name, "game_plugin.dll");
    EXPECT_EQ(first->size, image.size());
    EXPECT_EQ(first->sha256, digest_file(file.string())->sha256);
    EXPECT_EQ(first->sha256.size(), 64u);
    // Timestamp and machine come from the image's header; 0x8664 is the PE code for x64.
    EXPECT_EQ(first->pe_timestamp, 0x01020304u);
    EXPECT_EQ(first->machine, 0x8664);
    EXPECT_EQ(first->image_size, static_cast<std::uint32_t>(image.size()));

    // Same size and modification time: the cached fingerprint, even though the bytes changed.
    auto modified = std::filesystem::last_write_time(file);
    write('b');
    // Writing has moved the modification time, so it is put back; otherwise the cache would
    // rightly hash the file again.
    std::filesystem::last_write_time(file, modified);
    EXPECT_EQ(plugin_fingerprint(file)->sha256, first->sha256);

    // A new modification time: hashed again.
    std::filesystem::last_write_time(file, modified + std::chrono::seconds(5));
    EXPECT_NE(plugin_fingerprint(file)->sha256, first->sha256);
}

TEST(PluginFingerprint, ReportsAnUnreadableFile) {
    testkit::TempDir dir;
    auto missing = dir.path() / "game_plugin.dll";
    auto result = plugin_fingerprint(missing);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("game_plugin.dll unreadable: ")) << result.error();
    // The replacement for a file that cannot be read keeps the name, but its size of 0 and a word
    // in place of the digest cannot match a release pin.
    auto fallback = unreadable_plugin_fingerprint(missing);
    EXPECT_EQ(fallback.file_name, "game_plugin.dll");
    EXPECT_EQ(fallback.sha256, "unavailable");
    EXPECT_EQ(fallback.size, 0u);
    EXPECT_EQ(fallback.pe_timestamp, std::nullopt);
}

} // namespace release_identity_test
