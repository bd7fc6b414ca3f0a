#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/result.hpp"

namespace tessary::updater {

// A semantic version: three numbers, then an optional pre-release part (build metadata is dropped).
struct Version {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::string pre_release;
};

// "1.17.0", "1.17.0-beta.1", "1.17.0+build", with or without a leading "v".
std::optional<Version> parse_version(std::string_view text);
// True when `candidate` comes after `current` (a pre-release comes before its release).
bool is_newer(const Version& candidate, const Version& current);

// The update service's answer to a check that found an update.
struct Manifest {
    std::string version;
    std::string notes;
    std::optional<std::string> pub_date;
    std::string url;
    // The Base64 text of the package's minisign signature file, decoded when the package is checked.
    std::string signature;
    bool required = false;
    std::optional<std::string> min_supported;
};

Result<Manifest> parse_manifest(std::string_view body);

} // namespace tessary::updater
