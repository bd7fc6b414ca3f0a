#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether a club counts as financially exempt: a few clubs by their id, otherwise from its finance record,
// its first team's reputation and the competition that team plays in.
namespace tessary::interest27::native {

Ported<bool> club_finance_competition(const reader::MemorySource& source, std::uint64_t club);

} // namespace tessary::interest27::native
