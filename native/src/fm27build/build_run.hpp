#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string_view>
#include <type_traits>

#include "compat/gate_context.hpp"
#include "interest27/native/build_profile.hpp"

// The profile run: the ported game routines evaluate on a thread whose active build profile is the one
// of the running game module. The profile is chosen by the SHA-256 hex digest of the running
// game_plugin.dll (the `sha256` of reader::plugin_fingerprint), installed on the calling thread for the
// run, and the thread's previous profile is put back when the run ends, however it ends.
namespace tessary::fm27build {

// The run's codes when it evaluates nothing: no compiled-in profile has the module's digest, or the one
// that has it may only be evaluated with the experimental option on.
inline constexpr std::string_view BUILD_UNSUPPORTED = "buildUnsupported";
inline constexpr std::string_view EXPERIMENTAL_OFF = "experimentalOff";

// Test switch: on (exactly "1"), the reference build's profile matches any module, so that the whole road
// runs over the synthetic game, whose module is no real build. A warning is logged on every run that
// finds it on.
inline constexpr std::string_view ANY_BUILD_SWITCH = "FMT_INTEREST27_ANY_BUILD";

inline constexpr std::string_view LOG_TARGET = "app_lib::fm27build";

struct BuildRunSettings {
    // The user's experimental option.
    bool experimental = false;
    // Where the test switch is read.
    compat::EnvReader env = compat::process_env;
    // The profiles a module's digest is compared with, in order; the first is the reference build's.
    std::span<const interest27::native::BuildProfile* const> profiles =
        interest27::native::compiled_in_build_profiles();
};

// A run's answer: what the evaluation gave, or one of the codes above.
template <class T> using BuildRun = std::expected<T, std::string_view>;

// The profile whose digest equals the module's, comparing the settings' profiles in their order (the
// reference build's first). A profile whose digest is still BUILD_DIGEST_PLACEHOLDER matches no module,
// a digest equal to the placeholder included; the test switch makes the reference profile match any.
BuildRun<const interest27::native::BuildProfile*> choose_build_profile(std::string_view plugin_digest,
                                                                       const BuildRunSettings& settings);

// Runs `evaluate` on the calling thread under the profile chosen for the module's digest and answers what
// it gives; the thread's profile before the run is active again afterwards, also when `evaluate` throws.
template <class Evaluate>
auto run_on_build(std::string_view plugin_digest, const BuildRunSettings& settings, Evaluate&& evaluate)
    -> BuildRun<std::invoke_result_t<Evaluate&>> {
    using Answer = std::invoke_result_t<Evaluate&>;
    auto profile = choose_build_profile(plugin_digest, settings);
    if (!profile) return std::unexpected(profile.error());
    interest27::native::ScopedBuildProfile installed(**profile);
    if constexpr (std::is_void_v<Answer>) {
        std::invoke(evaluate);
        return {};
    } else {
        return std::invoke(evaluate);
    }
}

} // namespace tessary::fm27build
