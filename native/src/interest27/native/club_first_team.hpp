#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// A club's first team: the first item of the club's team vector.
namespace tessary::interest27::native {

// Nothing when the club's team vector is empty or its first item is null.
Ported<std::optional<std::uint64_t>> club_first_team(const reader::MemorySource& source, std::uint64_t club);

} // namespace tessary::interest27::native
