#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/roster.hpp"
#include "loadgame/run_state.hpp"

namespace tessary::loadgame {

// The scope a load binds to: the first whose entity id is the hint, else the first primary one, else the
// one with the smallest entity id (the first of equal ones); nothing without scopes.
std::optional<std::size_t> choose_scope(const std::vector<db::ManagerEntry>& scopes,
                                        std::optional<std::int64_t> hint);

// The save's id: the chosen scope's id among the detected ones, or "native_{save year}" without a scope;
// "fm27_" before either for an FM27 read.
std::string load_save_id(bool fm27, const std::vector<db::ManagerEntry>& scopes,
                         std::optional<std::size_t> chosen, std::uint32_t save_year);

// Steps 2 and 3: detects the manager's jobs, binds the chosen one, votes the save year and names the save.
void run_scope_phase(LoadRun& run);

} // namespace tessary::loadgame
