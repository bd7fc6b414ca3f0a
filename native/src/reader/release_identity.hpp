#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "reader/game_identity.hpp"
#include "reader/gameversion.hpp"

// Which release of the game a build is, and on what basis it may be read.
namespace tessary::reader {

enum class InstallStore { Steam, Epic, MicrosoftStore, Unknown };

// "steam", "epic", "microsoft_store", "unknown".
std::string_view install_store_name(InstallStore store) noexcept;

// The fingerprint of one game_plugin.dll file.
struct PluginFingerprint {
    std::string file_name;
    std::string path;
    // 64 lowercase hexadecimal characters, or "unavailable" when the file could not be read.
    std::string sha256;
    std::uint64_t size = 0;
    std::optional<std::uint32_t> pe_timestamp;
    std::optional<std::uint32_t> image_size;
    std::optional<std::uint16_t> machine;
    InstallStore store = InstallStore::Unknown;
    bool operator==(const PluginFingerprint&) const = default;
};

struct ByMajor {
    bool operator==(const ByMajor&) const = default;
};
struct Certified {
    std::optional<std::string> distribution;
    bool operator==(const Certified&) const = default;
};
struct ContractRequired {
    std::string why;
    bool operator==(const ContractRequired&) const = default;
};
using SupportBasis = std::variant<ByMajor, Certified, ContractRequired>;

// The fingerprint of the file: its size, the SHA-256 of all its bytes, its PE header fields and its store.
// Reused without reading the file while path, size and modification time are unchanged. Any file error
// reads "game_plugin.dll unreadable: {}".
Result<PluginFingerprint> plugin_fingerprint(const std::filesystem::path& path);

// The fingerprint of a file that could not be read: name, path, size when known, digest "unavailable".
PluginFingerprint unreadable_plugin_fingerprint(const std::filesystem::path& path);

// The form log lines show: ByMajor, Certified { distribution: Some("steam") }, ContractRequired { why: "…" }.
std::string support_basis_debug(const SupportBasis& basis);

// The store of a game path from its text and the store markers seen around it.
InstallStore install_store_by_path(std::string_view path, bool epic_marker, bool microsoft_marker);

// The store of a game file: markers in its folder and up to four folders above, else the path's text.
InstallStore install_kind(const std::filesystem::path& file);

// The first pin of the file's size and digest (digest compared ignoring ASCII case), or the mismatch text.
Result<ReleasePin> match_release_pins(const PluginFingerprint& fingerprint,
                                      const std::vector<ReleasePin>& pins);

SupportBasis decide_support_basis(std::uint16_t major, const PluginFingerprint& fingerprint,
                                  const std::optional<std::vector<ReleasePin>>& pins,
                                  const std::optional<std::string>& read_failure);

SupportBasis fm26_support_basis(const GameVersion& version);

// "compat:read_refused:{class}:{version}" for a build that is not read.
std::string classify_build(const VersionReading& reading);

} // namespace tessary::reader
