#pragma once

#include "compat/enums.hpp"
#include "reader/game_identity.hpp"

namespace tessary::compat {

// The identity of a game install or a running game process, as the reader's version identification
// builds it; the compatibility code decides on it.
using reader::GameIdentity;

} // namespace tessary::compat
