#include "db/efficiency/precompute.hpp"

namespace tessary::db {

// The figures are not computed yet: the call is accepted and nothing is written.
Result<std::uint64_t> efficiency_precompute(Connection&, bool,
                                            const std::optional<std::vector<std::int64_t>>&) {
    return 0;
}

} // namespace tessary::db
