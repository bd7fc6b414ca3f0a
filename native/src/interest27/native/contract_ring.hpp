#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The two tests of a contract's history ring that the person-team evaluator makes, and the ring's slot
// order they walk. An undated item (day 1 of 1900) raises a question this port cannot answer from memory:
// each is a choice point of the thread's oracle over [false, true], met in slot order.
namespace tessary::interest27::native {

// The addresses of a ring's filled slots in the order the game walks them: from the last item back to the
// first, the slot index wrapping once after slot 9. A ring count above ten, or a head past slot 9, gives
// addresses past the ten slots, as the game's walk reads them.
class RingSlots {
public:
    void push_back(std::uint64_t address) { addresses_[count_++] = address; }
    std::span<const std::uint64_t> addresses() const { return {addresses_.data(), count_}; }
    auto begin() const { return addresses().begin(); }
    auto end() const { return addresses().end(); }

private:
    std::array<std::uint64_t, 255> addresses_{};
    std::size_t count_ = 0;
};

// None when the contract has no ring (+0x30 null, "contract ring") or the ring no items ("ring count").
Ported<std::optional<RingSlots>> contract_ring_slots(const reader::MemorySource& source,
                                                     std::uint64_t contract);

// Whether the item carries the null date: its year +6 ("ring item year") 1900, then the low 9 bits of its
// day word +4 ("ring item day") 1.
Ported<bool> ring_item_undated(const reader::MemorySource& source, std::uint64_t item);

// The ring's clause check: an undated item of grade -2 or more whose choice is false and whose grade and
// type do not pass it over sends the check on to the codes of the undated items; then the contract's
// clauses 0x38 and 0x37, its kind (contract_byte_c3), the days since the person's date at P +0xfc, and the
// contract's date against today. The oracle's refusals pass through unchanged.
Ported<bool> contract_ring_clause_check(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t person, std::uint64_t contract);

// The ring's best item: a first choice that answers true at once, bit 3 of contract_byte_57, then the
// undated items of grade -2 or more whose choice is false, the last of the highest grade (types 19 and 20
// passed over), judged by its grade and type.
Ported<bool> contract_ring_best_item(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t contract);

} // namespace tessary::interest27::native
