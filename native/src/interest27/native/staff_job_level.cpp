#include "interest27/native/staff_job_level.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> staff_job_level(const reader::MemorySource&, std::uint64_t, std::uint64_t,
                                     std::uint64_t) {
    return refuse("staff_job_level not ported");
}

} // namespace tessary::interest27::native
