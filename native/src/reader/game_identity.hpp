#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

// What tells one game build from another: its identity as the version identification gives it, and the
// certified distributed copies of a build that the release identification compares a module file with.
// The compatibility code decides on these and knows them by the same names.
namespace tessary::reader {

// Declaration order is fixed: it is the order of validation, of every map keyed by these values and of the
// answers that list them.
enum class EditionId { Fm26, Fm27, Unknown };

// Where a game identity's version came from.
enum class IdentitySource { VersionResource, InstallFolder, None };

enum class SupportStatus {
    Supported,
    SupportedNewerPatch,
    VerifiedOnRead,
    DetectedNotCertified,
    UnknownBuild,
    UnsupportedVersion,
};

// The identity of a game install or a running game process: which edition and build it is, where that
// knowledge came from and how far the build is supported.
struct GameIdentity {
    EditionId edition = EditionId::Unknown;
    std::optional<std::uint16_t> major;
    // The product version text exactly as the game module's version resource gives it ("27.0.0+2486695").
    std::optional<std::string> build;
    IdentitySource source = IdentitySource::None;
    SupportStatus status = SupportStatus::UnknownBuild;
    // The build text equals the product of one of the edition's recognised builds, pinned or not.
    bool recognised_build = false;
    bool operator==(const GameIdentity&) const = default;
};

// One certified distributed copy of a build.
struct ReleasePin {
    std::uint64_t plugin_size = 0;
    std::string plugin_sha256;
    std::optional<std::string> distribution;
    bool operator==(const ReleasePin&) const = default;
};

} // namespace tessary::reader

template <> struct tessary::json::Enum<tessary::reader::EditionId> {
    using E = tessary::reader::EditionId;
    static constexpr std::array variants{variant(E::Fm26, "fm26"), variant(E::Fm27, "fm27"),
                                         variant(E::Unknown, "unknown")};
};

template <> struct tessary::json::Enum<tessary::reader::IdentitySource> {
    using E = tessary::reader::IdentitySource;
    static constexpr std::array variants{variant(E::VersionResource, "version_resource"),
                                         variant(E::InstallFolder, "install_folder"),
                                         variant(E::None, "none")};
};

template <> struct tessary::json::Enum<tessary::reader::SupportStatus> {
    using E = tessary::reader::SupportStatus;
    static constexpr std::array variants{
        variant(E::Supported, "supported"),
        variant(E::SupportedNewerPatch, "supported_newer_patch"),
        variant(E::VerifiedOnRead, "verified_on_read"),
        variant(E::DetectedNotCertified, "detected_not_certified"),
        variant(E::UnknownBuild, "unknown_build"),
        variant(E::UnsupportedVersion, "unsupported_version"),
    };
};

template <> struct tessary::json::Record<tessary::reader::GameIdentity> {
    using T = tessary::reader::GameIdentity;
    static constexpr std::string_view name = "GameIdentity";
    static constexpr auto fields =
        std::tuple{field("edition", &T::edition), field("major", &T::major),
                   field("build", &T::build),     field("source", &T::source),
                   field("status", &T::status),   field("recognised_build", &T::recognised_build)};
};

template <> struct tessary::json::Record<tessary::reader::ReleasePin> {
    using T = tessary::reader::ReleasePin;
    static constexpr std::string_view name = "ReleasePin";
    static constexpr auto fields =
        std::tuple{field("plugin_size", &T::plugin_size), field("plugin_sha256", &T::plugin_sha256),
                   field("distribution", &T::distribution)};
};
