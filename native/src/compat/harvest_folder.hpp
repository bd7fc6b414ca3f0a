#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "compat/game_identity.hpp"

// The folder "FM26Tessary" beside the game's executable, where the load finds the reference tables of
// clubs and competitions. It is offered only for an FM26 build that may be read.
namespace tessary::compat {

// The folder beside the executable of the game process, when the game is an FM26 build that may be read
// (the identity decides); nothing, with a warning, for any other game. Whether the folder exists is not
// checked.
std::optional<std::string> fm_tessary_dir_of(std::uint32_t pid, const GameIdentity& identity);

// The same for the running game, whose identity is asked of the given function; nothing when no game
// runs.
std::optional<std::string> fm_tessary_dir(const std::function<GameIdentity(std::uint32_t pid)>& identity_of);

// The folder of the running game, its identity read from its game module's version.
std::optional<std::string> running_game_harvest_folder();

} // namespace tessary::compat
