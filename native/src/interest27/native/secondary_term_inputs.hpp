#pragma once

#include <cstdint>

#include "interest27/native/club_relations_form.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

namespace tessary::interest27::native {

// The continental competition the club's nation seeds the club into, 0 for none.
Ported<std::uint64_t> continent_seeding_competition(const reader::MemorySource& source, std::uint64_t club,
                                                    std::uint64_t module_base);

} // namespace tessary::interest27::native
