/*
 * Picks the build profile for a module digest by walking the settings' profiles in order and
 * stopping at the first match. The answer points to the listed profile itself, not to a copy.
 */
#include "fm27build/build_run.hpp"

#include "logging/log.hpp"

namespace tessary::fm27build {

namespace native = interest27::native;

BuildRun<const native::BuildProfile*> choose_build_profile(std::string_view plugin_digest,
                                                           const BuildRunSettings& settings) {
    const bool any_build = compat::switch_on(settings.env, ANY_BUILD_SWITCH);
    if (any_build) {
        log::warn(LOG_TARGET,
                  "{}=1 (test switch): the reference build's profile is taken for any game_plugin.dll",
                  ANY_BUILD_SWITCH);
    }
    // True only for the first profile, and cleared before any skip. The test switch therefore
    // matches that one alone, and does not lift its experimental requirement.
    bool reference = true;
    for (const native::BuildProfile* profile : settings.profiles) {
        const bool known = profile->digest != native::BUILD_DIGEST_PLACEHOLDER;
        const bool matches = (known && profile->digest == plugin_digest) || (any_build && reference);
        reference = false;
        if (!matches) continue;
        if (profile->needs_experimental && !settings.experimental) return std::unexpected(EXPERIMENTAL_OFF);
        return profile;
    }
    return std::unexpected(BUILD_UNSUPPORTED);
}

} // namespace tessary::fm27build
