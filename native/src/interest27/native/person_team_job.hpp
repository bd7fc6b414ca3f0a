#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Which team a person belongs to, as the game answers it through the person's virtual calls: the main
// contract (slot 0x3e0), the person's team (slot 0x228) and a staff member's job (slot 0x3f0). Only the
// classes known by the reference-build RVA of the slot's target are carried out; a 0 result means no team
// and is no refusal.
namespace tessary::interest27::native {

// The address of a virtual-base sub-object less its vtordisp (the signed 32-bit value 4 bytes below it,
// "vtordisp"): every step back from a virtual base by its vtordisp is this one.
Ported<std::uint64_t> vtordisp_back(const reader::MemorySource& source, std::uint64_t address);
// The same step under the name the score routines first gave it.
inline Ported<std::uint64_t> vtordisp_adjust(const reader::MemorySource& source, std::uint64_t address) {
    return vtordisp_back(source, address);
}

// The team of the main contract of the person sub-object `sub_object`, or what the person's team or job
// gives when he has no main contract.
Ported<std::uint64_t> person_main_contract(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t sub_object);

// The person's team, or his job's team when his contracts send him there; 0 for none.
Ported<std::uint64_t> person_team_or_job(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t person);

// The same on the person base `base` (the base at byte 8 of the person's table), the sub-object's table
// pointer read under the slot's own label.
Ported<std::uint64_t> person_base_team_or_job(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t base);

// The same, asked on sub-object `x` with the contract fields of virtual base `base`.
Ported<std::uint64_t> person_team_or_job_at(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t x, std::uint64_t base);

// The team of the job of the object whose slot 0x3f0 is called, or 0.
Ported<std::uint64_t> staff_job(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t object);

} // namespace tessary::interest27::native
