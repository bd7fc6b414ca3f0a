#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "compat/enums.hpp"
#include "json/record.hpp"

namespace tessary::compat {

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

} // namespace tessary::compat

template <> struct tessary::json::Record<tessary::compat::GameIdentity> {
    using T = tessary::compat::GameIdentity;
    static constexpr std::string_view name = "GameIdentity";
    static constexpr auto fields =
        std::tuple{field("edition", &T::edition), field("major", &T::major),
                   field("build", &T::build),     field("source", &T::source),
                   field("status", &T::status),   field("recognised_build", &T::recognised_build)};
};
