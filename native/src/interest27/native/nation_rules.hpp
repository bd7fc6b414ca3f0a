#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The rules object the game applies to a club of a given kind in a given nation: the nation's own rules
// when it has them, otherwise the game-wide default rules of the table at G 0x58262c0.
namespace tessary::interest27::native {

// The rules address of a nation rules table's slot for kind `kind` (0: the table has none).
Ported<std::uint64_t> rules_slot(const reader::MemorySource& source, std::uint8_t kind, std::uint64_t table);
// The same over a rules item, with its own labels.
Ported<std::uint64_t> rules_item_slot(const reader::MemorySource& source, std::uint8_t kind,
                                      std::uint64_t table);

// The rules for kind `kind` in `nation` (0: no nation), or the default rules.
Ported<std::uint64_t> nation_default_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t nation, std::uint8_t kind);

// The rules for kind `kind` in `nation` (non-null) by the nation's first club entry and the rules list.
Ported<std::uint64_t> nation_club_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t nation, std::uint8_t kind);

// Which of the two rules item types applies to object `object` for kind `kind`.
Ported<bool> nation_club_flag(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object, std::uint8_t kind);

} // namespace tessary::interest27::native
