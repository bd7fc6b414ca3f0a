#include "reader/gameversion.hpp"

namespace tessary::reader {

VersionReading game_version_of_process(std::uint32_t) {
    // The version-resource reader is not part of this build yet: every process reads as unknown, which
    // every caller already handles as an unreadable version.
    return VersionUnknown{};
}

} // namespace tessary::reader
