/*
 * Walks the module list from the front and returns a copy of the first entry whose name matches
 * reader::GAME_MODULE.
 */
#include "loadgame/plugin_module.hpp"

#include "core/ascii.hpp"
#include "reader/gameversion.hpp"

namespace tessary::loadgame {

std::optional<reader::ModuleEntry> find_plugin_module(const std::vector<reader::ModuleEntry>& modules) {
    for (const auto& module : modules)
        if (equals_ascii_ci(module.name, reader::GAME_MODULE)) return module;
    return std::nullopt;
}

} // namespace tessary::loadgame
