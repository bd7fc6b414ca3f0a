#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// A contract's kind as the interest evaluators take it: told by the class of the contract's slot 0x88.
namespace tessary::interest27::native {

// The plain contract and the further kinds the evaluators tell apart.
inline constexpr std::uint8_t CONTRACT_KIND_PLAIN = 0;

// 0 (the plain contract), 1, 2, 3 or 5; any other class refuses.
Ported<std::uint8_t> contract_vt88(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t contract);

} // namespace tessary::interest27::native
