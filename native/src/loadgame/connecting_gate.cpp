/*
 * Decides whether the running game's build may be read, and sets the version text and the FM27
 * flag on the run. There are two hurdles: the build must be supported, and a build that needs a
 * data contract must have passed one in this very process. A refusal is logged and returned as a
 * LoadError, which ends the run.
 */
#include "loadgame/connecting_gate.hpp"

#include <fmt/format.h>

#include "compat/build_identity.hpp"
#include "compat/enums.hpp"
#include "compat/preflight.hpp"
#include "compat/validated_on_read.hpp"
#include "loadgame/log_target.hpp"
#include "logging/log.hpp"
#include "reader/release_identity.hpp"

namespace tessary::loadgame {

bool build_needs_contract(const reader::GameVersion& version) {
    return compat::needs_data_contract(reader::VersionReading{version});
}

LoadVoid run_connecting_gate(LoadRun& run) {
    run.emit("connecting", 0, 0);
    const reader::GameVersion& version = run.in.version;
    run.version_text = reader::format_game_version(version);
    log::info(LOG_TARGET, "load_game: FM build {} (support={})", run.version_text,
              compat::display_name(compat::identity_from_version(version).status));

    // FM27 builds skip this check and are held back only by the contract check below. For the
    // others the log gets the detailed reason, while the caller gets the build's classification.
    if (version.major != 27) {
        if (auto accepted = compat::unsupported_version_message(reader::VersionReading{version}); !accepted) {
            log::error(LOG_TARGET, "load_game: REFUSING to read — {}", accepted.error());
            return std::unexpected(
                LoadError::message(reader::classify_build(reader::VersionReading{version})));
        }
    }
    run.fm27 = version.major == 27;

    if (!build_needs_contract(version)) return {};
    const std::uint32_t pid = run.memory().pid();
    // A pid of 0 counts as no process, so it cannot match. Otherwise both the pid and the version
    // text must fit the recorded pass.
    if (pid != 0 && compat::validated_on_read_matches(pid, run.version_text)) return {};
    log::error(LOG_TARGET,
               "load_game: REFUSING to write — build {} has no passing data contract for this process",
               run.version_text);
    if (run.fm27)
        return std::unexpected(LoadError::message(
            fmt::format("compat:read_refused:fm27_contract:unknown:{}", run.version_text)));
    return std::unexpected(
        LoadError::message(fmt::format("compat:read_refused:read_check:{}", run.version_text)));
}

} // namespace tessary::loadgame
