#pragma once

#include <optional>
#include <vector>

#include "compat/game_identity.hpp"
#include "compat/registry.hpp"
#include "reader/gameversion.hpp"

// What the compatibility registry says of a game version the reader identified: the identity the page and
// the game-status commands show, the release pins a module file is compared with, and whether every read of
// the build has to pass the data contract.
namespace tessary::compat {

// The identity of a build whose version resource was read.
GameIdentity identity_from_version(const reader::GameVersion& version);

// The release pins of the recognised FM27 builds whose product is this version's text; nothing without.
std::optional<std::vector<ReleasePin>> release_pins_for_version(const reader::VersionReading& reading);

// Whether every read of this build has to pass the data contract.
bool needs_data_contract(const reader::VersionReading& reading);

} // namespace tessary::compat
