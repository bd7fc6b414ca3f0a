#include "db/top_role/precompute.hpp"

namespace tessary::db {

// Scoring is not in place yet: the call is accepted and nothing is stored.
Result<std::uint64_t> top_role_precompute(Connection&, const TopRoleCatalog&,
                                          const std::optional<std::vector<std::int64_t>>&) {
    return 0;
}

} // namespace tessary::db
