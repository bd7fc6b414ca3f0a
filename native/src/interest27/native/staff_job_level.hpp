#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// How well a candidate suits the style of the first-team manager of a staff member's club, as the game
// weighs it when the staff member rates the candidate: the staff member's specialism from his job and his
// strongest coaching attributes, the manager's style code from a game table, the candidate's attributes
// of that style, and a correction by the first team's value. Every step that does not apply ends with 0.
namespace tessary::interest27::native {

// −3..3 for the staff object `staff` and the candidate; 0 wherever a step does not apply.
Ported<std::int32_t> staff_job_level(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t staff, std::uint64_t candidate);

// The staff member's specialism, 1..9: 9, 3 or 2 by his job alone, or for a coaching job the code of his
// dominant attribute (4..9 and 3), or 1 when none dominates.
Ported<std::uint8_t> staff_specialism(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t staff);

// The staff byte at `offset` (the game's 1..100 scale) on the 1..20 scale; "staff attribute" when it
// cannot be read.
Ported<std::uint8_t> staff_attribute(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t staff, std::uint64_t offset);

// The style code of the manager's team from the game's style table, 0xff for none.
Ported<std::uint8_t> manager_style_code(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t manager);

// The two counter sums of a statistics object's two records (a missing record counts 0).
Ported<std::int64_t> stats_pair_sum(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t stats);

// A statistics record's two counters added in 16 bits, as a signed value.
Ported<std::int16_t> stat_sum(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t record);

// Reads the candidate's attributes by number: each one the attribute byte on the 1..20 scale, widened as a
// signed byte. Holds the source by reference: it must not outlive it.
class AttributeReader {
public:
    AttributeReader(const reader::MemorySource& source, std::uint64_t candidate, std::uint64_t module_base)
        : source_(&source), candidate_(candidate), module_base_(module_base) {}

    Ported<std::int32_t> operator()(std::uint8_t number) const;

private:
    const reader::MemorySource* source_;
    std::uint64_t candidate_;
    std::uint64_t module_base_;
};

AttributeReader attribute_reader(const reader::MemorySource& source, std::uint64_t candidate,
                                 std::uint64_t module_base);

} // namespace tessary::interest27::native
