#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// What a club's rater believes of a candidate, and the small routines that find the club a rater or a
// person works for. The rater is given as his sub-object R (the virtual base at byte 4 of his table); his
// staff object S lies at R − vtordisp − 0x100.
namespace tessary::interest27::native {

// The rater's view of the context's person in mode 1 (the stored side) or 2 (current ability): 0 without
// a candidate or a staff object, otherwise 1..200 (mode 2 under the game's plain-ability switch: the
// candidate's ability byte as stored). `skip_club_check` leaves out the comparison of the two clubs.
Ported<std::int32_t> rater_staff_path(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t rater_sub_object, std::uint8_t mode,
                                      bool skip_club_check);

// Mode 1 of the view for the staff object `staff`, 1..200.
Ported<std::int32_t> rater_mode1_estimate(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint64_t rater_sub_object, std::uint64_t staff);

// The staff's fit to his club (−3..3) as the rater's view applies it to the estimate `estimate`: a positive
// fit a third of it for a candidate whose attribute 0 is above 14 (otherwise the candidate's list must let
// it pass for `rater_club`), a negative one softened for a candidate of 23 or less whose stored estimate
// lies above the estimate; a candidate of the rater's own first team refuses.
Ported<std::int32_t> staff_fit_shading(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t rater_sub_object, std::uint64_t rater_club,
                                       std::int32_t fit, std::int32_t estimate);

// An estimate in units of 1/220 back on the 1..200 scale: the quotient, one further from zero from a
// remainder of 111 on (33,110 gives 150, 33,111 gives 151), clamped to 1..200.
std::int32_t estimate_points(std::int32_t units);

// The staff object of the rater sub-object (0 for none).
Ported<std::uint64_t> rater_staff_object(const reader::MemorySource& source, std::uint64_t rater_sub_object);

// Days from the date object's stamp (G 0x58262c0, +0x164) to the game's current date (G 0x57ca3b8), with
// 365 days a year and the day words taken with their low 9 bits.
Ported<std::int32_t> days_since_date_stamp(const reader::MemorySource& source, std::uint64_t module_base);

// The club whose team employs the object (a person or staff sub-object), or 0.
Ported<std::uint64_t> object_employer_club(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t object);

// The contract pointer at +0x80 of the object's virtual base, for the class whose outer offset and base
// offset (outer − 0x80) are given.
Ported<std::uint64_t> vt3c0_contract(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t outer_offset, std::uint64_t base_offset);

// The first team of the club the rater's job is with, or 0.
Ported<std::uint64_t> rater_club_team0(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t rater_sub_object);

// The team of the candidate's main contract.
Ported<std::uint64_t> candidate_contract_team(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t candidate);

// False when the candidate's list may be passed over for the club (0 for none); the game branch taken for
// a listed item is refused.
Ported<bool> candidate_list_guard(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t candidate, std::uint64_t club);

// The low six bits of the AP object's byte at `offset`.
Ported<std::uint8_t> ap_condition_byte(const reader::MemorySource& source, std::uint64_t ap,
                                       std::uint64_t offset);

} // namespace tessary::interest27::native
