/*
 * Builds the path of the "FM26Tessary" folder from the game's process id in a chain of three
 * functions. The last one supplies an identity lookup, the middle one finds the process and calls
 * that lookup, and the first one checks the identity and derives the path. An empty result at any
 * step ends the chain.
 */
#include "compat/harvest_folder.hpp"

#include <filesystem>
#include <string_view>

#include "compat/availability.hpp"
#include "compat/build_identity.hpp"
#include "fmgame/install_detection.hpp"
#include "logging/log.hpp"
#include "reader/gameversion.hpp"
#include "reader/log_targets.hpp"
#include "reader/process.hpp"

namespace tessary::compat {

std::optional<std::string> fm_tessary_dir_of(std::uint32_t pid, const GameIdentity& identity) {
    if (identity.edition != EditionId::Fm26 ||
        !capability_availability(identity, Capability::MemoryRead).available) {
        // These texts only feed the warning below; an edition that is neither of the two named
        // ones is written as "Unknown".
        auto edition = identity.edition == EditionId::Fm26   ? "Fm26"
                       : identity.edition == EditionId::Fm27 ? "Fm27"
                                                             : "Unknown";
        std::string build = "None";
        if (identity.build) {
            build = "Some(\"";
            // Quotes and backslashes get a backslash in front, so a build text a"b is logged as
            // Some("a\"b").
            for (char c : *identity.build) {
                if (c == '"' || c == '\\') build += '\\';
                build += c;
            }
            build += "\")";
        }
        log::warn(reader::PROCESS_LOG_TARGET,
                  "fm_tessary_dir: skipped \u2014 the FM26 harvest folder is not read for {} {}", edition,
                  build);
        return std::nullopt;
    }
    auto image = reader::process_image_path(pid);
    if (!image) return std::nullopt;
    std::filesystem::path path(*image);
    // A path without a folder part, or one that is its own parent such as a bare root, has no
    // place beside it to name.
    if (!path.has_parent_path() || path.parent_path() == path) return std::nullopt;
    return (path.parent_path() / "FM26Tessary").string();
}

std::optional<std::string> fm_tessary_dir(const std::function<GameIdentity(std::uint32_t pid)>& identity_of) {
    auto pid = reader::find_fm_process();
    if (!pid) return std::nullopt;
    return fm_tessary_dir_of(*pid, identity_of(*pid));
}

std::optional<std::string> running_game_harvest_folder() {
    return fm_tessary_dir([](std::uint32_t pid) {
        // Only this one process id is passed in, so the front entry is the game asked about. With
        // an empty list a default-constructed identity goes through the same edition and
        // capability check.
        auto games = fmgame::running_games({pid}, reader::game_version_of_process, identity_from_version);
        return games.empty() ? GameIdentity{} : games.front().identity;
    });
}

} // namespace tessary::compat
