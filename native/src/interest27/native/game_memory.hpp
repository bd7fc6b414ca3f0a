#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The one road by which the ported game routines reach game memory. Every read is asked for exactly the
// field's width and accepted only when exactly that many bytes come back; anything else turns into the
// caller's label as a `Refusal`, unchanged on its way up. Nothing is written, retried or logged, and no
// state is kept: the only thing consulted besides the source is the evaluating thread's active build
// profile, through which slot targets are taken back to the reference build before they are compared.
namespace tessary::interest27::native {

// The most elements a vector read through this layer may hold.
inline constexpr std::uint64_t MAX_VECTOR_ELEMENTS = 100'000;

// Typed little-endian reads of one field; signedness is the caller's.
Ported<std::uint8_t> read_u8(const reader::MemorySource& source, std::uint64_t address, Refusal label);
Ported<std::uint16_t> read_u16(const reader::MemorySource& source, std::uint64_t address, Refusal label);
Ported<std::uint32_t> read_u32(const reader::MemorySource& source, std::uint64_t address, Refusal label);
Ported<float> read_f32(const reader::MemorySource& source, std::uint64_t address, Refusal label);
Ported<std::uint64_t> read_u64(const reader::MemorySource& source, std::uint64_t address, Refusal label);
// The signed and double-precision readings of the same reads, refused under the same label.
Ported<std::int16_t> read_i16(const reader::MemorySource& source, std::uint64_t address, Refusal label);
Ported<std::int32_t> read_i32(const reader::MemorySource& source, std::uint64_t address, Refusal label);
Ported<double> read_f64(const reader::MemorySource& source, std::uint64_t address, Refusal label);

// The first 8-byte item of the vector (begin, end) at `address`, or nothing when it is empty. Only
// begin == end counts as empty; no other shape is checked.
Ported<std::optional<std::uint64_t>> read_pair(const reader::MemorySource& source, std::uint64_t address,
                                               Refusal label);

// Where a vector's elements lie: they are read one at a time at begin + i * element size.
struct GameVector {
    std::uint64_t begin = 0;
    std::uint64_t count = 0;
    bool operator==(const GameVector&) const = default;
};

// The vector (begin, end) at `address` of elements of `element_size` bytes (a caller's constant, never
// 0). An end below the begin, a span that is no whole number of elements, or more than
// MAX_VECTOR_ELEMENTS elements refuses with the label.
Ported<GameVector> read_vector(const reader::MemorySource& source, std::uint64_t address,
                               std::uint64_t element_size, Refusal label);

// object + the signed 32-bit displacement at `table_offset` of the virtual-base table whose pointer lies
// at object + `vbptr_offset`. The vbptr offset is not added: callers that want the base itself add it.
Ported<std::uint64_t> virtual_base(const reader::MemorySource& source, std::uint64_t object,
                                   std::uint64_t vbptr_offset, std::uint64_t table_offset, Refusal label);

// The reference-build RVA of the function in the object's virtual-table slot at `slot_offset`
// (UNTRANSLATED_REFERENCE_RVA when the running build cannot take it back).
Ported<std::uint64_t> virtual_target(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t slot_offset, std::uint64_t module_base, Refusal label);

// Success when the slot holds the function at reference RVA `expected`; otherwise the label, and the
// thread's first unexpected target is noted in its target diagnostics.
Ported<void> expect_virtual_target(const reader::MemorySource& source, std::uint64_t object,
                                   std::uint64_t slot_offset, std::uint64_t module_base,
                                   std::uint64_t expected, Refusal label);

// The person sub-object: the virtual base at byte 4 of the person's table, past the vbptr at +8.
Ported<std::uint64_t> person_vbase4(const reader::MemorySource& source, std::uint64_t person);

// The 64-bit field +0xe8 of the base at byte 8 of the person's table: the club the person was with before
// (PREV), 0 when none.
Ported<std::uint64_t> person_id_e8(const reader::MemorySource& source, std::uint64_t person);

// The target of a link record; only a link of state 2 holds a direct pointer.
Ported<std::uint64_t> resolve_link(const reader::MemorySource& source, std::uint64_t link);

// The person's age in whole years on the given day and year, bounded to 14..100; 0 when the game holds no
// birth date for the person. The person's class is known only by its slots 0x130 and 0x1b0.
Ported<std::uint8_t> person_age(const reader::MemorySource& source, std::uint64_t person,
                                std::uint64_t module_base, std::uint16_t today_day, std::uint16_t today_year);

// The same on a person sub-object the caller has already resolved, on the context's date and module.
Ported<std::uint8_t> person_age_in_context(const reader::MemorySource& source, std::uint64_t sub_object,
                                           const EvalContext& context);

} // namespace tessary::interest27::native
