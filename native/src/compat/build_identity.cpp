/*
 * Turns a game version into what the registry knows of it. The major version picks the edition,
 * and the formatted version text is the key that is compared with the product of the registry's
 * builds. Both identity_from_version and needs_data_contract sort versions by the same limits, so
 * a change to one has to be made in the other.
 */
#include "compat/build_identity.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "compat/availability.hpp"

namespace tessary::compat {

namespace {

// Whether the edition lists a recognised build with exactly this product text, pinned or not.
bool has_recognised_build(EditionId edition, std::string_view product) {
    const auto* record = edition_record_of(compat_registry(), edition);
    if (!record) return false;
    return std::ranges::any_of(record->recognised_builds,
                               [&](const BuildRecord& build) { return build.product == product; });
}

} // namespace

GameIdentity identity_from_version(const reader::GameVersion& version) {
    GameIdentity identity;
    identity.edition = version.major == 26   ? EditionId::Fm26
                       : version.major == 27 ? EditionId::Fm27
                                             : EditionId::Unknown;
    identity.major = version.major;
    identity.build = reader::format_game_version(version);
    identity.source = IdentitySource::VersionResource;
    if (version.major == 26) {
        // 26.3 is Supported, while 26.4 is SupportedNewerPatch and, by the same limit in
        // needs_data_contract, has to pass the data contract.
        identity.status = version.minor >= 4 ? SupportStatus::SupportedNewerPatch : SupportStatus::Supported;
    } else if (version.major == 27) {
        identity.status = has_pinned_build(EditionId::Fm27, *identity.build) ? SupportStatus::Supported
                                                                             : SupportStatus::VerifiedOnRead;
    } else {
        identity.status = SupportStatus::UnsupportedVersion;
    }
    // Recognised is weaker than pinned: an FM27 build listed without a release is recognised here,
    // yet its status stays VerifiedOnRead.
    identity.recognised_build =
        identity.edition != EditionId::Unknown && has_recognised_build(identity.edition, *identity.build);
    return identity;
}

std::optional<std::vector<ReleasePin>> release_pins_for_version(const reader::VersionReading& reading) {
    const auto* version = std::get_if<reader::GameVersion>(&reading);
    if (!version || version->major != 27) return std::nullopt;
    auto pins = release_pins_for(EditionId::Fm27, reader::format_game_version(*version));
    // An empty list becomes nullopt, so has_value() alone tells needs_data_contract that the build
    // is pinned.
    if (pins.empty()) return std::nullopt;
    return pins;
}

bool needs_data_contract(const reader::VersionReading& reading) {
    const auto* version = std::get_if<reader::GameVersion>(&reading);
    // False here does not mean supported: an unreadable version and majors other than 26 and 27
    // also answer false, and have to be refused elsewhere.
    if (!version) return false;
    if (version->major == 26) return version->minor >= 4;
    if (version->major == 27) return !release_pins_for_version(reading).has_value();
    return false;
}

} // namespace tessary::compat
