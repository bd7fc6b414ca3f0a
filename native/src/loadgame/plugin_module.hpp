#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "reader/memory.hpp"

namespace tessary::loadgame {

// The game's code module, whose name Windows compares without regard to ASCII case.
inline constexpr std::string_view GAME_PLUGIN_MODULE = "game_plugin.dll";

// The first module named game_plugin.dll in any ASCII letter case, or nothing.
std::optional<reader::ModuleEntry> find_plugin_module(const std::vector<reader::ModuleEntry>& modules);

} // namespace tessary::loadgame
