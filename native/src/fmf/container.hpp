#pragma once

// The game's container files (".fmf"): section markers, the content section with its member blocks, the
// zstd-compressed manifest, afe blocks (AES-128-CTR over zstd data), and the probe of a member's object
// header against the capability registry. Everything works on bytes in memory; nothing opens a file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/enums.hpp"
#include "core/result.hpp"

namespace tessary::fmf {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Decoding any zstd data of a container stops past this many decoded bytes.
inline constexpr std::size_t DECODED_CAP = 64 * 1024 * 1024;
// Folders nested deeper than this below the manifest's root are refused.
inline constexpr std::size_t MANIFEST_NESTING_LIMIT = 64;

struct FmfContainer {
    std::string kind;
    ByteView content; // into the caller's bytes
    Bytes manifest;   // decompressed
};

struct FmfManifestEntry {
    std::string name;
    std::string type;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t size = 0;
};

struct FmfManifest {
    std::string root_name;
    std::vector<FmfManifestEntry> entries; // depth first: a folder's own members, then its subfolders'
};

struct MemberHeader {
    std::string tag;     // 3 characters
    std::string version; // 8 lower-case hex digits
    bool operator==(const MemberHeader&) const = default;
};

enum class FileKind { Tactic, ShortlistPlayer, ShortlistStaff };

// "tactic", "shortlist_player", "shortlist_staff": the registry's file_formats keys.
std::string_view file_kind_name(FileKind kind);
// ".tac", ".slf", ".ssf".
std::string_view file_kind_extension(FileKind kind);

struct MemberProbe {
    std::vector<compat::EditionId> editions; // FM26 before FM27
    std::optional<MemberHeader> header;
    FileKind kind = FileKind::Tactic;
    Bytes payload;
};

struct SectionMarker {
    std::string name; // Latin-1 bytes as UTF-8 text
    std::size_t end = 0;
};

// Streams the whole input through zstd's decoder, never trusting a size the frames announce, and stops
// with "decoded data exceeds the 67108864 B cap" past DECODED_CAP bytes. Empty input decodes to nothing.
Result<Bytes> zstd_decode(ByteView input);

Result<SectionMarker> read_section_marker(ByteView bytes, std::size_t start);
Result<FmfContainer> read_fmf_container(ByteView bytes);
Result<FmfManifest> read_fmf_manifest(ByteView manifest);
Result<Bytes> read_fmf_member(ByteView bytes, std::string_view wanted_type);
Result<Bytes> decrypt_afe_block(ByteView block);
// A plain member block: zstd frames, decoded up to the cap; the error is zstd's text or the cap's.
Result<Bytes> decode_plain_block(ByteView block);

// AES-128-CTR with the full 128-bit big-endian counter; enciphering and deciphering are the same.
Result<Bytes> aes128_ctr(ByteView data, const std::array<std::uint8_t, 16>& key,
                         const std::array<std::uint8_t, 16>& iv);

struct AfeKeyIv {
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 16> iv{};
};
using AfeKeyIvSource = std::function<Result<AfeKeyIv>()>;

// Key and IV as two fresh version-4 UUIDs from the system's cryptographic generator.
Result<AfeKeyIv> random_afe_key_iv();

Result<Bytes> encode_afe_block(ByteView payload, const AfeKeyIvSource& key_iv = random_afe_key_iv);

// Appends one member record; the type is written as its first 4 bytes with length 4.
void write_manifest_entry(Bytes& buffer, std::string_view name, std::string_view type, std::uint64_t offset,
                          std::uint64_t length, std::uint64_t size);

std::optional<MemberHeader> parse_member_header(ByteView payload);
std::vector<compat::EditionId> matching_editions(FileKind kind, const MemberHeader& header);
Result<MemberProbe> find_tac_member(ByteView bytes);
Result<MemberProbe> find_shortlist_member(ByteView bytes);

void hex_encode_into(ByteView bytes, std::string& text);
Bytes hex_decode(std::string_view text);

} // namespace tessary::fmf
