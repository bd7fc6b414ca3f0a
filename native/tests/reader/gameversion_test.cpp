/*
 * Follows the game's version from raw executable bytes to the identity the application works with.
 * Synthetic PE images carrying a version block are read as a mapped module, as a bare block or as
 * a file in a temporary folder, and the parsed numbers and text are then turned into an edition
 * and support status. The resolution tests pass lambdas for the file reader, the image reader and
 * the install probe, so the order of the sources can be checked without a running game. The
 * remaining tests cover the PE header fields and the file digest that describe a build.
 */
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "compat/build_identity.hpp"
#include "pe_image.hpp"
#include "plausible_read.hpp"
#include "reader/gameversion.hpp"
#include "version_log_line.hpp"

namespace gameversion_test {

namespace testkit = tessary::testkit;
namespace compat = tessary::compat;
using namespace tessary::reader;

namespace {

constexpr std::uint64_t BASE = 0x180000000;

// With std::nullopt as product the block carries the version numbers but no product text, the case
// in which the build has to be formed from the numbers.
Bytes image_with(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                 std::optional<std::string> product) {
    return testkit::make_pe_image(
        {.version_block = testkit::make_version_block(major, minor, patch, product)});
}

// The default module name is in capitals, so a lookup by name has to ignore case to find it.
testkit::SegmentMemory memory_with(Bytes image, std::string module_name = "GAME_PLUGIN.DLL") {
    testkit::SegmentMemory memory;
    // Taken before the image is moved into the mapping, after which its size can no longer be
    // relied on.
    auto size = static_cast<std::uint32_t>(image.size());
    memory.map(BASE, std::move(image));
    memory.add_module({std::move(module_name), BASE, size});
    return memory;
}

// The stream is closed when the function returns, so the caller can open the path at once. Binary
// mode keeps Windows from expanding 0x0A bytes. The name may contain folders, but they must
// already exist below the temporary folder.
std::string write_file(const testkit::TempDir& dir, const std::string& name, const Bytes& bytes) {
    auto path = (dir.path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

TEST(GameVersionImage, ReadsFileVersionNumbersAndProductText) {
    // The numbers and the text differ on purpose: 27.0.3 comes from the fixed block and
    // 27.0.0+2486695 from the product string. Formatting prefers the text when there is one.
    auto memory = memory_with(image_with(27, 0, 3, "27.0.0+2486695"));
    auto version = image_version_info(memory, BASE);
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(*version, (GameVersion{"27.0.0+2486695", 27, 0, 3}));
    EXPECT_EQ(format_game_version(*version), "27.0.0+2486695");
}

TEST(GameVersionImage, WithoutProductVersionTheTextIsEmptyAndTheNumbersFormTheBuild) {
    auto memory = memory_with(image_with(26, 2, 1, std::nullopt));
    auto version = image_version_info(memory, BASE);
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(version->text, "");
    EXPECT_EQ(format_game_version(*version), "26.2.1");
}

TEST(GameVersionImage, FindsTheGameModuleInTheSourceIgnoringCase) {
    auto memory = memory_with(image_with(26, 3, 0, "26.3.2+2329565"));
    // No base address is passed here, so it has to come from the module list.
    auto version = module_image_version(memory, 0);
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(version->text, "26.3.2+2329565");
}

TEST(GameVersionImage, RejectsMalformedImages) {
    struct Case {
        const char* what;
        Bytes image;
    };
    // Each copy below damages one part of this image, so a rejection can be put down to that part.
    auto good = image_with(26, 1, 0, "26.1.0");
    auto no_mz = good;
    no_mz[0] = 'X';
    auto no_pe = good;
    // The test image has its PE signature at offset 0x80; the MZ mark at offset 0 stays intact, so
    // the check gets as far as the signature.
    no_pe[0x80] = 'X';
    auto truncated_block = good;
    truncated_block.resize(0x1000 + 0x80); // the version block runs past the end of the mapping
    std::vector<Case> cases{
        {"no MZ", no_mz},
        {"no PE signature", no_pe},
        {"PE32 rather than PE32+",
         testkit::make_pe_image(
             {.version_block = testkit::make_version_block(26, 1, 0, "x"), .magic = 0x10B})},
        {"no resource directory", testkit::make_pe_image({})},
        {"short read of the version block", truncated_block},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto memory = memory_with(c.image);
        EXPECT_FALSE(image_version_info(memory, BASE));
    }
    testkit::SegmentMemory empty;
    EXPECT_FALSE(module_image_version(empty, 0)) << "no game module at all";
}

TEST(GameVersionBlock, ParsesTheFixedBlockAndTheProductVersion) {
    auto block = testkit::make_version_block(27, 1, 4, "27.1.4 beta");
    auto version = parse_version_block(block);
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, (GameVersion{"27.1.4 beta", 27, 1, 4}));

    Bytes no_signature(64, 0);
    EXPECT_FALSE(parse_version_block(no_signature));
}

TEST(GameVersionBlock, StopsTheProductTextAtTheBlockEndAndReplacesLoneSurrogates) {
    auto block = testkit::make_version_block(27, 0, 0, "AB");
    // Replace the text "AB" by a lone high surrogate followed by 'C' and cut the terminator off.
    std::string_view key = "ProductVersion";
    // Version block keys are stored as UTF-16, so each ASCII character of the key is searched for
    // as its byte followed by a zero.
    Bytes needle;
    for (char c : key)
        needle.insert(needle.end(), {static_cast<std::uint8_t>(c), 0});
    auto at = std::search(block.begin(), block.end(), needle.begin(), needle.end()) - block.begin();
    // Values start on a 4-byte boundary behind the key and its two-byte terminator. The key takes
    // 28 bytes; where it starts 6 bytes into an aligned record, this gives (6 + 28 + 3) / 4 * 4 =
    // 36, which is 6 + 28 + 2.
    std::size_t value = (static_cast<std::size_t>(at) + needle.size() + 3) / 4 * 4;
    // Exactly two UTF-16 units remain, 0xD800 and 0x0043. The parser has to stop at the end of the
    // bytes, because no terminator follows.
    block.resize(value + 4);
    block[value] = 0x00;
    block[value + 1] = 0xD8;
    block[value + 2] = 'C';
    block[value + 3] = 0;
    auto version = parse_version_block(block);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text, "\xEF\xBF\xBD"
                             "C");
}

TEST(GameVersionFile, ReadsTheVersionResourceOfAFileOnDisk) {
    testkit::TempDir dir;
    // The image bytes that other tests map as a module are written to disk here, so both readers
    // are held to the same input.
    auto path = write_file(dir, "game_plugin.dll", image_with(26, 3, 2, "26.3.2+2329565"));
    auto version = file_version_info(path);
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(*version, (GameVersion{"26.3.2+2329565", 26, 3, 2}));
    // A file that does not exist gives a failed result, not an exception.
    EXPECT_FALSE(file_version_info((dir.path() / "missing.dll").string()));
}

TEST(GameIdentityFromVersion, GivesEditionStatusAndRecognisedBuild) {
    struct Case {
        GameVersion version;
        compat::EditionId edition;
        compat::SupportStatus status;
        bool recognised;
    };
    using compat::EditionId;
    using compat::SupportStatus;
    // Status depends on the version numbers, recognition on the whole build. So 26.3.0 without
    // text is supported but not recognised, and 27.0.1 with an unlisted build number is only
    // verified on read. Majors on either side of 26 and 27 give an unknown edition.
    std::vector<Case> cases{
        {{"", 26, 3, 0}, EditionId::Fm26, SupportStatus::Supported, false},
        {{"26.3.2+2329565", 26, 3, 2}, EditionId::Fm26, SupportStatus::Supported, true},
        {{"", 26, 4, 0}, EditionId::Fm26, SupportStatus::SupportedNewerPatch, false},
        {{"27.0.0+2486695", 27, 0, 0}, EditionId::Fm27, SupportStatus::Supported, true},
        {{"27.0.1+9999999", 27, 0, 1}, EditionId::Fm27, SupportStatus::VerifiedOnRead, false},
        {{"25.5.0", 25, 5, 0}, EditionId::Unknown, SupportStatus::UnsupportedVersion, false},
        {{"", 28, 0, 0}, EditionId::Unknown, SupportStatus::UnsupportedVersion, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(format_game_version(c.version));
        auto identity = compat::identity_from_version(c.version);
        EXPECT_EQ(identity.edition, c.edition);
        EXPECT_EQ(identity.major, c.version.major);
        // Without text the build is the dotted numbers, such as 26.4.0, so the identity has a
        // build string in those cases too.
        EXPECT_EQ(identity.build, format_game_version(c.version));
        EXPECT_EQ(identity.source, compat::IdentitySource::VersionResource);
        EXPECT_EQ(identity.status, c.status);
        EXPECT_EQ(identity.recognised_build, c.recognised);
    }
}

TEST(ResolveGameVersion, TriesModuleFileThenImageThenInstallThenPath) {
    // Each source has its own text and numbers, so the result shows which one was used.
    const GameVersion from_file{"file", 26, 1, 0};
    const GameVersion from_image{"image", 26, 2, 0};
    const GameVersion from_install{"install", 27, 0, 0};
    auto failing_image = [](std::uint32_t) -> tessary::Result<GameVersion> {
        return tessary::fail("closed");
    };
    // One reader serves both the module file and the plugin found below the install; the path
    // tells which of them is being asked for.
    auto file_reader = [&](const std::string& path) -> tessary::Result<GameVersion> {
        if (path == "C:\\m\\game_plugin.dll") return from_file;
        if (path == "C:\\FM27\\plugin") return from_install;
        return tessary::fail("unreadable");
    };
    // The probe receives the folder of the executable, not the executable's own path:
    // C:\FM27\fm.exe leads to a call with C:\FM27.
    auto probe = [](const std::string& folder) -> std::optional<std::string> {
        if (folder == "C:\\FM27") return "C:\\FM27\\plugin";
        return std::nullopt;
    };
    auto image = [&](std::uint32_t) -> tessary::Result<GameVersion> { return from_image; };

    EXPECT_EQ(
        resolve_game_version("C:\\m\\game_plugin.dll", 1, "C:\\FM27\\fm.exe", file_reader, image, probe),
        VersionReading(from_file));
    // A module path is given but cannot be read, so the mapped image is next, ahead of the install
    // folder that would also have an answer.
    EXPECT_EQ(resolve_game_version("C:\\other.dll", 1, "C:\\FM27\\fm.exe", file_reader, image, probe),
              VersionReading(from_image));
    EXPECT_EQ(resolve_game_version(std::nullopt, 1, "C:\\FM27\\fm.exe", file_reader, failing_image, probe),
              VersionReading(from_install));
    EXPECT_EQ(resolve_game_version(std::nullopt, 1, std::nullopt, file_reader, failing_image, probe),
              VersionReading(VersionUnknown{}));
    // Nothing can be read here, and the 27 at the end of the folder name is all that is left. It
    // gives a major version only, kept in a type of its own so that it is not taken for a full
    // reading.
    EXPECT_EQ(resolve_game_version(std::nullopt, 1, "D:\\Games\\Football Manager 27\\fm.exe", file_reader,
                                   failing_image, probe),
              VersionReading(VersionFromInstallFolder{27}));
    EXPECT_EQ(
        resolve_game_version(std::nullopt, 1, "D:\\Games\\Other\\fm.exe", file_reader, failing_image, probe),
        VersionReading(VersionUnknown{}));
}

TEST(ResolveGameVersion, LogsOnlyAVersionReadFromTheInstallOnDisk) {
    // Every readable source returns this same version, so a difference in the log can only come
    // from the source used.
    const GameVersion found{"", 27, 0, 1};
    auto file_reader = [&](const std::string& path) -> tessary::Result<GameVersion> {
        if (path == "C:\\FM\\game_plugin.dll" || path == "C:\\FM\\fm_Data\\game_plugin.dll") return found;
        return tessary::fail("unreadable");
    };
    auto probe = [](const std::string& folder) -> std::optional<std::string> {
        if (folder == "C:\\FM") return "C:\\FM\\fm_Data\\game_plugin.dll";
        return std::nullopt;
    };
    struct Case {
        const char* source;
        std::optional<std::string> module_path;
        bool image_readable;
        std::string exe_path;
        std::optional<std::string> line;
    };
    // The cases go down the order of the sources. The first two are settled before the install is
    // looked at, the third reaches the plugin on disk, and the last has only a folder name. That
    // one still resolves to a major version but logs no line.
    for (const auto& c : {
             Case{"module file", "C:\\FM\\game_plugin.dll", true, "C:\\FM\\fm.exe", std::nullopt},
             Case{"mapped image", std::nullopt, true, "C:\\FM\\fm.exe", std::nullopt},
             Case{"install on disk", std::nullopt, false, "C:\\FM\\fm.exe",
                  "[INFO][app_lib::reader::gameversion] game version: read 27.0.1 from game_plugin.dll "
                  "on disk in the running game's install"},
             Case{"install folder name", std::nullopt, false, "D:\\Football Manager 27\\fm.exe",
                  std::nullopt},
         }) {
        SCOPED_TRACE(c.source);
        // A new capture for each case, opened before the call, keeps lines of an earlier case out
        // of the comparison.
        testkit::LogCapture capture;
        auto image = [&](std::uint32_t) -> tessary::Result<GameVersion> {
            if (c.image_readable) return found;
            return tessary::fail("closed");
        };
        resolve_game_version(c.module_path, 1, c.exe_path, file_reader, image, probe);
        expect_version_line(capture, c.line);
    }
}

TEST(ResolveGameVersion, ProbesTheUsualPluginPathBelowTheInstall) {
    testkit::TempDir dir;
    auto plugins = dir.path() / "fm_Data" / "Plugins" / "x86_64";
    std::filesystem::create_directories(plugins);
    // The folders exist but the file does not yet, so the probe must check for the file itself and
    // not just the path to it.
    EXPECT_EQ(probe_game_plugin(dir.path().string()), std::nullopt);
    write_file(dir, "fm_Data/Plugins/x86_64/game_plugin.dll", image_with(26, 3, 0, "26.3.0"));
    EXPECT_EQ(probe_game_plugin(dir.path().string()), (plugins / "game_plugin.dll").string());
}

TEST(PeHeaderFields, TakesTheFieldsThatTheBytesHold) {
    auto image = testkit::make_pe_image(
        {.version_block = testkit::make_version_block(26, 0, 0, std::nullopt), .timestamp = 0x12345678});
    auto fields = pe_header_fields(image);
    EXPECT_EQ(fields.machine, 0x8664);
    EXPECT_EQ(fields.pe_timestamp, 0x12345678u);
    EXPECT_EQ(fields.image_size, 0x1000u + 0x200u);

    // Cut after the timestamp: the image size is no longer in the bytes.
    Bytes head(image.begin(), image.begin() + 0x80 + 12);
    // The signature at 0x80 takes 4 bytes, machine and section count 2 each, and the timestamp 4.
    // The cut at 0x80 + 12 therefore falls right behind the timestamp, and that field is still
    // complete.
    auto partial = pe_header_fields(head);
    EXPECT_EQ(partial.pe_timestamp, 0x12345678u);
    EXPECT_EQ(partial.image_size, std::nullopt);

    Bytes not_pe(image.begin(), image.begin() + 64);
    // The first 64 bytes hold the offset of the PE signature but not the signature itself at 0x80,
    // so every field stays at its default.
    EXPECT_EQ(pe_header_fields(not_pe), PeHeaderFields{});
}

TEST(DigestFile, HashesTheWholeFileAndKeepsItsHead) {
    testkit::TempDir dir;
    // An empty file is valid input and gives the SHA-256 of no bytes, not an error.
    EXPECT_EQ(digest_file(write_file(dir, "empty", {})).value().sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    auto abc = digest_file(write_file(dir, "abc", {'a', 'b', 'c'}));
    ASSERT_TRUE(abc);
    EXPECT_EQ(abc->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(abc->size, 3u);

    // The odd size leaves a partial block at the end of the file, whatever power of two above one
    // the file is read in.
    Bytes big(3 * 1024 * 1024 + 5, 0x5A);
    // Different values on both sides of offset 4096 mark the last byte that belongs to the head
    // and the first that does not.
    big[4095] = 1;
    big[4096] = 2;
    auto digest = digest_file(write_file(dir, "big", big));
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size, big.size());
    EXPECT_EQ(digest->head, Bytes(big.begin(), big.begin() + 4096));

    auto missing = digest_file((dir.path() / "missing").string());
    ASSERT_FALSE(missing);
    // The file is called missing, yet the message begins with game_plugin.dll: that wording does
    // not follow the path passed in.
    EXPECT_TRUE(missing.error().starts_with("game_plugin.dll unreadable: ")) << missing.error();
}

} // namespace gameversion_test
