#pragma once

#include <memory>

#include "core/result.hpp"
#include "reader/memory.hpp"
#include "recruit27/env.hpp"
#include "recruit27/paths.hpp"

// The run configuration of the recruitment runs over the running game.
namespace tessary::recruit27 {

// The configuration over the game process's memory and its game module (as reader::open_game_process and
// loadgame::find_plugin_module give them): 30 seconds, 64 paths, 256 outcomes per pass, no cancel flag, a
// page source over the module's range, the module's import map and TLS template, and the three game
// variables the facts name. Fails with the image reader's text, or "global 0x…" for a variable that cannot
// be read.
Result<RunConfig> recruit_image_setup(std::shared_ptr<const reader::MemorySource> memory,
                                      const reader::ModuleEntry& module,
                                      std::shared_ptr<const ImageFacts> image);

} // namespace tessary::recruit27
