/*
 * Reads and writes the game's shortlist files: a content part made of blocks, followed by a
 * zstd-compressed manifest that gives each block's place. Reading finds the list's entry in the
 * manifest, cuts out and decodes its block and parses a name and uids from it;
 * read_gated_shortlist puts the edition and capability checks in front of that. Writing goes the
 * other way, encoding the details, image and list blocks first, since the manifest needs their
 * sizes. Numbers are little-endian u32 values, and texts are a byte length followed by the bytes.
 */
#include "shortlist_fmf/shortlist.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include <zstd.h>

#include "compat/availability.hpp"
#include "compat/enums.hpp"
#include "core/utf8.hpp"

namespace tessary::shortlist_fmf {

namespace {
namespace shortlist_file {

using fmf::Bytes;
using fmf::ByteView;

using Header = std::array<std::uint8_t, 13>;

// 03 01, the tag, 2E, 02 00 01 and the list's header id, by kind and edition.
constexpr Header PLAYERS_FM26{0x03, 0x01, 'f', 'l', 's', 0x2E, 0x02, 0x00, 0x01, 0x75, 0x1C, 0x54, 0x00};
constexpr Header PLAYERS_FM27{0x03, 0x01, 'f', 'l', 's', 0x2E, 0x02, 0x00, 0x01, 0x32, 0xE7, 0x1D, 0x00};
// The 13-byte length matters to parse_payload, which expects the name's length right after the
// header, at offset 13.
constexpr Header STAFF_FM26{0x03, 0x01, 'f', 's', 's', 0x2E, 0x02, 0x00, 0x01, 0xA3, 0x32, 0x40, 0x00};
constexpr Header STAFF_FM27{0x03, 0x01, 'f', 's', 's', 0x2E, 0x02, 0x00, 0x01, 0x32, 0xE7, 0x1D, 0x00};

// The "details" member: the "moa" object header, the type handler's name, the list's name in place of
// "TestProbe", the creator text and, last, the edition's value (FM26's here).
constexpr std::string_view DETAILS_TEMPLATE =
    "03016d6f612e0400"
    "1d000000504c415945525f53484f52544c4953545f545950455f48414e444c4552"
    "090000005465737450726f6265"
    "00000000000000000000"
    "ffffffffffffffffffffffffffffffff"
    "1500000074657373617279"
    "20c2af5c5f28e38384295f2fc2af"
    "020001000226355d00010010010b"
    "3ef7ab67b3cecadd";
// Overwrites the last eight bytes of the decoded template, so those must stay at its end.
constexpr std::array<std::uint8_t, 8> FM27_EDITION_VALUE{0xD1, 0x05, 0xC9, 0x28, 0x15, 0xD1, 0x56, 0xD9};
// A text as put_text writes it: length 9, then nine letters. details_payload finds the place for
// the name by searching for these bytes, so the template must contain them unchanged.
constexpr std::array<std::uint8_t, 13> NAME_SLOT{0x09, 0x00, 0x00, 0x00, 'T', 'e', 's',
                                                 't',  'P',  'r',  'o',  'b', 'e'};

// Ten bytes: the 1 given here and nine zeros filled in by the initialisation.
constexpr std::array<std::uint8_t, 10> IMAGE_PAYLOAD{0x01};

constexpr std::array<std::uint8_t, 9> AFE_MARKER{0x02, 0x01, 'a', 'f', 'e', 0x2E, 0x08, 0x00, 0x00};
constexpr std::array<std::uint8_t, 9> FMF_MARKER{0x02, 0x01, 'f', 'm', 'f', 0x2E, 0x08, 0x00, 0x00};
// Four u32 fields and one byte, 4 * 4 + 1 = 17, as write_shortlist_fmf puts them between the first
// marker and the blocks.
constexpr std::uint32_t CONTENT_HEADER_LENGTH = 17;

// The caller makes sure that four bytes exist from `at` on. The bytes 2C 01 00 00 give 0x012C,
// which is 300.
std::uint32_t u32_at(ByteView bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void put_u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The length counts bytes, not characters, so a name with accented UTF-8 letters records more than
// its visible length.
void put_text(Bytes& out, std::string_view text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ".slf" gives players, ".ssf" staff: exactly four bytes, ASCII case ignored.
std::optional<std::string_view> kind_of_type(std::string_view type) {
    if (type.size() != 4 || type[0] != '.' || ascii_lower(type[1]) != 's' || ascii_lower(type[3]) != 'f')
        return std::nullopt;
    if (ascii_lower(type[2]) == 's') return "staff";
    if (ascii_lower(type[2]) == 'l') return "player";
    return std::nullopt;
}

struct Payload {
    std::string name;
    std::vector<std::uint64_t> uids;
};

// Walks the layout by offset, checking each range before reading it. For the name "Test" the
// length is at 13, the text at 17 to 20, the count at 21 and the first uid at 25. The header's own
// bytes are not compared here, and bytes after the last uid are ignored, such as the 0 the writer
// adds.
Result<Payload> parse_payload(ByteView payload) {
    const std::size_t n = payload.size();
    // The name's length takes up bytes 13 to 16, so at least 17 are needed.
    if (n <= 16) return fail("unexpected end");
    const std::uint32_t name_length = u32_at(payload, 13);
    if (name_length > MAX_NAME_LENGTH)
        return fail("shortlist name length looks wrong (not an FM26 player shortlist?)");
    const std::size_t name_end = 17 + static_cast<std::size_t>(name_length);
    if (name_end > n) return fail("slf name oob");
    Payload parsed;
    parsed.name =
        utf8_lossy(std::string_view(reinterpret_cast<const char*>(payload.data() + 17), name_length));
    if (name_end + 4 > n) return fail("unexpected end");
    const std::uint32_t count = u32_at(payload, name_end);
    // Dividing the room left avoids an overflowing product and keeps reserve within what the file
    // really holds: 10 bytes left have room for 2 uids, so a count of 3 is refused.
    if ((n - (name_end + 4)) / 4 < count) return fail("shortlist player count looks wrong");
    parsed.uids.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        parsed.uids.push_back(u32_at(payload, name_end + 4 + 4 * static_cast<std::size_t>(i)));
    return parsed;
}

const Header& payload_header(bool staff, bool is_fm27) {
    if (staff) return is_fm27 ? STAFF_FM27 : STAFF_FM26;
    return is_fm27 ? PLAYERS_FM27 : PLAYERS_FM26;
}

Bytes details_payload(std::string_view name, bool is_fm27) {
    Bytes details = fmf::hex_decode(DETAILS_TEMPLATE);
    if (is_fm27) std::copy(FM27_EDITION_VALUE.begin(), FM27_EDITION_VALUE.end(), details.end() - 8);
    auto slot = std::search(details.begin(), details.end(), NAME_SLOT.begin(), NAME_SLOT.end());
    Bytes named;
    put_text(named, name);
    // The new text may be shorter or longer than the slot, so it is erased and inserted rather
    // than overwritten: "Abc" puts 7 bytes where 13 were. erase returns a valid iterator for the
    // insertion.
    slot = details.erase(slot, slot + NAME_SLOT.size());
    details.insert(slot, named.begin(), named.end());
    return details;
}

Result<Bytes> compress_manifest(const Bytes& manifest) {
    // ZSTD_compressBound gives the worst-case size, so the output fits; the buffer is cut to the
    // bytes written afterwards.
    Bytes compressed(ZSTD_compressBound(manifest.size()));
    std::size_t written =
        ZSTD_compress(compressed.data(), compressed.size(), manifest.data(), manifest.size(), 19);
    if (ZSTD_isError(written)) return fail(std::string("manifest zstd: ") + ZSTD_getErrorName(written));
    compressed.resize(written);
    return compressed;
}

} // namespace shortlist_file
} // namespace

using namespace shortlist_file;

Result<ShortlistImport> read_shortlist_fmf(fmf::ByteView bytes) {
    fmf::FmfContainer container = TRY(fmf::read_fmf_container(bytes));
    fmf::FmfManifest manifest = TRY(fmf::read_fmf_manifest(container.manifest));
    const fmf::FmfManifestEntry* member = nullptr;
    std::string_view kind;
    // The first entry with a matching type wins; later ones are not looked at.
    for (const auto& entry : manifest.entries) {
        if (auto found = kind_of_type(entry.type)) {
            member = &entry;
            kind = *found;
            break;
        }
    }
    if (!member) return fail("no .slf/.ssf member in this shortlist file");
    // Offset and length come from the file, so a sum that wraps round has to be caught too: it
    // comes out smaller than the offset.
    const std::uint64_t end = member->offset + member->length;
    if (end < member->offset || end > container.content.size()) return fail(".slf block out of range");
    ByteView block = container.content.subspan(member->offset, member->length);

    Bytes payload;
    // Only an "afe" container has its blocks encrypted; the others go through the plain decoder.
    if (container.kind == "afe") {
        payload = TRY(fmf::decrypt_afe_block(block));
    } else {
        auto decoded = fmf::decode_plain_block(block);
        if (!decoded) return fail("slf zstd: " + decoded.error());
        payload = std::move(*decoded);
    }
    Payload parsed = TRY(parse_payload(payload));
    // A name that is empty or only white space gives way to the manifest's root name, which
    // write_shortlist_fmf fills with the list's name.
    if (trim_unicode_white_space(parsed.name).empty()) parsed.name = manifest.root_name;
    return ShortlistImport{std::move(parsed.name), std::move(parsed.uids), std::string(kind)};
}

// The refusals run from general to specific: unrecognisable file, no known edition, another
// edition, import not certified, and only then a parse error. So a file known only as FM26, opened
// with FM27 active, reports the wrong edition rather than a parsing problem.
std::expected<ShortlistImport, compat::CompatError> read_gated_shortlist(fmf::ByteView bytes, bool is_fm27) {
    using compat::CompatError;
    auto probe = fmf::find_shortlist_member(bytes);
    if (!probe) return std::unexpected(CompatError{CompatError::Other{probe.error()}});
    const std::string header_text =
        probe->header ? probe->header->tag + " " + probe->header->version : std::string("no header");
    if (probe->editions.empty())
        return std::unexpected(CompatError{
            CompatError::FileUnverified{std::string(fmf::file_kind_name(probe->kind)), header_text}});
    const compat::EditionId active = is_fm27 ? compat::EditionId::Fm27 : compat::EditionId::Fm26;
    // A file may match several editions and one match is enough. The error names the first, which
    // exists because the empty case has returned above.
    if (std::find(probe->editions.begin(), probe->editions.end(), active) == probe->editions.end())
        return std::unexpected(CompatError{CompatError::WrongEdition{probe->editions.front(), active}});
    if (!compat::capability_gate(active, compat::Capability::ShortlistImport))
        return std::unexpected(
            CompatError{CompatError::NotCertified{compat::Capability::ShortlistImport, active}});
    auto list = read_shortlist_fmf(bytes);
    if (!list) return std::unexpected(CompatError{CompatError::Other{std::move(list).error()}});
    return std::move(*list);
}

Result<fmf::Bytes> write_shortlist_fmf(std::string_view name, std::span<const std::uint64_t> uids,
                                       std::string_view kind, bool is_fm27,
                                       const fmf::AfeKeyIvSource& key_iv) {
    // The file records every length and count as a u32: a list past them cannot be written whole.
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    if (name.size() > most || uids.size() > most) return fail("shortlist too large for a shortlist file");

    // Decides both the payload header and the member type, which have to agree; any other kind is
    // written as players.
    const bool staff = kind == "staff";
    const Header& header = payload_header(staff, is_fm27);
    Bytes payload(header.begin(), header.end());
    put_text(payload, name);
    put_u32(payload, static_cast<std::uint32_t>(uids.size()));
    for (std::uint64_t uid : uids)
        put_u32(payload, static_cast<std::uint32_t>(uid));
    payload.push_back(0);

    const Bytes details = details_payload(name, is_fm27);
    // Sizes after encoding can differ from the plain ones, so all three blocks are encoded before
    // the manifest, which records both sizes for each.
    const Bytes details_block = TRY(fmf::encode_afe_block(details, key_iv));
    const Bytes image_block = TRY(fmf::encode_afe_block(IMAGE_PAYLOAD, key_iv));
    const Bytes payload_block = TRY(fmf::encode_afe_block(payload, key_iv));

    // The manifest in order: the root name, a count of 2 and those entries, then 1 group called
    // "_data" with its own count of 1 and its entry, and a closing 0. Each count must match the
    // entries written after it.
    Bytes manifest;
    put_text(manifest, name);
    put_u32(manifest, 2);
    fmf::write_manifest_entry(manifest, "image", ".img", details_block.size(), image_block.size(),
                              IMAGE_PAYLOAD.size());
    // Offsets count from the start of the first block and follow the order details, image, list.
    // Blocks of 200, 48 and 304 bytes start at 0, 200 and 248.
    fmf::write_manifest_entry(manifest, name, staff ? ".ssf" : ".slf",
                              details_block.size() + image_block.size(), payload_block.size(),
                              payload.size());
    put_u32(manifest, 1);
    put_text(manifest, "_data");
    put_u32(manifest, 1);
    fmf::write_manifest_entry(manifest, "details", ".aom", 0, details_block.size(), details.size());
    put_u32(manifest, 0);
    const Bytes compressed_manifest = TRY(compress_manifest(manifest));

    const std::size_t content_length = details_block.size() + image_block.size() + payload_block.size();
    // Leaves room for the 17 header bytes, so the sum stored below still fits a u32.
    if (content_length > most - CONTENT_HEADER_LENGTH)
        return fail("shortlist too large for a shortlist file");
    Bytes file(AFE_MARKER.begin(), AFE_MARKER.end());
    // Covers this field, the rest of the content header and the blocks, but not the marker before
    // it: 552 bytes of blocks give 569, and the second marker starts at 9 + 569 = 578.
    put_u32(file, static_cast<std::uint32_t>(content_length + CONTENT_HEADER_LENGTH));
    put_u32(file, 0);
    put_u32(file, CONTENT_HEADER_LENGTH);
    put_u32(file, 0);
    file.push_back(3);
    // This order is the one the manifest's offsets assume; changing it here alone would make
    // entries point at the wrong blocks.
    for (const Bytes* block : {&details_block, &image_block, &payload_block})
        file.insert(file.end(), block->begin(), block->end());
    file.insert(file.end(), FMF_MARKER.begin(), FMF_MARKER.end());
    file.insert(file.end(), compressed_manifest.begin(), compressed_manifest.end());
    return file;
}

// Each character that Windows forbids in file names becomes an underscore, so "A/B: C?" turns into
// "A_B_ C_". All of them are ASCII, so multi-byte UTF-8 letters stay whole.
std::string sanitize_file_name(std::string_view text) {
    std::string sanitized(text);
    for (char& c : sanitized) {
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return sanitized;
}

// A blank name gives "shortlist.fmf". Otherwise the stem is kept as it is, with any spaces around
// it.
std::string proposed_file_name(std::string_view name) {
    std::string stem = sanitize_file_name(name);
    if (trim_unicode_white_space(stem).empty()) stem = "shortlist";
    return stem + ".fmf";
}

} // namespace tessary::shortlist_fmf
