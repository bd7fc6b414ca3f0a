/*
 * Checks the reading and writing of .fmf containers: section markers, the compressed manifest,
 * member blocks with or without encryption, and the probing of members for kind and edition. Most
 * tests describe a container as a spec, let the test builder turn it into bytes, and compare the
 * reader's payload or exact error text. Damaged files are made by changing the spec before it is
 * built, or by handing in manifest bytes written by hand. The cipher is checked against single AES
 * blocks from OpenSSL, and the writer by reading its output back.
 */
#include "fmf/container.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "fmf_container_builder.hpp"

namespace {
namespace fmf_container_test {

using tessary::Result;
using tessary::fmf::Bytes;
using tessary::fmf::FileKind;
using namespace tessary::testkit;
using tessary::compat::EditionId;

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

const Bytes TACTIC = text_bytes("tactic payload");
const Bytes OTHER = text_bytes("another payload");

// A container with one member in the root folder. The kind names the section marker while afe
// decides how the block is encoded; they are set apart so that a test can make them disagree.
FmfContainerSpec one_member(std::string kind, bool afe, std::string type = ".tac") {
    FmfContainerSpec spec;
    spec.kind = std::move(kind);
    spec.root.members.push_back(fmf_member("a", std::move(type), TACTIC, afe));
    return spec;
}

// Takes the spec by value and changes it before the bytes are laid out, so the change goes into a
// container that is otherwise built as usual.
Bytes with(FmfContainerSpec spec, const std::function<void(FmfContainerSpec&)>& change) {
    change(spec);
    return build_fmf_container(spec);
}

// The given bytes go into a valid zstd frame as they are, so the reader gets past decompression
// and fails, if at all, while parsing the manifest.
Bytes raw_manifest(const Bytes& manifest) {
    FmfContainerSpec spec;
    return build_fmf_container(spec, zstd_frame(manifest));
}

Bytes concat(std::vector<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The afe kind marker (9 bytes) and a content header of 17 bytes with no members: the content data is
// empty and the manifest marker belongs at byte 26.
Bytes empty_content_header() {
    // After the marker come two numbers of eight bytes each, low byte first and both 17, then one
    // last byte, 3. Header length and total length are equal, which leaves no content.
    return Bytes{0x02, 0x01, 'a', 'f', 'e', 0x2E, 0x08, 0x00, 0x00, 17, 0, 0, 0,
                 0,    0,    0,   0,   17,  0,    0,    0,    0,    0,  0, 0, 3};
}

// The error of a result, or a text no error reads when it holds a value.
template <class T> std::string error_of(const Result<T>& result) {
    return result ? std::string("(a value)") : result.error();
}

// Cuts a copy; the count must not exceed the size, because resize would then append zeros instead.
Bytes first_bytes(Bytes bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

// Writes the number with its low byte first, the order of the container's counts and lengths: 100
// becomes 64 00 00 00 in hex.
Bytes u32_bytes(std::uint32_t value) {
    return Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// One file, the member type asked for, and the payload or exact error text that reading it has to
// give.
struct MemberCase {
    std::string label;
    Bytes file;
    std::string wanted;
    Result<Bytes> expected;
};

TEST(FmfMember, ReadsMembersAndReportsTheFirstProblem) {
    // The root has no member of its own, so the reader has to go down into the folder to find one.
    auto subfolder_spec = [] {
        FmfContainerSpec spec;
        spec.root.folders.push_back({"sub", {fmf_member("deep", ".tac", TACTIC, true)}, {}});
        return spec;
    };
    // The folder's member carries another payload, which would show if it were taken before the
    // root's member.
    auto root_and_sub = [] {
        FmfContainerSpec spec;
        spec.root.folders.push_back({"sub", {fmf_member("deep", ".tac", OTHER, true)}, {}});
        spec.root.members.push_back(fmf_member("top", ".tac", TACTIC, true));
        return spec;
    };
    // Both types match once case is ignored, and the payloads differ, so the answer shows that the
    // first one was taken.
    auto two_at_root = [] {
        FmfContainerSpec spec;
        spec.root.members.push_back(fmf_member("one", ".TAC", TACTIC, true));
        spec.root.members.push_back(fmf_member("two", ".tac", OTHER, true));
        return spec;
    };
    // The entry has its three numbers, 24 bytes, but just 10 of the 16 bytes of times, and no
    // subfolder count follows.
    Bytes times_cut =
        raw_manifest(concat({u32_bytes(4), text_bytes("root"), u32_bytes(1), u32_bytes(1), text_bytes("a"),
                             u32_bytes(4), text_bytes(".tac"), Bytes(24, 0), Bytes(10, 0)}));
    // The first cases settle what a marker may be: a name of up to 14 bytes, empty allowed, closed
    // by 2E 08 00 00. The exact name "afe" makes the reader decrypt the blocks; any other, "AFE"
    // included, means plain zstd. The later cases go through the file in reading order: content
    // header, manifest marker, manifest, member lookup, block. The type asked for loses its
    // leading dots and ignores case when matching, but an error text keeps the caller's case, so
    // "..TAC" is reported as ".TAC".
    std::vector<MemberCase> cases = {
        {"afe member", build_fmf_container(one_member("afe", true)), ".tac", TACTIC},
        {"plain member under another kind", build_fmf_container(one_member("plain", false)), ".tac", TACTIC},
        {"AFE is not afe: plain blocks", build_fmf_container(one_member("AFE", false)), ".tac", TACTIC},
        {"AFE is not afe: an afe block is no zstd frame", build_fmf_container(one_member("AFE", true)),
         ".tac", tessary::fail("Unknown frame descriptor")},
        {"empty kind name", build_fmf_container(one_member("", false)), ".tac", TACTIC},
        {"14-byte kind name", build_fmf_container(one_member("abcdefghijklmn", false)), ".tac", TACTIC},
        {"15-byte kind name", build_fmf_container(one_member("abcdefghijklmno", false)), ".tac",
         tessary::fail("malformed section marker at byte 0")},
        {"manifest marker of any name",
         with(one_member("afe", true), [](auto& s) { s.manifest_marker = "xyz"; }), ".tac", TACTIC},
        {"no kind marker", Bytes{0x02, 0x02, 0x2E, 0x08, 0, 0}, ".tac",
         tessary::fail("no .fmf section marker at byte 0")},
        {"kind marker cut off", Bytes{0x02, 0x01, 'a', 'f'}, ".tac",
         tessary::fail("malformed section marker at byte 0")},
        {"2E not followed by 08 00 00", Bytes{0x02, 0x01, 'a', 0x2E, 0x08, 0x01, 0x00}, ".tac",
         tessary::fail("malformed section marker at byte 0")},
        {"content header cut off", Bytes{0x02, 0x01, 0x2E, 0x08, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         ".tac", tessary::fail("unexpected end")},
        {"T below H", with(one_member("afe", true), [](auto& s) { s.total = 16; }), ".tac",
         tessary::fail("content section out of range")},
        {"T past the end of the file", with(one_member("afe", true), [](auto& s) { s.total = 100000; }),
         ".tac", tessary::fail("content section out of range")},
        {"file ends after the content", empty_content_header(), ".tac",
         tessary::fail("no .fmf section marker at byte 26")},
        {"manifest marker malformed", concat({empty_content_header(), {0x02, 0x01, 'f', 0x2E, 0x09, 0, 0}}),
         ".tac", tessary::fail("malformed section marker at byte 26")},
        {"manifest not zstd", build_fmf_container(FmfContainerSpec{}, text_bytes("not zstd")), ".tac",
         tessary::fail("manifest zstd: Unknown frame descriptor")},
        {"H = T = 20: empty content data",
         with(one_member("afe", true),
              [](auto& s) {
                  // A header as long as the whole section leaves no content, while the member
                  // still claims 5 bytes.
                  s.header_length = 20;
                  s.total = 20;
                  s.root.members[0].block.clear();
                  s.root.members[0].length = 5;
              }),
         ".tac", tessary::fail("member block out of range")},
        {"member length one past the content",
         with(one_member("afe", true),
              [](auto& s) { s.root.members[0].length = s.root.members[0].block.size() + 1; }),
         ".tac", tessary::fail("member block out of range")},
        {"member offset and length overflow",
         with(one_member("afe", true),
              [](auto& s) {
                  // The largest offset plus a length of 2 wraps round to 1, which a check by plain
                  // addition would accept. The reader has to refuse it as out of range.
                  s.root.members[0].offset = std::numeric_limits<std::uint64_t>::max();
                  s.root.members[0].length = 2;
              }),
         ".tac", tessary::fail("member block out of range")},
        {"subfolder member", build_fmf_container(subfolder_spec()), "tac", TACTIC},
        {"root member before a subfolder member", build_fmf_container(root_and_sub()), "tac", TACTIC},
        {"first of two matches, case ignored", build_fmf_container(two_at_root()), ".tac", TACTIC},
        {"wanted without dot", build_fmf_container(one_member("afe", true)), "tac", TACTIC},
        {"wanted with dots, upper case", build_fmf_container(one_member("afe", true)), "..TAC", TACTIC},
        {"member type without dot", build_fmf_container(one_member("afe", true, "TaC")), ".tac", TACTIC},
        {"none: .tac", build_fmf_container(one_member("afe", true, ".slf")), ".tac",
         tessary::fail("no .tac member in this file")},
        {"none: tac", build_fmf_container(one_member("afe", true, ".slf")), "tac",
         tessary::fail("no .tac member in this file")},
        {"none: ..TAC keeps the caller's case", build_fmf_container(one_member("afe", true, ".slf")), "..TAC",
         tessary::fail("no .TAC member in this file")},
        {"plain block not zstd",
         with(one_member("plain", false), [](auto& s) { s.root.members[0].block = text_bytes("junk"); }),
         ".tac", tessary::fail("Unknown frame descriptor")},
        {"afe block not zstd inside",
         with(one_member("afe", true),
              [](auto& s) {
                  // Keeps the 40 bytes of lengths, key and iv and puts four bytes of ciphertext
                  // behind them. The block passes its own checks and fails only in zstd, which the
                  // prefix of the error text shows.
                  s.root.members[0].block.resize(40);
                  s.root.members[0].block.insert(s.root.members[0].block.end(), 4, 0x55);
              }),
         ".tac", tessary::fail("afe zstd decode: Unknown frame descriptor")},
        {"manifest string past its end", raw_manifest(concat({u32_bytes(100), text_bytes("abc")})), ".tac",
         tessary::fail("manifest string oob")},
        {"manifest without a folder name length", raw_manifest(Bytes{1, 0}), ".tac",
         tessary::fail("unexpected end")},
        {"entry count beyond the manifest's bytes",
         raw_manifest(concat({u32_bytes(0), u32_bytes(0xFFFFFFFF)})), ".tac",
         tessary::fail("unexpected end")},
        {"subfolder count beyond the manifest's bytes",
         raw_manifest(concat({u32_bytes(0), u32_bytes(0), u32_bytes(0xFFFFFFFF)})), ".tac",
         tessary::fail("unexpected end")},
        {"member u64 cut off",
         raw_manifest(concat({u32_bytes(0), u32_bytes(1), u32_bytes(1), text_bytes("a"), u32_bytes(4),
                              text_bytes(".tac"), Bytes(20, 0)})),
         ".tac", tessary::fail("unexpected end")},
        {"times cut off, then the subfolder count", times_cut, ".tac", tessary::fail("unexpected end")},
    };
    // Comparing whole results covers both kinds of case, the payload and the exact error text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tessary::fmf::read_fmf_member(c.file, c.wanted), c.expected);
    }
}

TEST(FmfMember, MarkerPositionsInTextsAreTheCallersStart) {
    // The first marker starts at byte 3 and is 2 + 15 + 4 = 21 bytes long, so the second, with its
    // empty name, starts at byte 24 and ends with the data.
    Bytes bytes = concat({Bytes{0xAA, 0xBB, 0xCC}, section_marker("abcdefghijklmno"), section_marker("")});
    EXPECT_EQ(error_of(tessary::fmf::read_section_marker(bytes, 1)), "no .fmf section marker at byte 1");
    // The name of 15 bytes is one too long for a marker, and the position reported is where the
    // caller started, not where the scan gave up.
    EXPECT_EQ(error_of(tessary::fmf::read_section_marker(bytes, 3)), "malformed section marker at byte 3");
    // Starting right at the end of the data has to give the error too, not a read past it.
    EXPECT_EQ(error_of(tessary::fmf::read_section_marker(bytes, bytes.size())),
              "no .fmf section marker at byte " + std::to_string(bytes.size()));
    auto empty = tessary::fmf::read_section_marker(bytes, 3 + 21);
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->name, "");
    EXPECT_EQ(empty->end, bytes.size());
    // Bytes of a name are taken as Latin-1: E9 is one character and comes out as the two UTF-8
    // bytes C3 A9.
    auto latin1 = tessary::fmf::read_section_marker(Bytes{0x02, 0x01, 0xE9, 0x2E, 0x08, 0, 0}, 0);
    ASSERT_TRUE(latin1);
    EXPECT_EQ(latin1->name, "\xC3\xA9");
}

TEST(FmfManifest, FlattensFoldersDepthFirstAndReplacesInvalidUtf8) {
    // FF is not valid UTF-8, so it is replaced by U+FFFD, which is EF BF BD in UTF-8.
    FmfFolderSpec root{"r\xFF", {{"m1", ".a", {}, 1, {}, {}}}, {}};
    // The folder s11 lies inside s1, so its member m3 has to come before m4 in s2: a folder is
    // finished with all it contains before its sibling starts.
    root.folders.push_back(
        {"s1", {{"m2", ".b", {}, 2, {}, {}}}, {{"s11", {{"m3", ".c", {}, 3, {}, {}}}, {}}}});
    root.folders.push_back({"s2", {{"m4", ".d", {}, 4, {}, {}}}, {}});
    auto manifest = tessary::fmf::read_fmf_manifest(fmf_manifest_bytes(root));
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->root_name, "r\xEF\xBF\xBD");
    std::vector<std::string> names;
    for (const auto& entry : manifest->entries)
        names.push_back(entry.name + entry.type + std::to_string(entry.size));
    EXPECT_EQ(names, (std::vector<std::string>{"m1.a1", "m2.b2", "m3.c3", "m4.d4"}));
}

// Wraps a leaf folder in the given number of outer ones. The one member sits in the leaf, so
// finding it proves that the reader went all the way down.
FmfFolderSpec nested(std::size_t levels) {
    FmfFolderSpec folder{"leaf", {{"x", ".tac", {}, 0, {}, {}}}, {}};
    for (std::size_t i = 0; i < levels; ++i)
        folder = FmfFolderSpec{"f", {}, {folder}};
    return folder;
}

TEST(FmfManifest, BoundsFolderNesting) {
    // 64 levels below the root are the most that is read; one more is refused.
    auto deepest = tessary::fmf::read_fmf_manifest(fmf_manifest_bytes(nested(64)));
    ASSERT_TRUE(deepest) << deepest.error();
    EXPECT_EQ(deepest->entries.size(), 1u);
    EXPECT_EQ(error_of(tessary::fmf::read_fmf_manifest(fmf_manifest_bytes(nested(65)))),
              "manifest nesting too deep");
    // A chain far deeper than any stack allows, made of subfolder counts alone.
    Bytes chain;
    // Each round adds a folder of 12 bytes: name length 0, entry count 0, subfolder count 1. The
    // reader has to stop at its bound and must not go down all 200000 levels.
    for (int i = 0; i < 200000; ++i)
        chain.insert(chain.end(), {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(error_of(tessary::fmf::read_fmf_manifest(chain)), "manifest nesting too deep");
}

TEST(FmfDecodeCap, StopsPastTheCapWithTheStepsPrefix) {
    constexpr std::size_t cap = tessary::fmf::DECODED_CAP;
    // One byte past the cap and exactly the cap, to show that the cap itself is still allowed.
    Bytes over(cap + 1, 0);
    Bytes exact(cap, 0);
    std::string cap_text = "decoded data exceeds the 67108864 B cap";

    // The error starts with the step that hit the cap: the manifest here, the afe decoding further
    // down. A plain member has no prefix.
    EXPECT_EQ(error_of(tessary::fmf::read_fmf_member(
                  build_fmf_container(FmfContainerSpec{}, zstd_frame(over, 1)), ".tac")),
              "manifest zstd: " + cap_text);

    FmfContainerSpec plain;
    plain.kind = "plain";
    // The frame is put in ready made, so the block decodes to one byte more than the cap.
    plain.root.members.push_back({"big", ".tac", zstd_frame(over, 1), over.size(), {}, {}});
    EXPECT_EQ(error_of(tessary::fmf::read_fmf_member(build_fmf_container(plain), ".tac")), cap_text);

    FmfContainerSpec afe;
    afe.root.members.push_back(fmf_member("big", ".tac", over, true));
    EXPECT_EQ(error_of(tessary::fmf::read_fmf_member(build_fmf_container(afe), ".tac")),
              "afe zstd decode: " + cap_text);

    // Frames that hide their size decode to the cap and no further.
    Bytes two_frames = concat({zstd_frame(Bytes(cap / 2, 1), 1), zstd_frame(Bytes(cap / 2 + 1, 2), 1)});
    // Neither frame passes the cap alone: 33554432 and 33554433 bytes together make 67108865, one
    // too many. The cap therefore has to count over all frames of a block and not start afresh
    // with each.
    EXPECT_EQ(
        error_of(tessary::fmf::decrypt_afe_block(concat(
            {u32_bytes(16), u32_bytes(16), Bytes(32, 0), *tessary::fmf::aes128_ctr(two_frames, {}, {})}))),
        "afe zstd decode: " + cap_text);

    FmfContainerSpec at_cap;
    // The same plain container with one byte less is read in full.
    at_cap.kind = "plain";
    at_cap.root.members.push_back({"big", ".tac", zstd_frame(exact, 1), exact.size(), {}, {}});
    auto read = tessary::fmf::read_fmf_member(build_fmf_container(at_cap), ".tac");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->size(), cap);
}

TEST(FmfAfeBlock, ChecksItsHeaderAndLengths) {
    struct Case {
        std::string label;
        Bytes block;
        Result<Bytes> expected;
    };
    // Serves as key and iv at once, 16 bytes each, matching the two arrays of sevens given to the
    // cipher below.
    Bytes keys(32, 7);
    // A block starts with the two lengths of 4 bytes each, then key and iv of 16 bytes each, 40
    // bytes in all. Seven bytes cannot hold the second length, and 39 are one short. A wrong iv
    // length is reported even if the block is long enough for it. Exactly 40 bytes mean an empty
    // ciphertext, which gives an empty payload and no zstd error. A frame that lacks its last two
    // bytes is reported as incomplete instead of giving part of the payload.
    std::vector<Case> cases = {
        {"7 bytes", Bytes(7, 16), tessary::fail("unexpected end")},
        {"16/32 though long enough", concat({u32_bytes(16), u32_bytes(32), Bytes(64, 0)}),
         tessary::fail("unexpected afe key/iv length 16/32 (expected 16/16)")},
        {"39 bytes", concat({u32_bytes(16), u32_bytes(16), Bytes(31, 0)}),
         tessary::fail("afe block too short")},
        {"40 bytes: empty ciphertext, nothing decoded", concat({u32_bytes(16), u32_bytes(16), keys}),
         Bytes{}},
        {"ciphertext that deciphers to a cut-off frame",
         concat({u32_bytes(16), u32_bytes(16), keys,
                 *tessary::fmf::aes128_ctr(first_bytes(zstd_frame(TACTIC), zstd_frame(TACTIC).size() - 2),
                                           {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
                                           {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7})}),
         tessary::fail("afe zstd decode: incomplete frame")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tessary::fmf::decrypt_afe_block(c.block), c.expected);
    }
}

// Enciphers one block in ECB mode straight through OpenSSL. In counter mode that is the keystream
// block for the counter value given, so it serves as a reference that does not depend on
// aes128_ctr.
std::array<std::uint8_t, 16> aes_block(const std::array<std::uint8_t, 16>& key,
                                       const std::array<std::uint8_t, 16>& in) {
    std::array<std::uint8_t, 16> out{};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
    // With padding off, one whole block leaves nothing over, so no final call is needed.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out.data(), &written, in.data(), 16);
    EVP_CIPHER_CTX_free(context);
    return out;
}

TEST(FmfAfeBlock, CounterIsTheWhole128BitBlockAndWrapsToZero) {
    std::array<std::uint8_t, 16> key{};
    // Gives the key sixteen different bytes, 00, 11, 22 and so on up to FF in hex, so that a
    // mix-up in their order would change the result.
    for (std::size_t i = 0; i < 16; ++i)
        key[i] = static_cast<std::uint8_t>(i * 17);
    struct Case {
        std::array<std::uint8_t, 16> iv;
        std::array<std::uint8_t, 16> next; // the counter of keystream block 1
    };
    // The largest counter: adding one has to wrap the whole block round to zero.
    std::array<std::uint8_t, 16> all_ff;
    all_ff.fill(0xFF);
    // The low eight bytes are full, so adding one has to carry into byte 7. A counter of just 64
    // bits would lose that carry and repeat zeros there.
    std::array<std::uint8_t, 16> low_ff{};
    for (std::size_t i = 8; i < 16; ++i)
        low_ff[i] = 0xFF;
    std::array<std::uint8_t, 16> carried{};
    carried[7] = 1;
    std::vector<Case> cases = {{all_ff, {}}, {low_ff, carried}};
    for (const auto& c : cases) {
        // Enciphering zeros gives the keystream itself, which can be compared with the single
        // blocks directly.
        Bytes zeros(40, 0); // two whole blocks and a partial one
        auto stream = tessary::fmf::aes128_ctr(zeros, key, c.iv);
        ASSERT_TRUE(stream);
        auto first = aes_block(key, c.iv);
        auto second = aes_block(key, c.next);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), stream->begin()));
        // The second keystream block starts at byte 16 and is the one that depends on how the
        // counter was stepped.
        EXPECT_TRUE(std::equal(second.begin(), second.end(), stream->begin() + 16));
        // Deciphering is enciphering.
        EXPECT_EQ(*tessary::fmf::aes128_ctr(*stream, key, c.iv), zeros);
    }
}

TEST(FmfAfeBlock, WriterRoundTripsThroughTheReader) {
    // A fixed key and iv make the header predictable. The iv of all FF also takes the counter
    // through its wrap in this round trip.
    tessary::fmf::AfeKeyIv fixed;
    fixed.key.fill(0xA5);
    fixed.iv.fill(0xFF);
    Bytes payload = concat({member_payload("fls", {0x02, 0x00, 0x01, 0x75}), Bytes(5000, 'x')});
    auto block =
        tessary::fmf::encode_afe_block(payload, [&]() -> Result<tessary::fmf::AfeKeyIv> { return fixed; });
    ASSERT_TRUE(block) << block.error();
    // The layout of the block: the two lengths in bytes 0 to 7, the key in 8 to 23 and the iv in
    // 24 to 39.
    EXPECT_EQ(Bytes(block->begin(), block->begin() + 8), concat({u32_bytes(16), u32_bytes(16)}));
    EXPECT_EQ(Bytes(block->begin() + 8, block->begin() + 24), Bytes(16, 0xA5));
    EXPECT_EQ(Bytes(block->begin() + 24, block->begin() + 40), Bytes(16, 0xFF));
    EXPECT_EQ(tessary::fmf::decrypt_afe_block(*block), payload);

    // An error from the key source has to come back unchanged, with no block written.
    auto failing = tessary::fmf::encode_afe_block(payload, []() -> Result<tessary::fmf::AfeKeyIv> {
        return tessary::fail("random source unavailable");
    });
    EXPECT_EQ(error_of(failing), "random source unavailable");

    // Fresh random keys: two encodings differ, both read back, and the keys are version-4 UUIDs.
    auto one = tessary::fmf::encode_afe_block(payload);
    auto two = tessary::fmf::encode_afe_block(payload);
    ASSERT_TRUE(one && two);
    EXPECT_NE(*one, *two);
    // Byte 8 starts the key and byte 24 the iv. In a version-4 UUID the high half of byte 6 is 4,
    // and the top two bits of byte 8 are binary 10, which is 2.
    for (std::size_t at : {8u, 24u}) {
        EXPECT_EQ((*one)[at + 6] >> 4, 4);
        EXPECT_EQ((*one)[at + 8] >> 6, 2);
    }

    // A whole container written with the writer's pieces reads back.
    Bytes manifest;
    // Starts the root folder by hand: name length 4, the name, and an entry count of 1. The entry
    // has to follow directly.
    manifest.insert(manifest.end(), {4, 0, 0, 0, 'r', 'o', 'o', 't', 1, 0, 0, 0});
    // The type is five characters long on purpose: four are written, so ".slfX" comes back as
    // ".slf". The offset is 0 because the block is the first in the content.
    tessary::fmf::write_manifest_entry(manifest, "list", ".slfX", 0, one->size(), payload.size());
    // A subfolder count of 0 closes the root folder; without it the manifest would end too early.
    manifest.insert(manifest.end(), {0, 0, 0, 0});
    // The sum is 12 bytes for the folder's start, then name length, name, type length and type at
    // 4 each, 24 for offset, length and size, 16 for the times, and 4 for the subfolder count.
    EXPECT_EQ(manifest.size(), 12u + 4 + 4 + 4 + 4 + 24 + 16 + 4);
    FmfContainerSpec spec;
    spec.root.members.push_back({"list", ".slf", *one, payload.size(), {}, {}});
    // The handwritten manifest goes in as a finished frame, so the spec supplies the member's
    // block and the writer's entry says where it lies.
    auto file = build_fmf_container(spec, zstd_frame(manifest, 19));
    auto entries = tessary::fmf::read_fmf_manifest(manifest);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->entries.size(), 1u);
    EXPECT_EQ(entries->entries[0].type, ".slf");
    EXPECT_EQ(entries->entries[0].size, payload.size());
    auto probe = tessary::fmf::find_shortlist_member(file);
    ASSERT_TRUE(probe) << probe.error();
    EXPECT_EQ(probe->payload, payload);
    EXPECT_EQ(probe->kind, FileKind::ShortlistPlayer);
    EXPECT_EQ(probe->editions, (std::vector<EditionId>{EditionId::Fm26, EditionId::Fm27}));
}

TEST(FmfProbe, HeadersEditionsAndShortlistKinds) {
    struct HeaderCase {
        std::string label;
        Bytes payload;
        std::optional<tessary::fmf::MemberHeader> header;
    };
    // The header gives the tag and the four bytes behind it as hex text. Nine bytes are one too
    // few, since the whole header takes ten, and a dash is no valid character in a tag.
    std::vector<HeaderCase> headers = {
        {"shortlist header", member_payload("fls", {0x02, 0x00, 0x01, 0x75}),
         tessary::fmf::MemberHeader{"fls", "02000175"}},
        {"9 bytes", first_bytes(member_payload("fls", {0x02, 0x00, 0x01, 0x75}), 9), std::nullopt},
        {"tag with a dash", member_payload("f-s", {0x02, 0x00, 0x01, 0x75}), std::nullopt},
        {"byte 5 not 2E",
         [] {
             auto p = member_payload("fls", {0x02, 0x00, 0x01, 0x75});
             p[5] = 0x2F;
             return p;
         }(),
         std::nullopt},
    };
    for (const auto& c : headers) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tessary::fmf::parse_member_header(c.payload), c.header);
    }

    struct ProbeCase {
        std::string label;
        std::vector<std::pair<std::string, Bytes>> members; // type, payload
        std::function<Result<tessary::fmf::MemberProbe>(tessary::fmf::ByteView)> find;
        Result<std::pair<FileKind, std::vector<EditionId>>> expected;
    };
    // The two tactic headers share their tag and first three bytes; what follows tells the
    // editions apart. The shortlist headers further down belong to both editions.
    auto fm26_tactic = member_payload("cat", {0x22, 0x00, 0x22, 0x42});
    auto fm27_tactic = member_payload("cat", {0x22, 0x00, 0x22, 0x44, 0x01});
    auto players = member_payload("fls", {0x02, 0x00, 0x01, 0x75});
    auto staff = member_payload("fss", {0x02, 0x00, 0x01, 0x00});
    auto tac = [](auto bytes) { return tessary::fmf::find_tac_member(bytes); };
    auto shortlist = [](auto bytes) { return tessary::fmf::find_shortlist_member(bytes); };
    using Found = std::pair<FileKind, std::vector<EditionId>>;
    // The kind comes from the member's type and the editions from its header. A header that does
    // not fit the kind, or none at all, still gives the kind, with an empty list of editions. A
    // player list wins over a staff list whichever comes first in the file.
    std::vector<ProbeCase> probes = {
        {"FM26 tactic", {{".tac", fm26_tactic}}, tac, Found{FileKind::Tactic, {EditionId::Fm26}}},
        {"FM27 tactic", {{".tac", fm27_tactic}}, tac, Found{FileKind::Tactic, {EditionId::Fm27}}},
        {"tactic with a shortlist tag", {{".tac", players}}, tac, Found{FileKind::Tactic, {}}},
        {"tactic without header", {{".tac", TACTIC}}, tac, Found{FileKind::Tactic, {}}},
        {"no tactic", {{".slf", players}}, tac, tessary::fail("no .tac member in this file")},
        {"staff then players: players",
         {{".ssf", staff}, {".slf", players}},
         shortlist,
         Found{FileKind::ShortlistPlayer, {EditionId::Fm26, EditionId::Fm27}}},
        {"players then staff: players",
         {{".slf", players}, {".ssf", staff}},
         shortlist,
         Found{FileKind::ShortlistPlayer, {EditionId::Fm26, EditionId::Fm27}}},
        {"staff",
         {{".ssf", staff}},
         shortlist,
         Found{FileKind::ShortlistStaff, {EditionId::Fm26, EditionId::Fm27}}},
        {"staff tag in a player list", {{".slf", staff}}, shortlist, Found{FileKind::ShortlistPlayer, {}}},
        {"neither",
         {{".tac", fm26_tactic}},
         shortlist,
         tessary::fail("no .slf/.ssf member in this shortlist file")},
    };
    for (const auto& c : probes) {
        SCOPED_TRACE(c.label);
        FmfContainerSpec spec;
        for (const auto& [type, payload] : c.members)
            spec.root.members.push_back(fmf_member("m", type, payload, true));
        auto found = c.find(build_fmf_container(spec));
        // A case that expects an error ends here, because there is no probe to look into.
        if (!c.expected) {
            EXPECT_EQ(error_of(found), c.expected.error());
            continue;
        }
        ASSERT_TRUE(found) << found.error();
        EXPECT_EQ(found->kind, c.expected->first);
        EXPECT_EQ(found->editions, c.expected->second);
    }
    // A damaged container reports the shortlist text too.
    EXPECT_EQ(error_of(tessary::fmf::find_shortlist_member(Bytes{1, 2, 3})),
              "no .slf/.ssf member in this shortlist file");
}

TEST(FmfHex, EncodesLowerCaseAndDecodesEitherCase) {
    // The text is not empty at the start, which shows that encoding appends to it instead of
    // replacing it.
    std::string text = "x";
    tessary::fmf::hex_encode_into(Bytes{0x0A, 0xFF}, text);
    EXPECT_EQ(text, "x0aff");
    EXPECT_EQ(tessary::fmf::hex_decode("0AFF"), (Bytes{0x0A, 0xFF}));
    EXPECT_EQ(tessary::fmf::hex_decode("0aff10"), (Bytes{0x0A, 0xFF, 0x10}));
}

} // namespace fmf_container_test
} // namespace
