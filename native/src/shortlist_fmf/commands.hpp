#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.hpp"
#include "shortlist_fmf/shortlist.hpp"

// The shortlist manager's game-file commands: a shortlist file of the game opened as a list, a list
// saved as a file the game opens, and where the game keeps its shortlists. Closing a dialog without a
// choice answers null.
namespace tessary::shortlist_fmf {

inline constexpr std::string_view SHORTLIST_LOG_TARGET = "app_lib::shortlist_fmf";
inline constexpr std::string_view SHORTLIST_FILTER_NAME = "FM Shortlist";
inline constexpr std::string_view SHORTLIST_EXTENSION = "fmf";

Result<std::optional<ShortlistImport>> shortlist_import_fmf(const app::AppHandle& app);
Result<std::optional<std::string>> shortlist_export_fmf(const std::string& name,
                                                        const std::vector<std::uint64_t>& uids,
                                                        const std::optional<std::string>& kind,
                                                        const app::AppHandle& app);
std::optional<std::string> shortlist_find_folder(const app::AppHandle& app);

std::vector<app::Command> shortlist_fmf_commands();

} // namespace tessary::shortlist_fmf
