#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "compat/compat_error.hpp"
#include "core/result.hpp"
#include "fmf/container.hpp"
#include "json/record.hpp"

// The game's shortlist files: a container whose ".slf" (players) or ".ssf" (staff) member lists the
// game's uids. The payload, little-endian: a 13-byte object header, u32 name length, the UTF-8 name,
// u32 uid count, the uids as u32 each, then bytes the reader ignores (the writer puts one 0 byte).
namespace tessary::shortlist_fmf {

// The longest payload name the reader accepts.
inline constexpr std::uint32_t MAX_NAME_LENGTH = 256;

struct ShortlistImport {
    std::string name;
    std::vector<std::uint64_t> uids; // file order, duplicates kept
    std::string kind;                // "player" or "staff"
    bool operator==(const ShortlistImport&) const = default;
};

// The container's first ".slf"/".ssf" member as a list; the manifest root folder's name stands in for a
// name that is empty or only white space.
Result<ShortlistImport> read_shortlist_fmf(fmf::ByteView bytes);

// The import gate: the member's header must be one the registry knows for the active edition, and
// shortlist import certified for it; then the file is read as above.
std::expected<ShortlistImport, compat::CompatError> read_gated_shortlist(fmf::ByteView bytes, bool is_fm27);

// The complete shortlist file for the active edition. The kind "staff" writes a staff list, any other a
// players list; each uid is written as its low 32 bits. Every block is an afe block under its own key and
// IV from the source.
Result<fmf::Bytes> write_shortlist_fmf(std::string_view name, std::span<const std::uint64_t> uids,
                                       std::string_view kind, bool is_fm27,
                                       const fmf::AfeKeyIvSource& key_iv = fmf::random_afe_key_iv);

// The text with each of \ / : * ? " < > | replaced by an underscore.
std::string sanitize_file_name(std::string_view text);

// What the save dialog proposes for a list of this name: its sanitized form plus ".fmf", "shortlist.fmf"
// when that is empty or only white space.
std::string proposed_file_name(std::string_view name);

} // namespace tessary::shortlist_fmf

template <> struct tessary::json::Record<tessary::shortlist_fmf::ShortlistImport> {
    using T = tessary::shortlist_fmf::ShortlistImport;
    static constexpr std::string_view name = "ShortlistImport";
    static constexpr auto fields = std::tuple{
        field("name", &T::name),
        field("uids", &T::uids),
        field("kind", &T::kind),
    };
};
