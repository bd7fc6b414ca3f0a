#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "db/connection.hpp"

namespace tessary::db {

// Turns names the reader built from first name and surname into surname-first order for the nations
// whose own names, as the game supplies them, are written surname first (at least 30 sampled players, 5%
// of them surname-first). Gives the number of names re-ordered. A name already turned no longer matches,
// so running it again changes nothing.
Result<std::int64_t> apply_name_order(Connection& connection);

} // namespace tessary::db
