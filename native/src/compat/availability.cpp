/*
 * Answers from the compatibility registry whether a capability may be offered.
 * capability_availability judges the identity of one running game and gives a reason with a
 * refusal, while capability_gate judges an edition with no game at hand and gives a plain bool.
 * Both accept only Stage::ReleaseAccepted, and both look at release pins for FM27 but not for
 * FM26. The overloads without a registry argument pass in compat_registry().
 */
#include "compat/availability.hpp"

#include <nlohmann/json.hpp>

namespace tessary::compat {

namespace {
// A null record and a capability the record does not list both count as Stage::None, so callers
// may pass the result of edition_record_of unchecked.
Stage stage_in(const EditionRecord* record, Capability capability) {
    if (record == nullptr) return Stage::None;
    auto found = record->capabilities.find(capability);
    return found == record->capabilities.end() ? Stage::None : found->second.stage;
}
} // namespace

json::Value availability_json(const Availability& availability) {
    json::Value out = json::Value::object();
    // An available answer leaves out reason and stage, whose fields then hold only their defaults:
    // NotCertified there would be misleading.
    if (availability.available) {
        out["state"] = "available";
        return out;
    }
    out["state"] = "unavailable";
    out["reason"] = std::string(json_name(availability.reason));
    out["stage"] = std::string(json_name(availability.stage));
    return out;
}

json::Value capability_availability_json(const CapabilityAvailability& entry) {
    json::Value out = json::Value::object();
    out["capability"] = std::string(json_name(entry.capability));
    out["availability"] = availability_json(entry.availability);
    return out;
}

std::vector<ReleasePin> release_pins_for(const Registry& registry, EditionId edition,
                                         std::string_view product) {
    std::vector<ReleasePin> pins;
    const EditionRecord* record = edition_record_of(registry, edition);
    if (record == nullptr) return pins;
    // A recognised build without a release is skipped, so an empty result can mean an unknown
    // product or a known one that has no pin.
    for (const auto& build : record->recognised_builds)
        if (build.release && build.product == product) pins.push_back(*build.release);
    return pins;
}

std::vector<ReleasePin> release_pins_for(EditionId edition, std::string_view product) {
    return release_pins_for(compat_registry(), edition, product);
}

bool has_pinned_build(const Registry& registry, EditionId edition, std::string_view product) {
    return !release_pins_for(registry, edition, product).empty();
}

bool has_pinned_build(EditionId edition, std::string_view product) {
    return has_pinned_build(compat_registry(), edition, product);
}

Availability capability_availability(const Registry& registry, const GameIdentity& identity,
                                     Capability capability) {
    if (identity.status == SupportStatus::UnknownBuild)
        return Availability::no(UnavailableReason::UnknownBuild, Stage::None);
    if (identity.status == SupportStatus::UnsupportedVersion)
        return Availability::no(UnavailableReason::UnsupportedVersion, Stage::None);
    // A supported status is not enough: the edition must be known and the identity must come from
    // the version resource, or the build counts as unknown.
    if (identity.edition == EditionId::Unknown || identity.source != IdentitySource::VersionResource)
        return Availability::no(UnavailableReason::UnknownBuild, Stage::None);

    Stage stage = stage_in(edition_record_of(registry, identity.edition), capability);

    // FM27 certification counts only for a known distributed copy, or a build that proved itself on read;
    // FM26 is supported by its major version alone.
    if (identity.edition == EditionId::Fm27) {
        // This refusal reports Stage::None even if the registry lists a higher stage, because that
        // stage does not apply to such a build. An FM27 identity without a build text counts as
        // unpinned.
        bool pinned = identity.build && has_pinned_build(registry, EditionId::Fm27, *identity.build);
        if (!pinned && identity.status != SupportStatus::VerifiedOnRead)
            return Availability::no(UnavailableReason::NotCertified, Stage::None);
    }
    // The stage reached goes out with the refusal, so a capability short of ReleaseAccepted shows
    // how far it has come.
    if (stage == Stage::ReleaseAccepted) return Availability::yes();
    return Availability::no(UnavailableReason::NotCertified, stage);
}

Availability capability_availability(const GameIdentity& identity, Capability capability) {
    return capability_availability(compat_registry(), identity, capability);
}

bool capability_gate(const Registry& registry, EditionId edition, Capability capability) {
    const EditionRecord* record = edition_record_of(registry, edition);
    if (record == nullptr) return false;
    auto found = record->capabilities.find(capability);
    if (found == record->capabilities.end() || found->second.stage != Stage::ReleaseAccepted) return false;
    if (edition == EditionId::Fm26) return true;
    // With no running build to compare, one pinned build of any product opens the gate for the
    // edition; capability_availability asks for the pin of the exact build instead.
    for (const auto& build : record->recognised_builds)
        if (build.release) return true;
    return false;
}

bool capability_gate(EditionId edition, Capability capability) {
    return capability_gate(compat_registry(), edition, capability);
}

} // namespace tessary::compat
