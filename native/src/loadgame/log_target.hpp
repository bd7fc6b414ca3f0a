#pragma once

#include <string_view>

namespace tessary::loadgame {

// Every step of loading a game logs under this target.
inline constexpr std::string_view LOG_TARGET = "app_lib::loadgame";

} // namespace tessary::loadgame
