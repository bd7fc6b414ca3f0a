#pragma once

#include <string_view>

// The program's compiled-in identity.
namespace tessary::app {

inline constexpr std::string_view PRODUCT_NAME = "FM Tessary";
inline constexpr std::string_view EXECUTABLE_NAME = "RIZedarer";
inline constexpr std::string_view VERSION = "1.16.0";
inline constexpr std::string_view IDENTIFIER = "es.quorvel.rizedarer";

// The log target of the shell itself.
inline constexpr std::string_view LOG_TARGET = "app_lib";

} // namespace tessary::app
