#pragma once

#include <string_view>
#include <vector>

#include "compat/enums.hpp"
#include "compat/game_identity.hpp"
#include "compat/registry.hpp"
#include "json/value.hpp"

// Everything decided from the compatibility registry goes through these lookups. Each has a form over the
// process-wide registry and one over a given registry (tests inject their own pins that way). The edition
// arguments are "fm26" or "fm27"; any other edition finds nothing.
namespace tessary::compat {

// Either available, or unavailable with a reason and the stage the capability has reached.
struct Availability {
    bool available = true;
    UnavailableReason reason = UnavailableReason::NotCertified;
    Stage stage = Stage::None;

    static Availability yes() { return {}; }
    static Availability no(UnavailableReason reason, Stage stage) { return {false, reason, stage}; }
    bool operator==(const Availability&) const = default;
};

struct CapabilityAvailability {
    Capability capability = Capability::RunningGameDetection;
    Availability availability;
};

// {"state": "available"} or {"state": "unavailable", "reason": ..., "stage": ...}.
json::Value availability_json(const Availability& availability);
// {"capability": ..., "availability": {...}}.
json::Value capability_availability_json(const CapabilityAvailability& entry);

// The release pins of every recognised build of the edition whose product equals the text byte for byte.
std::vector<ReleasePin> release_pins_for(const Registry& registry, EditionId edition,
                                         std::string_view product);
std::vector<ReleasePin> release_pins_for(EditionId edition, std::string_view product);

bool has_pinned_build(const Registry& registry, EditionId edition, std::string_view product);
bool has_pinned_build(EditionId edition, std::string_view product);

// Whether a capability may be offered for a running game of this identity, and if not why.
Availability capability_availability(const Registry& registry, const GameIdentity& identity,
                                     Capability capability);
Availability capability_availability(const GameIdentity& identity, Capability capability);

// Whether a capability is certified for an edition, without a running game.
bool capability_gate(const Registry& registry, EditionId edition, Capability capability);
bool capability_gate(EditionId edition, Capability capability);

} // namespace tessary::compat
