/*
 * Identifies one game_plugin.dll by size, digest, PE header fields and store, and turns that
 * identity or the version number into the basis on which a build may be read. A fingerprint goes
 * from plugin_fingerprint to decide_support_basis, which hands it to match_release_pins for major
 * version 27 when pins are given and no read failure is reported. The fingerprint cache behind its
 * mutex is the state that calls share.
 */
#include "reader/release_identity.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "reader/redact_path.hpp"
#include "json/describe.hpp"

namespace tessary::reader {

namespace {

// The first three fields are the key and must all match. There is one slot, so a second path
// evicts the first.
struct CachedFingerprint {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::filesystem::file_time_type modified;
    PluginFingerprint fingerprint;
};

// The last fingerprint computed: hashing the module (hundreds of megabytes) is the costly step, and the
// status polling asks for the same file again and again.
std::mutex fingerprint_cache_mutex;
std::optional<CachedFingerprint> fingerprint_cache;

} // namespace

// Size and modification time are taken before the bytes are hashed. A file written to during the
// hashing is thus cached under its old time, and the next call sees the new one and hashes again.
Result<PluginFingerprint> plugin_fingerprint(const std::filesystem::path& path) {
    auto unreadable = [](const std::error_code& ec) {
        return fail(fmt::format("game_plugin.dll unreadable: {}", ec.message()));
    };
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return unreadable(ec);
    auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return unreadable(ec);
    {
        // The block ends the lock before digest_file runs, so a slow hash holds up no other
        // caller. Two callers that miss together both hash, and the later result stays.
        std::lock_guard lock(fingerprint_cache_mutex);
        if (fingerprint_cache && fingerprint_cache->path == path && fingerprint_cache->size == size &&
            fingerprint_cache->modified == modified)
            return fingerprint_cache->fingerprint;
    }
    auto digest = TRY(digest_file(path.string()));
    auto fields = pe_header_fields(digest.head);
    PluginFingerprint fingerprint{
        .file_name = path.filename().string(),
        .path = redact_user_path(path.string()),
        .sha256 = std::move(digest.sha256),
        .size = size,
        .pe_timestamp = fields.pe_timestamp,
        .image_size = fields.image_size,
        .machine = fields.machine,
        .store = install_kind(path),
    };
    std::lock_guard lock(fingerprint_cache_mutex);
    fingerprint_cache = CachedFingerprint{path, size, modified, fingerprint};
    return fingerprint;
}

// file_size returns the largest value of its type on failure, hence the explicit 0. Nothing is
// cached here, so plugin_fingerprint cannot hand this placeholder out later.
PluginFingerprint unreadable_plugin_fingerprint(const std::filesystem::path& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return PluginFingerprint{
        .file_name = path.filename().string(),
        .path = redact_user_path(path.string()),
        .sha256 = "unavailable",
        .size = ec ? 0 : size,
        .store = install_kind(path),
    };
}

std::string_view install_store_name(InstallStore store) noexcept {
    switch (store) {
    case InstallStore::Steam:
        return "steam";
    case InstallStore::Epic:
        return "epic";
    case InstallStore::MicrosoftStore:
        return "microsoft_store";
    case InstallStore::Unknown:
        break;
    }
    return "unknown";
}

std::string support_basis_debug(const SupportBasis& basis) {
    if (std::holds_alternative<ByMajor>(basis)) return "ByMajor";
    if (const auto* certified = std::get_if<Certified>(&basis)) {
        std::string value =
            certified->distribution ? "Some(" + json::debug_quote(*certified->distribution) + ")" : "None";
        return "Certified { distribution: " + value + " }";
    }
    return "ContractRequired { why: " + json::debug_quote(std::get<ContractRequired>(basis).why) + " }";
}

// Markers outrank the path text, and the Microsoft one outranks Epic's. Epic has no path pattern
// and is found by its marker alone. Without markers, D:/Games/steamapps/common/Game/x.dll is
// lowered, gets backslashes and gives Steam.
InstallStore install_store_by_path(std::string_view path, bool epic_marker, bool microsoft_marker) {
    if (microsoft_marker) return InstallStore::MicrosoftStore;
    if (epic_marker) return InstallStore::Epic;
    std::string text;
    for (char c : path)
        text += c == '/' ? '\\' : ascii_lower(c);
    if (text.contains("\\windowsapps\\") || text.contains("\\xboxgames\\"))
        return InstallStore::MicrosoftStore;
    if (text.contains("\\steamapps\\common\\")) return InstallStore::Steam;
    return InstallStore::Unknown;
}

// Keeps climbing after a marker is found, since a Microsoft marker further up still outranks an
// Epic one near the file. Lookup errors count as no marker.
InstallStore install_kind(const std::filesystem::path& file) {
    bool epic = false, microsoft = false;
    std::error_code ec;
    auto folder = file.parent_path();
    for (int level = 0; level < 5 && !folder.empty(); ++level) {
        epic = epic || std::filesystem::is_directory(folder / ".egstore", ec);
        microsoft = microsoft || std::filesystem::is_regular_file(folder / "MicrosoftGame.config", ec) ||
                    std::filesystem::is_regular_file(folder / "appxmanifest.xml", ec);
        // The parent of a root is the root itself, so without this stop the same folder would be
        // tested again.
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return install_store_by_path(file.string(), epic, microsoft);
}

Result<ReleasePin> match_release_pins(const PluginFingerprint& fingerprint,
                                      const std::vector<ReleasePin>& pins) {
    for (const auto& pin : pins) {
        if (pin.plugin_size == fingerprint.size && equals_ascii_ci(pin.plugin_sha256, fingerprint.sha256))
            return pin;
    }
    std::vector<std::string> sizes;
    for (const auto& pin : pins)
        sizes.push_back(fmt::format("{}", pin.plugin_size));
    std::string sizes_text;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        sizes_text += (i ? " / " : "") + sizes[i];
    return fail(
        fmt::format("game_plugin.dll is {} bytes, sha256 {}; no certified binary of this version matches "
                    "({} certified: {} bytes)",
                    fingerprint.size, fingerprint.sha256.substr(0, 16), pins.size(), sizes_text));
}

// Majors other than 27 pass without a look at the file. A read failure goes before the pins, so
// its cause is named and not a digest mismatch. An empty pin list differs from an absent one: it
// reaches match_release_pins and returns the text with "0 certified".
SupportBasis decide_support_basis(std::uint16_t major, const PluginFingerprint& fingerprint,
                                  const std::optional<std::vector<ReleasePin>>& pins,
                                  const std::optional<std::string>& read_failure) {
    if (major != 27) return ByMajor{};
    if (read_failure)
        return ContractRequired{fmt::format("the game files could not be read ({})", *read_failure)};
    if (pins) {
        auto match = match_release_pins(fingerprint, *pins);
        if (match) return Certified{match->distribution};
        return ContractRequired{match.error()};
    }
    return ContractRequired{"no release certified this version's binary"};
}

// Looks at the number alone: 26.3 gives ByMajor, 26.4 ContractRequired. Any other major also gives
// ByMajor, so the pins of a 27 build count only through decide_support_basis.
SupportBasis fm26_support_basis(const GameVersion& version) {
    if (version.major == 26 && version.minor >= 4) {
        return ContractRequired{fmt::format("FM{} {} is newer than any patch this reader was validated on",
                                            version.major, format_game_version(version))};
    }
    return ByMajor{};
}

// A folder reading gives just the major, so it is filed as unknown_build: major 27 ends in
// "unknown_build:FM27", while a full version with major 25 is filed as "unsupported".
std::string classify_build(const VersionReading& reading) {
    if (const auto* version = std::get_if<GameVersion>(&reading)) {
        std::string_view kind = version->major == 26 ? "fm26" : version->major == 27 ? "fm27" : "unsupported";
        return fmt::format("compat:read_refused:{}:{}", kind, format_game_version(*version));
    }
    if (const auto* folder = std::get_if<VersionFromInstallFolder>(&reading)) {
        return fmt::format("compat:read_refused:unknown_build:FM{}", folder->major);
    }
    return "compat:read_refused:unknown_build:unknown";
}

} // namespace tessary::reader
