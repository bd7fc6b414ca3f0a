/*
 * Checks the shortlist file format in both directions: files are written by write_shortlist_fmf
 * and read back, or assembled byte by byte with the container builder to reach states the writer
 * does not produce. Reading is tested at two levels. read_shortlist_fmf parses the first list
 * member it finds, while read_gated_shortlist also refuses payload headers it does not know before
 * the list is parsed. One export under a counting key source is compared with fixed bytes, which
 * pins the layout of the whole file.
 */
#include "shortlist_fmf/shortlist.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fmf/container.hpp"
#include "fmf_container_builder.hpp"

namespace {
namespace shortlist_test {

using tessary::Result;
using tessary::fmf::AfeKeyIv;
using tessary::fmf::Bytes;
using namespace tessary::shortlist_fmf;
using namespace tessary::testkit;

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string hex(const Bytes& bytes) {
    std::string text;
    tessary::fmf::hex_encode_into(bytes, text);
    return text;
}

std::string hex_text(std::string_view text) {
    return hex(text_bytes(text));
}

Bytes u32_bytes(std::uint32_t value) {
    // Least significant byte first, as the format stores its lengths, counts and uids: 29 becomes
    // 1d 00 00 00.
    return Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes concat(std::vector<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Key and IV that count up from 00 with every block drawn: the same file every run.
tessary::fmf::AfeKeyIvSource counting_key_iv() {
    // The counter is shared, so copies of the returned function go on counting together. Each draw
    // takes 16 bytes of key and 16 of IV: the first gives 00 to 1f, the second 20 to 3f, the third
    // 40 to 5f.
    auto next = std::make_shared<std::uint8_t>(0);
    return [next]() -> Result<AfeKeyIv> {
        AfeKeyIv drawn;
        for (auto& byte : drawn.key)
            byte = (*next)++;
        for (auto& byte : drawn.iv)
            byte = (*next)++;
        return drawn;
    };
}

template <class T> std::string error_of(const Result<T>& result) {
    // A result that unexpectedly holds a value gives this marker, so a comparison with an error
    // text fails with a readable message.
    return result ? std::string("(a value)") : result.error();
}

// An FM27 players list "Scouts" of the uids 7 and 4294967297 under counting_key_iv().
const std::string GOLDEN_EXPORT =
    // The afe marker and the content header (T = 319, H = 17)
    "02016166652e0800003f01000000000000110000000000000003"
    // Details: key/IV lengths, key 00..0f, IV 10..1f, the enciphered frame
    "1000000010000000000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2f4bc089c1a96e6d"
    "904ae8128ff9fdf2bcc6c519d80c82520a382427d9a68d4085736c2b7cb6acf431cfda69fe9d7c3414be23e65d42bd75"
    "7ff05a77ba7fd1f72304fec4ea4a66b918b8f2088e2ece60767eaf0db11b507ce4b551bcfd77062abb047ae70b27b346"
    "6112eb82e15770bf545c288bbd63"
    // Image
    "1000000010000000202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f8f18c153ecaf1989"
    "b8631bec18527044c509be"
    // The list
    "1000000010000000404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5fee9b7def78bfbfae"
    "19ad956b6fb099c0dd22b8b27943aa0ca5d1a32fd6b40d373389fa2e6c3bef1754ae8f75e2"
    // The fmf marker and the manifest's zstd frame
    "0201666d662e08000028b52ffd20d15d0300f284121eb0a931380d902449b096aaf6d8b68fbd6d3791c156250c9c33b1"
    "d460770affd174940bdfd2c67ee25f4b9731eb582807ce5a6b253dc546f2e4e243fea0b98def177e60524836ca3f040e"
    "206027ee0155b89b239f70d065a29e63e0b22742b901c291d92c32d427";

// The three letters after the first two bytes are the member type spelled backwards: "fls" for slf
// and "fss" for ssf. The kinds also differ in the last four bytes.
const Bytes PLAYERS_FM26_HEADER{0x03, 0x01, 'f', 'l', 's', 0x2E, 0x02, 0x00, 0x01, 0x75, 0x1C, 0x54, 0x00};
const Bytes STAFF_FM26_HEADER{0x03, 0x01, 'f', 's', 's', 0x2E, 0x02, 0x00, 0x01, 0xA3, 0x32, 0x40, 0x00};

// A payload: the header, then the name with its length, the count and the uids.
Bytes payload_of(const Bytes& header, std::string_view name, std::uint32_t count,
                 std::vector<std::uint32_t> uids, const Bytes& tail = {}) {
    // The count is passed apart from the uids so that a payload can claim more entries than it
    // holds. Without uids or tail the size is 13 + 4 + name + 4 bytes, so "Abc" gives 24. The zero
    // byte that the writer puts after the uids is not added here and has to come in through the
    // tail.
    Bytes out = concat(
        {header, u32_bytes(static_cast<std::uint32_t>(name.size())), text_bytes(name), u32_bytes(count)});
    for (auto uid : uids)
        out = concat({out, u32_bytes(uid)});
    return concat({out, tail});
}

// Packs one payload as the single member of a container, with its block enciphered or plain. The
// root's name matters because a list with a blank name is read under it.
Bytes file_with(const std::string& type, const Bytes& payload, bool afe = true, std::string root = "root") {
    FmfContainerSpec spec;
    spec.kind = afe ? "afe" : "plain";
    spec.root.name = std::move(root);
    spec.root.members.push_back(fmf_member("list", type, payload, afe));
    return build_fmf_container(spec);
}

// The editions for writing and reading are separate fields, so a row can write for one edition and
// read under the other.
struct RoundTrip {
    std::string label;
    std::string name;
    std::vector<std::uint64_t> uids;
    std::string kind;
    bool write_fm27;
    bool read_fm27;
    ShortlistImport expected;
};

TEST(ShortlistFile, AnExportImportsWithItsNameKindAndUids) {
    // 256 bytes is the longest name the reader accepts; the test of 257 bytes below covers the
    // other side of the limit.
    const std::string longest(256, 'n');
    // Duplicate uids and their order are kept. Uids are cut to 32 bits, so 4294967297 becomes 1
    // while 4294967295 still fits. The kind is compared exactly: "Staff" and "coach" are both
    // written as a players list and come back as "player".
    const std::vector<RoundTrip> cases{
        {"players FM26", "Scouting", {5, 6, 5}, "player", false, false, {"Scouting", {5, 6, 5}, "player"}},
        {"staff FM27", "Coaches", {8, 9}, "staff", true, true, {"Coaches", {8, 9}, "staff"}},
        {"FM26 file under FM27", "Mixed", {1}, "player", false, true, {"Mixed", {1}, "player"}},
        {"FM27 file under FM26", "Mixed", {1}, "staff", true, false, {"Mixed", {1}, "staff"}},
        {"empty list", "Empty", {}, "player", false, false, {"Empty", {}, "player"}},
        {"uids modulo 2^32",
         "Wide",
         {4294967297u, 4294967295u},
         "player",
         false,
         false,
         {"Wide", {1, 4294967295u}, "player"}},
        {"capitalised kind", "Caps", {2}, "Staff", false, false, {"Caps", {2}, "player"}},
        {"other kind", "Other", {2}, "coach", false, false, {"Other", {2}, "player"}},
        {"longest name", longest, {3}, "player", false, false, {longest, {3}, "player"}},
        {"unsanitized name", "A/B: C?", {3}, "player", false, false, {"A/B: C?", {3}, "player"}},
        {"blank name falls back to the root", "   ", {4}, "player", false, false, {"   ", {4}, "player"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto file = write_shortlist_fmf(c.name, c.uids, c.kind, c.write_fm27);
        ASSERT_TRUE(file) << file.error();
        auto read = read_gated_shortlist(*file, c.read_fm27);
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(ShortlistFile, EveryBlockHasItsOwnRandomKey) {
    auto first = write_shortlist_fmf("List", std::vector<std::uint64_t>{1}, "player", false);
    auto second = write_shortlist_fmf("List", std::vector<std::uint64_t>{1}, "player", false);
    ASSERT_TRUE(first && second);
    // The inputs are equal and an export under a fixed key source gives fixed bytes, so the
    // difference comes from the keys and IVs drawn for each call.
    EXPECT_NE(*first, *second);
}

TEST(ShortlistFile, ANameOverTheLimitIsWrittenButRefusedOnImport) {
    auto file = write_shortlist_fmf(std::string(257, 'n'), std::vector<std::uint64_t>{1}, "player", false);
    // The writer does not check the length, so a name that is too long is noticed when the file is
    // imported and not when it is exported.
    ASSERT_TRUE(file) << file.error();
    auto read = read_gated_shortlist(*file, false);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), "shortlist name length looks wrong (not an FM26 player shortlist?)");
}

// The details member of a list of this name: the object header, the handler's name, the list's name, ten
// zero bytes, sixteen FF bytes, the creator text, fourteen fixed bytes and the edition's value.
std::string details_hex(std::string_view name, std::string_view edition_value) {
    // The repeated characters are hex digits, two to a byte: 20 zeros are ten bytes and 32 letters
    // f are sixteen. The creator text is 8 + 13 = 21 bytes, its stated length. All parts but the
    // name add up to 8 + 4 + 29 + 4 + 10 + 16 + 4 + 21 + 14 + 8 = 118 bytes.
    return "03016d6f612e0400" + hex(u32_bytes(29)) + hex_text("PLAYER_SHORTLIST_TYPE_HANDLER") +
           hex(u32_bytes(static_cast<std::uint32_t>(name.size()))) + hex_text(name) + std::string(20, '0') +
           std::string(32, 'f') + hex(u32_bytes(21)) + hex_text("tessary ") + "c2af5c5f28e38384295f2fc2af" +
           "020001000226355d00010010010b" + std::string(edition_value);
}

// The payload header depends on both kind and edition, the value that ends the details member on
// the edition alone.
struct MemberCase {
    std::string label;
    std::string kind;
    bool fm27;
    std::string member;
    std::string payload_header_hex;
    std::string edition_value_hex;
};

TEST(ShortlistFile, TheWrittenMembersHoldTheirPayloads) {
    // Under FM26 the last four header bytes differ between players and staff, while under FM27
    // both kinds share 32e71d00.
    const std::vector<MemberCase> cases{
        {"players FM26", "player", false, "slf", "0301666c732e020001751c5400", "3ef7ab67b3cecadd"},
        {"players FM27", "player", true, "slf", "0301666c732e02000132e71d00", "d105c92815d156d9"},
        {"staff FM26", "staff", false, "ssf", "03016673732e020001a3324000", "3ef7ab67b3cecadd"},
        {"staff FM27", "staff", true, "ssf", "03016673732e02000132e71d00", "d105c92815d156d9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto file = write_shortlist_fmf("Scouts", std::vector<std::uint64_t>{7, 4294967297u}, c.kind, c.fm27);
        ASSERT_TRUE(file) << file.error();
        auto details = tessary::fmf::read_fmf_member(*file, "aom");
        ASSERT_TRUE(details) << details.error();
        // 118 bytes for everything but the name, plus the six of "Scouts".
        EXPECT_EQ(details->size(), 118u + 6u);
        // The expected details do not depend on the kind: a staff list carries the
        // PLAYER_SHORTLIST_TYPE_HANDLER text too.
        EXPECT_EQ(hex(*details), details_hex("Scouts", c.edition_value_hex));
        auto image = tessary::fmf::read_fmf_member(*file, "img");
        ASSERT_TRUE(image) << image.error();
        // The image member is the same ten bytes for each kind and edition.
        EXPECT_EQ(hex(*image), "01000000000000000000");
        auto payload = tessary::fmf::read_fmf_member(*file, c.member);
        ASSERT_TRUE(payload) << payload.error();
        // After the header come the name length 6, the name, the count 2, the uids 7 and 1 and one
        // closing zero byte, 36 bytes in all. The second uid is 4294967297 cut to 32 bits.
        EXPECT_EQ(hex(*payload), c.payload_header_hex + "06000000" + hex_text("Scouts") +
                                     "02000000"
                                     "07000000"
                                     "01000000"
                                     "00");
    }
}

// The whole file of an FM27 players list under a fixed key and IV, byte for byte.
TEST(ShortlistFile, AnExportUnderAFixedKeyIsTheseBytes) {
    // The key source is called once per block, for details, image and list in that order, so
    // reordering the blocks changes the bytes even if their contents stay the same. The expected
    // file also contains compressed data, and zstd does not promise identical output across its
    // releases, so a library update can break this test while the files stay readable.
    auto file = write_shortlist_fmf("Scouts", std::vector<std::uint64_t>{7, 4294967297u}, "player", true,
                                    counting_key_iv());
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(hex(*file), GOLDEN_EXPORT);
}

TEST(ShortlistFile, ProposedFileNames) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"A/B: C?", "A_B_ C_.fmf"}, {"\\*\"<>|", "______.fmf"}, {"   ", "shortlist.fmf"},
        {"", "shortlist.fmf"},      {" Kept ", " Kept .fmf"},   {"Ünïcode", "Ünïcode.fmf"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(proposed_file_name(name), expected) << name;
}

// Each row is refused, so there is a text to expect but no list.
struct GateCase {
    std::string label;
    Bytes file;
    bool fm27;
    std::string expected_error;
};

TEST(ShortlistGate, RefusesWithTheseTexts) {
    const Bytes good = payload_of(PLAYERS_FM26_HEADER, "L", 1, {1});
    Bytes version_03 = good;
    // Byte 6 is the first of the four that the refusal prints in hex after the letters: 02 00 01
    // 75 turns into 03 00 01 75, reported as "fls 03000175".
    version_03[6] = 0x03;
    // The valid staff list stands first and the unknown players header second. The refusal names
    // the players list, so the gate looks at players before staff whatever the order in the
    // container.
    FmfContainerSpec staff_then_bad_players;
    staff_then_bad_players.root.members = {
        fmf_member("s", ".ssf", payload_of(STAFF_FM26_HEADER, "S", 0, {}), true),
        fmf_member("p", ".slf", version_03, true)};
    // The header is a known one, so this file passes the gate and fails later, when a count of 2
    // meets a single uid.
    FmfContainerSpec damaged_players = {};
    damaged_players.root.members = {
        fmf_member("p", ".slf", payload_of(PLAYERS_FM26_HEADER, "L", 2, {1}), true)};
    // The rows with the changed version give the same text under both editions. A payload without
    // the expected opening bytes is reported as "no header" in place of letters and version.
    const std::vector<GateCase> cases{
        {"no shortlist member", file_with(".tac", good), false, "no .slf/.ssf member in this shortlist file"},
        {"not a container", text_bytes("not a file of the game"), true,
         "no .slf/.ssf member in this shortlist file"},
        {"version of another kind", file_with(".slf", version_03), false,
         "compat:file_unverified:shortlist_player:fls 03000175"},
        {"version of another kind under FM27", file_with(".slf", version_03), true,
         "compat:file_unverified:shortlist_player:fls 03000175"},
        {"staff list without a header", file_with(".ssf", concat({Bytes{0x04, 0x01}, Bytes(20, 0)})), false,
         "compat:file_unverified:shortlist_staff:no header"},
        {"players gated before staff", build_fmf_container(staff_then_bad_players), false,
         "compat:file_unverified:shortlist_player:fls 03000175"},
        {"count past the payload", build_fmf_container(damaged_players), false,
         "shortlist player count looks wrong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto read = read_gated_shortlist(c.file, c.fm27);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text(), c.expected_error);
    }
}

TEST(ShortlistGate, TheFirstListMemberIsReadWhateverItsKind) {
    FmfContainerSpec spec;
    // Both headers are known, so the gate lets the file through and the order of the members
    // decides: the staff list is read and the players list is ignored.
    spec.root.members = {fmf_member("s", ".ssf", payload_of(STAFF_FM26_HEADER, "Staff first", 1, {9}), true),
                         fmf_member("p", ".slf", payload_of(PLAYERS_FM26_HEADER, "Players", 1, {1}), true)};
    auto read = read_gated_shortlist(build_fmf_container(spec), false);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, (ShortlistImport{"Staff first", {9}, "staff"}));
}

// The expected result holds either the list or the refusal text, so one table covers both
// outcomes.
struct PayloadCase {
    std::string label;
    Bytes file;
    Result<ShortlistImport> expected;
};

TEST(ShortlistPayload, ReadsOrRefuses) {
    const Bytes& h = PLAYERS_FM26_HEADER;
    const std::string longest(256, 'x');
    Bytes name_257 = payload_of(h, std::string(257, 'x'), 0, {});
    FmfContainerSpec out_of_range;
    out_of_range.root.members = {fmf_member("p", ".slf", payload_of(h, "L", 0, {}), true)};
    // Overrides the length recorded for the block, so that it points far past the end of a small
    // file.
    out_of_range.root.members[0].length = 100000;
    FmfContainerSpec not_zstd;
    not_zstd.kind = "plain";
    // Filled in field by field and not with fmf_member, so that the block holds this raw text
    // where a zstd frame is expected.
    not_zstd.root.members = {{"p", ".slf", text_bytes("not a zstd frame at all"), 1, {}, {}}};
    // Gives the refusals the same type as the lists, which lets both stand in the table's last
    // column.
    auto fail = [](std::string text) -> Result<ShortlistImport> { return std::unexpected(std::move(text)); };
    // The length field needs bytes 13 to 16, so 16 bytes in all are one too few. With the name
    // "Abc", 24 bytes are enough for a count of 0, while a count of 1 would need 28. The kind
    // follows the member type and not the letters in the payload, which is why a players header
    // inside .ssf is read as staff. A byte that is not valid UTF-8 becomes U+FFFD, the bytes EF BF
    // BD.
    const std::vector<PayloadCase> cases{
        {"C = 0 on exactly 21 + L bytes", file_with(".slf", payload_of(h, "Abc", 0, {})),
         ShortlistImport{"Abc", {}, "player"}},
        {"C = 1 on the same bytes", file_with(".slf", payload_of(h, "Abc", 1, {})),
         fail("shortlist player count looks wrong")},
        {"longest name", file_with(".slf", payload_of(h, longest, 1, {3})),
         ShortlistImport{longest, {3}, "player"}},
        {"name one byte too long", file_with(".slf", name_257),
         fail("shortlist name length looks wrong (not an FM26 player shortlist?)")},
        {"13 bytes", file_with(".slf", h), fail("unexpected end")},
        {"exactly 16 bytes", file_with(".slf", concat({h, Bytes{1, 0, 0}})), fail("unexpected end")},
        {"name past the end", file_with(".slf", concat({h, u32_bytes(5), text_bytes("abc")})),
         fail("slf name oob")},
        {"count past the end", file_with(".slf", concat({h, u32_bytes(3), text_bytes("abc"), Bytes{0, 0}})),
         fail("unexpected end")},
        {"blank name gives the root's", file_with(".slf", payload_of(h, "   ", 1, {2}), true, "Folder"),
         ShortlistImport{"Folder", {2}, "player"}},
        {"spaces around a letter are kept", file_with(".slf", payload_of(h, " a ", 1, {2}), true, "Folder"),
         ShortlistImport{" a ", {2}, "player"}},
        {"bytes after the uids", file_with(".slf", payload_of(h, "T", 2, {1, 1}, Bytes{0, 9, 9})),
         ShortlistImport{"T", {1, 1}, "player"}},
        {"plain blocks", file_with(".ssf", payload_of(h, "P", 1, {4}), false),
         ShortlistImport{"P", {4}, "staff"}},
        {"type case ignored", file_with(".SlF", payload_of(h, "C", 1, {4})),
         ShortlistImport{"C", {4}, "player"}},
        {"type of five bytes", file_with("..slf", payload_of(h, "C", 1, {4})),
         fail("no .slf/.ssf member in this shortlist file")},
        {"invalid UTF-8 name", file_with(".slf", payload_of(h, "a\xFF", 0, {})),
         ShortlistImport{"a\xEF\xBF\xBD", {}, "player"}},
        {"block out of range", build_fmf_container(out_of_range), fail(".slf block out of range")},
        {"plain block not zstd", build_fmf_container(not_zstd), fail("slf zstd: Unknown frame descriptor")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // This reader does not check the header's version, and its error is a plain string, unlike
        // the gated reader's, which has to be turned into one with text().
        auto read = read_shortlist_fmf(c.file);
        if (c.expected) {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, *c.expected);
        } else {
            // Goes through error_of because the read may have succeeded here, and calling error()
            // on a result with a value is undefined.
            EXPECT_EQ(error_of(read), c.expected.error());
        }
    }
}

} // namespace shortlist_test
} // namespace
