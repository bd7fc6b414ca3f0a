#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tessary::reader {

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

// The version of a running game process: from the game module's version resource, else its mapped
// image, else the install on disk.
VersionReading game_version_of_process(std::uint32_t pid);

} // namespace tessary::reader
