/*
 * Tests the way from a save file to its summary in three stages: picking length-prefixed texts out
 * of a block, picking the fields out of those texts, and reading the block from a container file.
 * The first two work on values in memory. The fixture's tests write a file to a temporary
 * directory and read it back, covering compressed and stored blocks, the search for the member,
 * the error texts and the size caps. Many error samples are a valid container with one part
 * changed, so that the reader gets as far as the step under test.
 */
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "fmf_container_builder.hpp"
#include "save_file_builder.hpp"
#include "savefile/summary.hpp"

namespace fs = std::filesystem;
namespace savefile = tessary::savefile;
namespace testkit = tessary::testkit;
namespace fmf = tessary::fmf;
using tessary::compat::EditionId;
using Texts = std::vector<std::string>;

namespace summary_test {

// GoogleTest prints a failed comparison through this; the using declaration in tessary::savefile
// lets argument-dependent lookup find it. Leagues print only as their number, so summaries that
// differ only in league names print alike.
void PrintTo(const savefile::SaveGameSummary& s, std::ostream* out) {
    auto text = [](const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "null"; };
    *out << "{manager " << text(s.manager_name) << ", club " << text(s.club_name) << ", build "
         << text(s.game_build) << ", scope " << text(s.league_scope) << ", leagues " << s.leagues.size()
         << ", edition " << static_cast<int>(s.edition) << "}";
}

// Lets the tables give the fields by position. There {} stands for an absent value, or for an
// empty list of leagues.
savefile::SaveGameSummary summary(std::optional<std::string> manager, std::optional<std::string> club,
                                  std::optional<std::string> build, Texts leagues,
                                  std::optional<std::string> scope, EditionId edition) {
    return {std::move(manager), std::move(club),  std::move(build),
            std::move(leagues), std::move(scope), edition};
}

// Little-endian whatever the host's byte order: 513 becomes 01 02 00 00.
fmf::Bytes u32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

fmf::Bytes join(std::initializer_list<fmf::Bytes> parts) {
    fmf::Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

fmf::Bytes text_bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace summary_test

namespace tessary::savefile {
using summary_test::PrintTo;
}

using summary_test::join;
using summary_test::summary;
using summary_test::text_bytes;
using summary_test::u32;

// The build anchors the rest: the leagues follow it, as many as the scope calls for, then the
// manager, then the club. Without a build these stay empty, even when texts are there; without a
// scope the number of leagues is zero.
TEST(SummaryFields, PickTheScopeTheBuildAndTheTextsAfterTheBuild) {
    // Four comma-separated fields make one league and an incomplete group makes none: these eight
    // give two leagues, the seven of scope7 give one.
    const std::string scope8 = "2,MALE,ENG,1,3,MALE,ESP,1";
    const std::string scope7 = "2,MALE,ENG,1,3,MALE,ESP";
    struct Case {
        const char* label;
        Texts texts;
        savefile::SaveGameSummary expected;
    };
    // A build needs exactly two dots and otherwise digits, up to an optional plus, after which
    // letters are allowed. The edition comes from the number before the first dot: 0027 gives 27,
    // while 65562 would become 26 if it wrapped at 65536 and so must be refused. An unknown
    // edition does not discard the build text.
    for (const auto& c : {
             // In the case with two builds, the second build is read as the manager and the second
             // scope as the club, since only the position after the first build decides. In the
             // last case 1,MALE,2 is turned down with eight bytes, while 1,FEMALE, is taken with
             // nine.
             Case{"no texts", {}, summary({}, {}, {}, {}, {}, EditionId::Unknown)},
             Case{"a whole career",
                  {"noise", scope8, "26.1.3+a1b2", "Premier", "Championship", "Alex Moor", "Wrexham", "more"},
                  summary("Alex Moor", "Wrexham", "26.1.3+a1b2", {"Premier", "Championship"}, scope8,
                          EditionId::Fm26)},
             Case{"seven scope fields give one league",
                  {scope7, "27.0.0", "Premier", "Alex Moor", "Wrexham"},
                  summary("Alex Moor", "Wrexham", "27.0.0", {"Premier"}, scope7, EditionId::Fm27)},
             Case{"a build without a scope: manager and club right after it",
                  {"26.0.1", "Alex Moor", "Wrexham", "Leeds"},
                  summary("Alex Moor", "Wrexham", "26.0.1", {}, {}, EditionId::Fm26)},
             Case{"a scope without a build",
                  {"x", scope8, "Alex Moor"},
                  summary({}, {}, {}, {}, scope8, EditionId::Unknown)},
             Case{"the leagues stop at the last text",
                  {scope8, "26.0.0", "Premier"},
                  summary({}, {}, "26.0.0", {"Premier"}, scope8, EditionId::Fm26)},
             Case{"a manager without a club",
                  {"26.0.0", "Alex Moor"},
                  summary("Alex Moor", {}, "26.0.0", {}, {}, EditionId::Fm26)},
             Case{"a scope found after the build still counts",
                  {"26.0.0", "Premier", "Championship", "Alex Moor", "Wrexham", scope8},
                  summary("Alex Moor", "Wrexham", "26.0.0", {"Premier", "Championship"}, scope8,
                          EditionId::Fm26)},
             Case{"the first build and the first scope win",
                  {"3,FEMALE,ENG,1", "26.0.0", "L1", "27.0.0", scope8},
                  summary("27.0.0", scope8, "26.0.0", {"L1"}, "3,FEMALE,ENG,1", EditionId::Fm26)},
             Case{"three dots are no build; 1..2 is one",
                  {"1.2.3.4", "1..2", "Alex Moor"},
                  summary("Alex Moor", {}, "1..2", {}, {}, EditionId::Unknown)},
             Case{"no build with nothing before its plus, a letter or one dot",
                  {"+1.2.3", "26.1.0x", "26.1", "2a.1.0", "26.1.0"},
                  summary({}, {}, "26.1.0", {}, {}, EditionId::Fm26)},
             Case{"a four-digit year is no edition",
                  {"2026.1.0"},
                  summary({}, {}, "2026.1.0", {}, {}, EditionId::Unknown)},
             Case{"leading zeros", {"0027.5.1"}, summary({}, {}, "0027.5.1", {}, {}, EditionId::Fm27)},
             Case{"a number over 65535 is unreadable, not wrapped",
                  {"65562.0.0"},
                  summary({}, {}, "65562.0.0", {}, {}, EditionId::Unknown)},
             Case{"no number before the first dot",
                  {".1.2"},
                  summary({}, {}, ".1.2", {}, {}, EditionId::Unknown)},
             Case{"scopes need a leading digit, nine bytes and the marker in capitals",
                  {"A,MALE,ENG,1", "1,MALE,2", "2,male,ENG,1", "2,MALES,ENG", "1,FEMALE,", "26.0.0"},
                  summary({}, {}, "26.0.0", {}, "1,FEMALE,", EditionId::Fm26)},
         }) {
        EXPECT_EQ(savefile::summary_from_texts(c.texts), c.expected) << c.label;
    }
}

TEST(SummaryTexts, TakesLengthPrefixedReadableTexts) {
    // The scan starts after the first eight bytes. A length of 3 followed by abcd fills exactly
    // those eight, so nothing is left to scan.
    const fmf::Bytes lead(8, 0);
    const std::string long513(513, 'a');
    // The longest text taken. In the 513 case, 100 + 4 + 4 + 409 = 517 bytes follow the length, so
    // it is refused for its size and not for running past the end; the scan then goes on inside
    // those bytes and finds club.
    const std::string long512(512, 'b');
    struct Case {
        const char* label;
        fmf::Bytes block;
        Texts expected;
    };
    // The share of printable text is counted in characters, not bytes: C2 85 a b is four bytes but
    // three characters, of which two are printable, so it is dropped. Its literal is split in two
    // because a and b would otherwise be read as further digits of the hex escape.
    for (const auto& c : {
             Case{"nothing in a short block", join({u32(3), text_bytes("abcd")}), {}},
             Case{"the lead bytes are never a length", join({u32(3), text_bytes("abc"), u32(0)}), {}},
             Case{"texts back to back and between other bytes",
                  join({lead, u32(3), text_bytes("abc"), {0xFF, 0x00}, u32(2), text_bytes("de")}),
                  {"abc", "de"}},
             Case{"a zero length is passed over", join({lead, u32(0), u32(1), text_bytes("x")}), {"x"}},
             Case{"512 bytes are taken", join({lead, u32(512), text_bytes(long512)}), {long512}},
             Case{"513 bytes are not; shorter texts inside them are",
                  join({lead, u32(513), text_bytes(long513.substr(0, 100)), u32(4), text_bytes("club"),
                        text_bytes(long513.substr(0, 409))}),
                  {"club"}},
             Case{"a length past the block's end", join({lead, u32(6), text_bytes("abcde")}), {}},
             Case{"invalid UTF-8", join({lead, u32(3), {'a', 0xC3, 'b'}}), {}},
             Case{"nine printable characters in ten",
                  join({lead, u32(10), text_bytes("abcdefghi\x01"), u32(10), text_bytes("abcdefgh\x01\x01")}),
                  {"abcdefghi\x01"}},
             Case{"C1 controls are not printable; a two-byte letter is one character",
                  join({lead, u32(4),
                        text_bytes("\xC2\x85"
                                   "ab"),
                        u32(5), text_bytes("J\xC3\xB8rn")}),
                  {"J\xC3\xB8rn"}},
             Case{"DEL is not printable",
                  join({lead, u32(2), text_bytes("a\x7F"), u32(1), text_bytes("z")}),
                  {"z"}},
         }) {
        EXPECT_EQ(savefile::summary_texts(c.block), c.expected) << c.label;
    }
}

namespace summary_test {

class SaveFiles : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const fmf::Bytes& bytes) {
        fs::path path = dir_.path() / name;
        testkit::write_bytes(path, bytes);
        return path;
    }
    fs::path write(const std::string& name, const testkit::FmfContainerSpec& spec,
                   const testkit::SaveFileLayout& layout = {}) {
        fs::path path = dir_.path() / name;
        testkit::write_save_file(path, spec, layout);
        return path;
    }
    tessary::Result<savefile::SaveGameSummary> read(const fs::path& path) {
        return savefile::read_save_game_summary(path);
    }

    testkit::TempDir dir_;
};

// Spelled out rather than built from fmf::DECODED_CAP, so a change of that cap has to be made here
// too; 67108864 is 64 MiB.
const std::string ERROR_CAP = "decoded data exceeds the 67108864 B cap";

} // namespace summary_test

using summary_test::SaveFiles;

TEST_F(SaveFiles, ReadsTheSummaryOfACareer) {
    auto block = testkit::summary_block(testkit::career_summary_texts("Wrexham", "Alex Moor"));
    const auto expected =
        summary("Alex Moor", "Wrexham", "26.1.3+2486695", {"Premier Division", "First Division"},
                "2,MALE,ENG,1,3,MALE,ESP,1", EditionId::Fm26);
    for (bool compressed : {true, false}) {
        auto path = write("career.fm", testkit::save_file_spec(block, compressed));
        auto read_back = read(path);
        ASSERT_TRUE(read_back) << read_back.error();
        EXPECT_EQ(*read_back, expected) << "compressed " << compressed;
    }
}

TEST_F(SaveFiles, FindsTheFirstSummaryMemberByItsNameInAnyCase) {
    // With no scope, the text after the build is the manager and the next one the club, so the
    // club tells which member was read.
    auto named = [](const std::string& club) { return testkit::summary_block({"26.0.0", "Manager", club}); };
    testkit::FmfContainerSpec spec;
    spec.kind = "fms";
    spec.manifest_marker = "xyz";
    spec.root.members = {testkit::summary_member(named("Longer"), true, "save_game_summary2"),
                         testkit::fmf_member("world", ".dat", {1, 2, 3}, false)};
    spec.root.folders = {
        {"deeper", {testkit::summary_member(named("Subfolder"), true, "save_game_summary")}, {}}};
    // Added after the folder, yet found before the member inside it: a folder's own members come
    // ahead of those in its subfolders.
    spec.root.members.push_back(testkit::summary_member(named("Capitals"), true, "SAVE_Game_Summary"));
    auto first = read(write("first.fm", spec));
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->club_name, "Capitals");

    spec.root.members.pop_back();
    auto sub = read(write("sub.fm", spec));
    ASSERT_TRUE(sub) << sub.error();
    EXPECT_EQ(sub->club_name, "Subfolder");
}

TEST_F(SaveFiles, AnswersTheFirstProblemAsOneText) {
    using testkit::FmfContainerSpec;
    auto good = testkit::save_file_spec(testkit::summary_block({"26.0.0"}));
    auto good_bytes = testkit::build_fmf_container(good);
    // The content section's length is stored right after its marker, at byte k. Writing the whole
    // file size n there makes the section end at k + n, which is past n.
    const std::size_t k = testkit::section_marker("fms").size();
    // The manifest is the last section, so its start is the file size less its marker and its
    // compressed bytes.
    const std::size_t manifest_at =
        good_bytes.size() - (testkit::section_marker("fmf").size() +
                             testkit::zstd_frame(testkit::fmf_manifest_bytes(good.root)).size());
    auto with_manifest = [&](const fmf::Bytes& packed) { return testkit::build_fmf_container(good, packed); };
    auto with_member = [&](testkit::FmfMemberSpec member) {
        FmfContainerSpec spec = good;
        spec.root.members = {std::move(member)};
        return testkit::build_fmf_container(spec);
    };
    // Overwrites part of a copy and keeps its size; the bytes must fit between at and the
    // container's end, as std::copy does not check.
    auto patched = [&](std::size_t at, const fmf::Bytes& bytes) {
        fmf::Bytes out = good_bytes;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        return out;
    };
    auto far_member = testkit::summary_member(testkit::summary_block({}), false);
    far_member.offset = 1000;
    // This offset is too large for a file position, so the seek itself fails; far_member gets past
    // the seek and fails at the read.
    auto wild_member = far_member;
    wild_member.offset = UINT64_MAX - 10;
    // Zeros compress well, so the stored frame stays small and only decoding it goes one byte over
    // the cap.
    auto big_zeros = testkit::zstd_frame(fmf::Bytes(fmf::DECODED_CAP + 1, 0));
    fmf::Bytes small(63, 0);
    small[0] = 0x02;
    small[1] = 0x01;

    struct Case {
        const char* label;
        fmf::Bytes bytes;
        std::string expected;
    };
    // The cases go in reading order, from the header through the manifest to the member. The
    // manifest's marker is also reported at byte 0, counted from its own section. The manifest cut
    // short announces a string of four bytes and holds one. The member that does not decode starts
    // like a zstd frame, so it is reported and not scanned as stored.
    const Case cases[] = {
        {"63 bytes", fmf::Bytes(good_bytes.begin(), good_bytes.begin() + 63),
         "read header: unexpected end of file"},
        {"no marker at byte 0", patched(0, {0x03}), "no .fmf section marker at byte 0"},
        {"a marker without its end", patched(2, fmf::Bytes(20, 'a')), "malformed section marker at byte 0"},
        {"the content section past the end", patched(k, u32(static_cast<std::uint32_t>(good_bytes.size()))),
         "content section runs past EOF (" + std::to_string(k + good_bytes.size()) +
             " >= " + std::to_string(good_bytes.size()) + ")"},
        {"no marker at the manifest", patched(manifest_at, {0x00}), "no .fmf section marker at byte 0"},
        {"a manifest that is not zstd", with_manifest({1, 2, 3, 4, 5}),
         "manifest zstd: Unknown frame descriptor"},
        {"a manifest decoding past the cap", with_manifest(big_zeros),
         "manifest zstd: " + summary_test::ERROR_CAP},
        {"a manifest cut short", with_manifest(testkit::zstd_frame({4, 0, 0, 0, 'r'})),
         "manifest string oob"},
        {"no summary member", with_member(testkit::fmf_member("save_game_summary_", ".sgs", {1}, false)),
         "no `save_game_summary` member in this save (1 members)"},
        {"a member past the end of the file", with_member(far_member), "read member: unexpected end of file"},
        {"a member no seek reaches", with_member(wild_member), "seek: Invalid argument (os error 22)"},
        {"a member that does not decode",
         with_member(testkit::summary_member({0x28, 0xB5, 0x2F, 0xFD, 0x00}, false)),
         "`save_game_summary` zstd: incomplete frame"},
        {"a member decoding past the cap", with_member(testkit::summary_member(big_zeros, false)),
         "`save_game_summary` zstd: " + summary_test::ERROR_CAP},
    };
    for (const auto& c : cases) {
        auto answer = read(write("case.fm", c.bytes));
        ASSERT_FALSE(answer) << c.label;
        EXPECT_EQ(answer.error(), c.expected) << c.label;
    }
    auto missing = dir_.path() / "missing.fm";
    EXPECT_EQ(read(missing).error(), "open " + missing.string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(read(dir_.path()).error(), "read header: Is a directory (os error 21)");
    // A pipe without a writer answers at once.
    const auto pipe = dir_.path() / "pipe.fm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening works and the seek is what fails, since a pipe has no position; the directory above
    // also opens, but fails at the first read.
    EXPECT_EQ(read(pipe).error(), "seek: Illegal seek (os error 29)");
}

TEST_F(SaveFiles, ABlockThatIsNotZstdIsScannedAsStored) {
    // No bytes, only three of the four bytes that open a zstd frame, and plain texts: none is
    // recognised as zstd, so the answer has to match a direct scan.
    for (const auto& block :
         {fmf::Bytes{}, fmf::Bytes{0x28, 0xB5, 0x2F}, testkit::summary_block({"27.1.0", "Sam"})}) {
        auto answer = read(write("plain.fm", testkit::save_file_spec(block, false)));
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, savefile::summary_from_texts(savefile::summary_texts(block)));
    }
}

TEST_F(SaveFiles, ReadsAManifestTailUpToOneMebibyte) {
    auto spec = testkit::save_file_spec(testkit::summary_block({"26.0.0", "Alex Moor"}));
    // 1048576 is 1024 * 1024, the largest tail taken; one byte more is refused.
    auto at_cap = read(write("at-cap.fm", spec, {.manifest_tail = 1048576}));
    ASSERT_TRUE(at_cap) << at_cap.error();
    EXPECT_EQ(at_cap->manager_name, "Alex Moor");
    auto over = read(write("over.fm", spec, {.manifest_tail = 1048577}));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "manifest tail 1048577 B exceeds the 1048576 B cap");
}

TEST_F(SaveFiles, ReadsASummaryBlockUpToEightMebibytes) {
    // The member is set to offset 0 and a chosen length, so that it covers the content hole in
    // place of the empty block it was built with.
    auto spec_of = [](std::uint64_t length) {
        auto spec = testkit::save_file_spec({}, false);
        spec.root.members.front().offset = 0;
        spec.root.members.front().length = length;
        return spec;
    };
    auto at_cap = read(write("at-cap.fm", spec_of(8388608), {.content_hole = 8388608}));
    ASSERT_TRUE(at_cap) << at_cap.error();
    EXPECT_EQ(*at_cap, summary({}, {}, {}, {}, {}, EditionId::Unknown));
    auto over = read(write("over.fm", spec_of(8388609), {.content_hole = 8388609}));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "`save_game_summary` block is 8388609 B, over the 8388608 B cap");
}
