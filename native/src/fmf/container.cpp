/*
 * Takes a container apart in memory and builds the blocks and manifest records that go into one. A
 * read runs from the first section marker to the content slice, past the second marker to the
 * decompressed manifest, then through the flattened entry list to one member block, which is
 * deciphered if the container's kind is "afe" and then decompressed. The finders add the parsed
 * header and matching editions to that payload. Integers are little-endian, and manifest parsing
 * moves one shared cursor that must be checked before it is used. The content slice only borrows
 * the caller's bytes, so these must outlive it.
 */
#include "fmf/container.hpp"

#include <memory>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zstd.h>

#include "compat/registry.hpp"
#include "core/utf8.hpp"

namespace tessary::fmf {

namespace {
namespace fmf_container {

// The position is tested first, because the subtraction would wrap for a cursor past the end,
// which the skip in read_manifest_folder can produce. Subtracting instead of adding at + count
// keeps a huge count from wrapping: with 10 bytes, at 8 and count 4, the test is 2 >= 4 and fails.
bool available(ByteView bytes, std::size_t at, std::size_t count) {
    return at <= bytes.size() && bytes.size() - at >= count;
}

// Little-endian and unchecked, so callers must test available first. Each byte is widened before
// its shift to keep a high top byte out of a signed int's sign bit.
std::uint32_t u32_at(ByteView bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint64_t u64_at(ByteView bytes, std::size_t at) {
    return static_cast<std::uint64_t>(u32_at(bytes, at)) | static_cast<std::uint64_t>(u32_at(bytes, at + 4))
                                                               << 32;
}

void put_u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u64(Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Bytes from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string latin1_text(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

// The cursor moves only on success, past the 4-byte length and the text. The length is checked
// against the remaining bytes before a string is built, so a false length costs no allocation.
Result<std::string> read_manifest_string(ByteView bytes, std::size_t& at) {
    if (!available(bytes, at, 4)) return fail("unexpected end");
    std::uint32_t length = u32_at(bytes, at);
    if (!available(bytes, at + 4, length)) return fail("manifest string oob");
    std::string_view raw(reinterpret_cast<const char*>(bytes.data() + at + 4), length);
    at += 4 + static_cast<std::size_t>(length);
    return utf8_lossy(raw);
}

Result<std::uint64_t> read_manifest_u64(ByteView bytes, std::size_t& at) {
    if (!available(bytes, at, 8)) return fail("unexpected end");
    std::uint64_t value = u64_at(bytes, at);
    at += 8;
    return value;
}

Result<std::uint32_t> read_manifest_count(ByteView bytes, std::size_t& at) {
    if (!available(bytes, at, 4)) return fail("unexpected end");
    std::uint32_t value = u32_at(bytes, at);
    at += 4;
    return value;
}

// A folder is its name, an entry count with the entries, then a folder count with the subfolders
// in the same form. All levels share the cursor and the entry list, so one wrong step misreads
// everything after it. The returned name matters only for the root; nested names are read to move
// the cursor and then dropped.
Result<std::string> read_manifest_folder(ByteView bytes, std::size_t& at, std::size_t depth,
                                         std::vector<FmfManifestEntry>& entries) {
    // Bounds the recursion so that nested input can't exhaust the stack. The root has depth 0, so
    // depth 64 is still read and 65 is refused.
    if (depth > MANIFEST_NESTING_LIMIT) return fail("manifest nesting too deep");
    std::string name = TRY(read_manifest_string(bytes, at));
    std::uint32_t entry_count = TRY(read_manifest_count(bytes, at));
    // The count comes from the input, so nothing is reserved for it; an exaggerated count ends in
    // a failed read once the bytes run out.
    for (std::uint32_t i = 0; i < entry_count; ++i) {
        FmfManifestEntry entry;
        entry.name = TRY(read_manifest_string(bytes, at));
        entry.type = TRY(read_manifest_string(bytes, at));
        entry.offset = TRY(read_manifest_u64(bytes, at));
        entry.length = TRY(read_manifest_u64(bytes, at));
        entry.size = TRY(read_manifest_u64(bytes, at));
        at += 16; // the two times; a later read past the end fails on its own
        entries.push_back(std::move(entry));
    }
    std::uint32_t folder_count = TRY(read_manifest_count(bytes, at));
    for (std::uint32_t i = 0; i < folder_count; ++i)
        TRY_VOID(read_manifest_folder(bytes, at, depth + 1, entries));
    return name;
}

// Lets ".tac" and "tac" name the same member type.
std::string_view without_leading_dots(std::string_view type) {
    while (!type.empty() && type.front() == '.')
        type.remove_prefix(1);
    return type;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool ascii_alphanumeric(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Result<MemberProbe> probe(Bytes payload, FileKind kind) {
    MemberProbe result;
    // The header must be parsed before the payload is moved away below. A payload without a
    // recognised header is no error: the probe then has no header and no editions.
    result.header = parse_member_header(payload);
    if (result.header) result.editions = matching_editions(kind, *result.header);
    result.kind = kind;
    result.payload = std::move(payload);
    return result;
}

} // namespace fmf_container
} // namespace

using namespace fmf_container;

Result<Bytes> zstd_decode(ByteView input) {
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!stream) return fail("out of memory");
    Bytes out;
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    std::size_t hint = 0;
    const std::size_t chunk = ZSTD_DStreamOutSize();
    // The decoder returns 0 once a frame is complete and flushed. Leftover input then starts
    // another frame, so concatenated frames are joined, while a nonzero hint with no input left
    // means output may still be waiting.
    while (in.pos < in.size || hint != 0) {
        std::size_t used = out.size();
        out.resize(used + chunk);
        ZSTD_outBuffer buffer{out.data() + used, chunk, 0};
        hint = ZSTD_decompressStream(stream.get(), &buffer, &in);
        out.resize(used + buffer.pos);
        if (ZSTD_isError(hint)) return fail(ZSTD_getErrorName(hint));
        // Tested after each chunk, so the buffer outgrows the cap by at most one chunk before
        // decoding stops.
        if (out.size() > DECODED_CAP)
            return fail(fmt::format("decoded data exceeds the {} B cap", DECODED_CAP));
        // With the input used up, a chunk that was not filled shows that the decoder has nothing
        // more to give, so the frame was cut short. A full chunk gets another round, because more
        // output may be buffered.
        if (in.pos == in.size && hint != 0 && buffer.pos < chunk) return fail("incomplete frame");
    }
    return out;
}

// These strings are lookup keys in matching_editions, so changing one makes the registry lookup
// find no formats for that kind.
std::string_view file_kind_name(FileKind kind) {
    switch (kind) {
    case FileKind::Tactic:
        return "tactic";
    case FileKind::ShortlistPlayer:
        return "shortlist_player";
    case FileKind::ShortlistStaff:
        return "shortlist_staff";
    }
    return "";
}

std::string_view file_kind_extension(FileKind kind) {
    switch (kind) {
    case FileKind::Tactic:
        return ".tac";
    case FileKind::ShortlistPlayer:
        return ".slf";
    case FileKind::ShortlistStaff:
        return ".ssf";
    }
    return "";
}

// A marker is 02 01, a name, a dot and 08 00 00. With start 0 and the name "afe", the dot is at 5
// and end is 9, the first byte after the marker. The first dot ends the name, so a name can't
// contain one.
Result<SectionMarker> read_section_marker(ByteView bytes, std::size_t start) {
    if (start >= bytes.size() || bytes[start] != 0x02 || !available(bytes, start, 2) ||
        bytes[start + 1] != 0x01)
        return fail(fmt::format("no .fmf section marker at byte {}", start));
    std::string name;
    for (std::size_t i = start + 2; i < bytes.size(); ++i) {
        if (bytes[i] == 0x2E) {
            if (available(bytes, i + 1, 3) && bytes[i + 1] == 0x08 && bytes[i + 2] == 0 && bytes[i + 3] == 0)
                return SectionMarker{latin1_text(name), i + 4};
            break;
        }
        // The dot is tested before this limit, so it may still stand at start + 16, which allows
        // names of up to 14 bytes.
        if (i == start + 16) break;
        name.push_back(static_cast<char>(bytes[i]));
    }
    return fail(fmt::format("malformed section marker at byte {}", start));
}

Result<FmfContainer> read_fmf_container(ByteView bytes) {
    SectionMarker kind = TRY(read_section_marker(bytes, 0));
    std::size_t k = kind.end;
    if (!available(bytes, k, 12)) return fail("unexpected end");
    // Both sizes count from k, and total includes the header. With total 100 and header 12, the
    // content is the 88 bytes from k + 12, and the manifest's marker starts at k + 100.
    std::uint32_t total = u32_at(bytes, k);
    std::uint32_t header = u32_at(bytes, k + 8);
    // Keeps total - header from wrapping and the content slice inside the input.
    if (total < header || !available(bytes, k, total)) return fail("content section out of range");
    SectionMarker manifest_marker = TRY(read_section_marker(bytes, k + total));
    std::size_t m = manifest_marker.end;
    if (m > bytes.size()) return fail("manifest out of range");
    auto manifest = zstd_decode(bytes.subspan(m));
    if (!manifest) return fail("manifest zstd: " + manifest.error());
    return FmfContainer{std::move(kind.name), bytes.subspan(k + header, total - header),
                        std::move(*manifest)};
}

Result<FmfManifest> read_fmf_manifest(ByteView manifest) {
    FmfManifest result;
    std::size_t at = 0;
    result.root_name = TRY(read_manifest_folder(manifest, at, 0, result.entries));
    return result;
}

// The first entry of the wanted type wins, in the manifest's depth-first order. The result is a
// decoded copy and doesn't depend on the input bytes afterwards.
Result<Bytes> read_fmf_member(ByteView bytes, std::string_view wanted_type) {
    FmfContainer container = TRY(read_fmf_container(bytes));
    FmfManifest manifest = TRY(read_fmf_manifest(container.manifest));
    std::string_view wanted = without_leading_dots(wanted_type);
    const FmfManifestEntry* found = nullptr;
    for (const auto& entry : manifest.entries) {
        if (equal_ignoring_ascii_case(without_leading_dots(entry.type), wanted)) {
            found = &entry;
            break;
        }
    }
    if (!found) return fail(fmt::format("no .{} member in this file", wanted));
    // Both values come from the manifest, so their sum can wrap: offset 2^64 - 1 with length 2
    // gives end 1, which the comparison with the offset catches.
    std::uint64_t end = found->offset + found->length;
    if (end < found->offset || end > container.content.size()) return fail("member block out of range");
    ByteView block = container.content.subspan(found->offset, found->length);
    if (container.kind == "afe") return decrypt_afe_block(block);
    return zstd_decode(block);
}

Result<Bytes> aes128_ctr(ByteView data, const std::array<std::uint8_t, 16>& key,
                         const std::array<std::uint8_t, 16>& iv) {
    // One context serves all pieces, so the counter and keystream carry on from one piece to the
    // next. CTR has no padding and holds no bytes back, so output and input have equal length and
    // no final call is needed.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_ctr(), nullptr, key.data(), iv.data()) != 1)
        return fail("aes-128-ctr unavailable");
    Bytes out(data.size());
    std::size_t done = 0;
    // EVP_EncryptUpdate takes an int length: feed large inputs in pieces.
    constexpr std::size_t piece = 1 << 30;
    while (done < data.size()) {
        int step = static_cast<int>(std::min(piece, data.size() - done));
        int written = 0;
        if (EVP_EncryptUpdate(context.get(), out.data() + done, &written, data.data() + done, step) != 1)
            return fail("aes-128-ctr failed");
        done += static_cast<std::size_t>(written);
    }
    return out;
}

// The block holds two 4-byte lengths, the key at 8, the IV at 24 and the ciphertext from 40, so it
// carries all that deciphering needs. Exactly 40 bytes means no ciphertext and gives an empty
// payload.
Result<Bytes> decrypt_afe_block(ByteView block) {
    if (block.size() < 8) return fail("unexpected end");
    std::uint32_t key_length = u32_at(block, 0);
    std::uint32_t iv_length = u32_at(block, 4);
    if (key_length != 16 || iv_length != 16)
        return fail(
            fmt::format("unexpected afe key/iv length {}/{} (expected 16/16)", key_length, iv_length));
    if (block.size() < 40) return fail("afe block too short");
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 16> iv{};
    std::copy_n(block.begin() + 8, 16, key.begin());
    std::copy_n(block.begin() + 24, 16, iv.begin());
    Bytes compressed = TRY(aes128_ctr(block.subspan(40), key, iv));
    auto payload = zstd_decode(compressed);
    if (!payload) return fail("afe zstd decode: " + payload.error());
    return std::move(*payload);
}

Result<Bytes> decode_plain_block(ByteView block) {
    return zstd_decode(block);
}

Result<AfeKeyIv> random_afe_key_iv() {
    AfeKeyIv drawn;
    // The two masks set the version and variant bits of a UUID: a drawn 0xFF becomes 0x4F in byte
    // 6 and 0xBF in byte 8. That leaves 122 random bits in each value.
    for (auto* uuid : {&drawn.key, &drawn.iv}) {
        if (RAND_bytes(uuid->data(), static_cast<int>(uuid->size())) != 1)
            return fail("random source unavailable");
        (*uuid)[6] = static_cast<std::uint8_t>(((*uuid)[6] & 0x0F) | 0x40);
        (*uuid)[8] = static_cast<std::uint8_t>(((*uuid)[8] & 0x3F) | 0x80);
    }
    return drawn;
}

// Reverses decrypt_afe_block: compress first, then encipher, then put the lengths, key and IV in
// front. The key source is a parameter, so a caller can supply a fixed pair instead of random
// ones.
Result<Bytes> encode_afe_block(ByteView payload, const AfeKeyIvSource& key_iv) {
    // ZSTD_compressBound gives the worst-case size, so the single call has room even for data that
    // doesn't shrink; the buffer is cut to the written size afterwards.
    Bytes compressed(ZSTD_compressBound(payload.size()));
    std::size_t written =
        ZSTD_compress(compressed.data(), compressed.size(), payload.data(), payload.size(), 19);
    if (ZSTD_isError(written)) return fail(std::string("zstd encode: ") + ZSTD_getErrorName(written));
    compressed.resize(written);
    AfeKeyIv drawn = TRY(key_iv());
    Bytes cipher = TRY(aes128_ctr(compressed, drawn.key, drawn.iv));
    Bytes block;
    block.reserve(40 + cipher.size());
    put_u32(block, 16);
    put_u32(block, 16);
    block.insert(block.end(), drawn.key.begin(), drawn.key.end());
    block.insert(block.end(), drawn.iv.begin(), drawn.iv.end());
    block.insert(block.end(), cipher.begin(), cipher.end());
    return block;
}

// Must match the field order in read_manifest_folder, which skips the two times as 16 bytes. Only
// the entry is written; the counts around it are up to the caller.
void write_manifest_entry(Bytes& buffer, std::string_view name, std::string_view type, std::uint64_t offset,
                          std::uint64_t length, std::uint64_t size) {
    // Unix seconds of the start of year 1, 719162 days before 1970. The cast to unsigned keeps the
    // two's complement bits of the negative value.
    constexpr std::int64_t year_one = -62135596800;
    put_u32(buffer, static_cast<std::uint32_t>(name.size()));
    buffer.insert(buffer.end(), name.begin(), name.end());
    // Pass the type with its dot: ".tac" fills the 4 bytes exactly, while "tac" would get a zero
    // byte that read_fmf_member's comparison doesn't ignore.
    put_u32(buffer, 4);
    for (std::size_t i = 0; i < 4; ++i)
        buffer.push_back(i < type.size() ? static_cast<std::uint8_t>(type[i]) : 0);
    put_u64(buffer, offset);
    put_u64(buffer, length);
    put_u64(buffer, size);
    put_u64(buffer, static_cast<std::uint64_t>(year_one));
    put_u64(buffer, static_cast<std::uint64_t>(year_one));
}

// Expects 03 01, three ASCII letters or digits, a dot and four version bytes. With 't' 'a' 'c' and
// 01 02 03 04, the tag is "tac" and the version "01020304". The size test comes first because the
// others index up to byte 5.
std::optional<MemberHeader> parse_member_header(ByteView payload) {
    if (payload.size() < 10 || payload[0] != 0x03 || payload[1] != 0x01 || payload[5] != 0x2E)
        return std::nullopt;
    if (!ascii_alphanumeric(payload[2]) || !ascii_alphanumeric(payload[3]) || !ascii_alphanumeric(payload[4]))
        return std::nullopt;
    MemberHeader header;
    header.tag.assign(reinterpret_cast<const char*>(payload.data() + 2), 3);
    hex_encode_into(payload.subspan(6, 4), header.version);
    return header;
}

std::vector<compat::EditionId> matching_editions(FileKind kind, const MemberHeader& header) {
    std::vector<compat::EditionId> editions;
    const auto& registry = compat::compat_registry();
    for (auto edition : {compat::EditionId::Fm26, compat::EditionId::Fm27}) {
        const auto* record = compat::edition_record_of(registry, edition);
        if (!record) continue;
        auto list = record->file_formats.find(std::string(file_kind_name(kind)));
        if (list == record->file_formats.end()) continue;
        for (const auto& signature : list->second) {
            // The signature's version is a prefix, so "0102" accepts "01020304" and a longer one
            // is stricter. The header's hex is lower-case and compared exactly, so registry
            // versions must be lower-case too.
            if (signature.member.size() == 4 &&
                equal_ignoring_ascii_case(signature.member, file_kind_extension(kind)) &&
                signature.tag == header.tag && header.version.starts_with(signature.version)) {
                editions.push_back(edition);
                // One matching signature is enough; stopping here lists each edition at most once.
                break;
            }
        }
    }
    return editions;
}

Result<MemberProbe> find_tac_member(ByteView bytes) {
    Bytes payload = TRY(read_fmf_member(bytes, "tac"));
    return probe(std::move(payload), FileKind::Tactic);
}

// Players come first, so a file with both members yields the player list. Any failure of the first
// read leads to the second, not just an absent member.
Result<MemberProbe> find_shortlist_member(ByteView bytes) {
    if (auto players = read_fmf_member(bytes, "slf"))
        return probe(std::move(*players), FileKind::ShortlistPlayer);
    if (auto staff = read_fmf_member(bytes, "ssf")) return probe(std::move(*staff), FileKind::ShortlistStaff);
    return fail("no .slf/.ssf member in this shortlist file");
}

void hex_encode_into(ByteView bytes, std::string& text) {
    constexpr std::string_view digits = "0123456789abcdef";
    for (auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
}

// Lenient: a character that isn't a hex digit counts as 0 and an odd last character is dropped, so
// "1g3" gives the single byte 0x10. Callers that need to reject bad text must check it beforehand.
Bytes hex_decode(std::string_view text) {
    auto value = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        return 0;
    };
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(value(text[i]) << 4 | value(text[i + 1])));
    return bytes;
}

} // namespace tessary::fmf
