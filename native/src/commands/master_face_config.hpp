#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/managed_states.hpp"
#include "core/result.hpp"

// The user's master config.xml: its face mappings win over every faces folder's in the face lookup.
namespace tessary::commands {

inline constexpr std::string_view NO_MASTER_MAPPINGS_TEXT = "That config.xml has no readable face mappings.";

// Reads the master file into MasterFaceMap (an empty path clears it) and answers the number of uids it
// maps. Its folder's whole tree is granted to the page once the file has given mappings.
Result<std::uint64_t> read_master_config(std::string_view path, const app::AppHandle& app,
                                         app::MasterFaceMap& master);

Result<std::uint64_t> gfx_set_master_config(std::string path, const app::AppHandle& app,
                                            app::MasterFaceMap& master);

} // namespace tessary::commands
