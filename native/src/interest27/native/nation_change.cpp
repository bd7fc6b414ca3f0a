#include "interest27/native/nation_change.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> person_links_nation(const reader::MemorySource& /*source*/, std::uint64_t /*previous*/,
                                         const EvalContext& /*context*/, std::int32_t /*score*/) {
    return refuse("person_links_nation not ported");
}

} // namespace tessary::interest27::native
