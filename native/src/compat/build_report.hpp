#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "reader/release_identity.hpp"

// The plain-text report of a game build that the user may send with a bug report: application version,
// game and version, the game module's size, digest, PE header fields, store and redacted path, and what
// the last check made of it. It holds no game file, no save and no user name.
namespace tessary::compat {

struct GateContext;

// What one report shows.
struct BuildReportInputs {
    std::string version_text;
    // "Football Manager 26", "Football Manager 27", "Football Manager {major}" or
    // "Football Manager (unknown edition)".
    std::string game_label;
    reader::PluginFingerprint fingerprint;
    std::string result;
    bool operator==(const BuildReportInputs&) const = default;
};

// The nine lines of the report joined by "\n", without a final line break.
std::string format_build_report(std::string_view app_version, const BuildReportInputs& inputs);

// The report of the last refused read of this run; else one composed from the running game and its
// loaded game_plugin.dll; nothing when there is neither.
std::optional<std::string> compose_build_report(const GateContext& context);
std::optional<std::string> compose_build_report(const app::AppHandle& app);

} // namespace tessary::compat
