#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "reader/memory.hpp"

namespace tessary::loadgame {

// The first module named game_plugin.dll in any ASCII letter case, or nothing.
std::optional<reader::ModuleEntry> find_plugin_module(const std::vector<reader::ModuleEntry>& modules);

} // namespace tessary::loadgame
