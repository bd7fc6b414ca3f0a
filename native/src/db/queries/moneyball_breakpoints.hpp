#pragma once

#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/moneyball_breakpoints/breakpoints.hpp"

namespace tessary::db::queries {

// The breakpoints of every cohort over the save's players of one sex
// (`ctx_sex`; every player without it, and always those whose sex is unknown),
// adjusted against the reference league's reputation `ref_rep` when it is above
// 0.
Result<MoneyballBreakpoints> query_moneyball_breakpoints(Connection& connection,
                                                         std::optional<std::int64_t> ctx_sex,
                                                         std::optional<std::int64_t> ref_rep);

} // namespace tessary::db::queries
