#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "reader/memory.hpp"

namespace tessary::reader {

// The game module: the file whose version identifies the build and whose classes the reader indexes.
inline constexpr std::string_view GAME_MODULE = "game_plugin.dll";

// The version of one copy of game_plugin.dll.
struct GameVersion {
    // The module's ProductVersion string exactly as stored ("27.0.0+2486695"); may be empty.
    std::string text;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    bool operator==(const GameVersion&) const = default;
};

// No version resource could be read, but the install path names the edition (major 26 or 27).
struct VersionFromInstallFolder {
    std::uint16_t major = 0;
    bool operator==(const VersionFromInstallFolder&) const = default;
};

// Neither a version nor an edition in the install path.
struct VersionUnknown {
    bool operator==(const VersionUnknown&) const = default;
};

using VersionReading = std::variant<GameVersion, VersionFromInstallFolder, VersionUnknown>;

// The text every message shows for a version: the ProductVersion text, or "major.minor.patch" without one.
std::string format_game_version(const GameVersion& version);

// Parses VS_VERSIONINFO bytes: the numbers from the fixed file version, the text from ProductVersion.
Result<GameVersion> parse_version_block(std::span<const std::uint8_t> block);

// The version resource of the PE32+ image mapped at `base`, read through the source (headers, the
// resource section and the version block, nothing else).
Result<GameVersion> image_version_info(const MemorySource& source, std::uint64_t base);

// The version resource of game_plugin.dll in the source's module list (else the process's module
// snapshot).
Result<GameVersion> module_image_version(const MemorySource& source, std::uint32_t pid);

// The version of a PE file on disk, parsed from the file's bytes.
Result<GameVersion> file_version_info(const std::string& path);

// Opens the process and reads the version from game_plugin.dll's mapped image.
Result<GameVersion> game_version_from_image(std::uint32_t pid);

using FileVersionReader = std::function<Result<GameVersion>(const std::string& path)>;
using ImageVersionReader = std::function<Result<GameVersion>(std::uint32_t pid)>;
using InstallProbe = std::function<std::optional<std::string>(const std::string& install_folder)>;

// The version from the loaded module's file, else the mapped image, else the install on disk beside the
// executable, else the edition named by the executable's path.
VersionReading resolve_game_version(const std::optional<std::string>& module_path, std::uint32_t pid,
                                    const std::optional<std::string>& exe_path, const FileVersionReader& file,
                                    const ImageVersionReader& image, const InstallProbe& probe);

// game_plugin.dll below the game's install folder: at its usual place, else found by the bounded search.
std::optional<std::string> probe_game_plugin(const std::string& install_folder);

// The path of the game's game_plugin.dll: the loaded module, else the install beside the executable.
std::optional<std::string> locate_game_plugin(std::uint32_t pid);

// The version of a running game process: from the game module's version resource, else its mapped
// image, else the install on disk.
VersionReading game_version_of_process(std::uint32_t pid);

// Each process id with the major version of its game build, or none when the version cannot be read;
// same order and length as the ids.
using ProcessMajor = std::pair<std::uint32_t, std::optional<std::uint16_t>>;
std::vector<ProcessMajor> process_majors(const std::vector<std::uint32_t>& pids);
std::vector<ProcessMajor> process_majors(const std::vector<std::uint32_t>& pids,
                                         const std::function<VersionReading(std::uint32_t)>& version_of);

// Header fields of a PE image, from its first bytes; each absent when the bytes do not hold it.
struct PeHeaderFields {
    std::optional<std::uint32_t> pe_timestamp;
    std::optional<std::uint32_t> image_size;
    std::optional<std::uint16_t> machine;
    bool operator==(const PeHeaderFields&) const = default;
};
PeHeaderFields pe_header_fields(std::span<const std::uint8_t> bytes);

// Size, SHA-256 (64 lowercase hexadecimal characters) and the first 4,096 bytes of a file, read in 1 MiB
// chunks; the error text is "game_plugin.dll unreadable: {}".
struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;
    Bytes head;
};
Result<FileDigest> digest_file(const std::string& path);

} // namespace tessary::reader
