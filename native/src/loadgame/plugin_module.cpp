#include "loadgame/plugin_module.hpp"

#include "core/ascii.hpp"

namespace tessary::loadgame {

std::optional<reader::ModuleEntry> find_plugin_module(const std::vector<reader::ModuleEntry>& modules) {
    for (const auto& module : modules)
        if (equals_ascii_ci(module.name, GAME_PLUGIN_MODULE)) return module;
    return std::nullopt;
}

} // namespace tessary::loadgame
