#pragma once

#include <string_view>

// The log targets of the reader's areas; the compatibility code logs its version checks and the harvest
// folder under the reader's targets too.
namespace tessary::reader {

inline constexpr std::string_view PROCESS_LOG_TARGET = "app_lib::reader::process";
inline constexpr std::string_view GAMEVERSION_LOG_TARGET = "app_lib::reader::gameversion";
inline constexpr std::string_view INGEST_LOG_TARGET = "app_lib::reader::ingest";

} // namespace tessary::reader
