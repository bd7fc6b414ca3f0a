/*
 * Turns the compatibility enums into text and a major version number into an edition. The JSON
 * texts come from a shared lookup, while the log texts are written out in switches, so one value
 * can have two spellings: Stage::FileFormat is "FILE_FORMAT" in JSON and "FileFormat" in the log.
 */
#include "compat/enums.hpp"

#include "core/panic.hpp"

namespace tessary::compat {

// This and the overloads below hand over to json::variant_name, so a text is changed in the enum's
// variants and not here.
std::string_view json_name(EditionId value) {
    return json::variant_name(value);
}
std::string_view json_name(IdentitySource value) {
    return json::variant_name(value);
}
std::string_view json_name(SupportStatus value) {
    return json::variant_name(value);
}
std::string_view json_name(UnavailableReason value) {
    return json::variant_name(value);
}
std::string_view json_name(Stage value) {
    return json::variant_name(value);
}
std::string_view json_name(Capability value) {
    return json::variant_name(value);
}
std::string_view json_name(Kind value) {
    return json::variant_name(value);
}

std::string_view display_name(SupportStatus value) {
    // There is no default case, which lets compilers warn about an enumerator without a label.
    switch (value) {
    case SupportStatus::Supported:
        return "Supported";
    case SupportStatus::SupportedNewerPatch:
        return "SupportedNewerPatch";
    case SupportStatus::VerifiedOnRead:
        return "VerifiedOnRead";
    case SupportStatus::DetectedNotCertified:
        return "DetectedNotCertified";
    case SupportStatus::UnknownBuild:
        return "UnknownBuild";
    case SupportStatus::UnsupportedVersion:
        return "UnsupportedVersion";
    }
    // Reached only by a number outside the enumeration, such as one cast from an int; the message
    // carries that number.
    PANIC("unlisted support status {}", static_cast<int>(value));
}

std::string_view display_name(Stage value) {
    switch (value) {
    case Stage::None:
        return "None";
    case Stage::RecognisedBuild:
        return "RecognisedBuild";
    case Stage::FileFormat:
        return "FileFormat";
    case Stage::MemoryStructures:
        return "MemoryStructures";
    case Stage::CareerData:
        return "CareerData";
    case Stage::FeatureVerified:
        return "FeatureVerified";
    case Stage::ReleaseAccepted:
        return "ReleaseAccepted";
    }
    PANIC("unlisted stage {}", static_cast<int>(value));
}

std::string_view display_name(ConnState value) {
    switch (value) {
    case ConnState::Connected:
        return "Connected";
    case ConnState::NoGame:
        return "NoGame";
    case ConnState::PluginOutdated:
        return "PluginOutdated";
    case ConnState::Disconnected:
        return "Disconnected";
    }
    PANIC("unlisted connection state {}", static_cast<int>(value));
}

// Matches exact numbers, not a range: 28 gives Unknown just as 0 does.
EditionId edition_of_major(unsigned major) {
    if (major == 26) return EditionId::Fm26;
    if (major == 27) return EditionId::Fm27;
    return EditionId::Unknown;
}

} // namespace tessary::compat
