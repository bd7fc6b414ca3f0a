#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// How well a candidate suits the style of the first-team manager of a staff member's club.
namespace tessary::interest27::native {

// −3..3 for the staff object `staff` and the candidate; 0 wherever a step does not apply.
Ported<std::int32_t> staff_job_level(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t staff, std::uint64_t candidate);

} // namespace tessary::interest27::native
