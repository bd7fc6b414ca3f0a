/*
 * Reads fields, vectors, virtual bases and virtual-table slots from game memory, turning what
 * cannot be used into a refusal. The typed reads all end in read_exactly, and the pointer-chasing
 * functions are built from those typed reads, so a short read stops them at the first step that
 * fails. Addresses are computed in wrapping 64-bit arithmetic and tested only by trying to read
 * them. A slot's target becomes a module offset in slot_build_rva, then a reference RVA for
 * comparing.
 */
#include "interest27/native/game_memory.hpp"

#include <array>
#include <bit>
#include <span>

#include "core/result.hpp"

namespace tessary::interest27::native {

namespace {

// The little-endian value of exactly `Width` bytes at the address, or nothing when fewer come back.
template <std::size_t Width>
std::optional<std::uint64_t> read_exactly(const reader::MemorySource& source, std::uint64_t address) {
    std::array<std::uint8_t, Width> bytes{};
    // A partial read is dropped whole, so no value is built from the array's zero filler.
    if (source.read_into(address, std::span<std::uint8_t>(bytes)) != Width) return std::nullopt;
    std::uint64_t value = 0;
    // Shifting makes the result independent of the host's byte order: bytes 34 12 give 0x1234.
    for (std::size_t i = 0; i < Width; ++i)
        value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// Width is the size of T in each use here, so the narrowing cast drops only zero bits.
template <class T, std::size_t Width>
Ported<T> read_typed(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    auto value = read_exactly<Width>(source, address);
    if (!value) return refuse(label);
    return static_cast<T>(*value);
}

// The slot target's running-build RVA: the vtable pointer at the object, then the slot.
Ported<std::uint64_t> slot_build_rva(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t slot_offset, std::uint64_t module_base, Refusal label) {
    // Both reads carry the same label, so a refusal does not tell whether the table pointer or the
    // slot failed.
    auto table = read_u64(source, object, label);
    if (!table) return refuse(table.error());
    auto target = read_u64(source, *table + slot_offset, label);
    if (!target) return refuse(target.error());
    return *target - module_base;
}

} // namespace

Ported<std::uint8_t> read_u8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return read_typed<std::uint8_t, 1>(source, address, label);
}

Ported<std::uint16_t> read_u16(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return read_typed<std::uint16_t, 2>(source, address, label);
}

Ported<std::uint32_t> read_u32(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return read_typed<std::uint32_t, 4>(source, address, label);
}

Ported<float> read_f32(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    auto bits = read_u32(source, address, label);
    if (!bits) return refuse(bits.error());
    // The bits are reinterpreted, not converted, so a NaN or an infinity passes through as a
    // value.
    return std::bit_cast<float>(*bits);
}

Ported<std::uint64_t> read_u64(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return read_typed<std::uint64_t, 8>(source, address, label);
}

Ported<std::int16_t> read_i16(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int16_t>(TRY(read_u16(source, address, label)));
}

Ported<std::int32_t> read_i32(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int32_t>(TRY(read_u32(source, address, label)));
}

Ported<double> read_f64(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return std::bit_cast<double>(TRY(read_u64(source, address, label)));
}

Ported<std::optional<std::uint64_t>> read_pair(const reader::MemorySource& source, std::uint64_t address,
                                               Refusal label) {
    auto begin = read_u64(source, address, label);
    if (!begin) return refuse(begin.error());
    auto end = read_u64(source, address + 8, label);
    if (!end) return refuse(end.error());
    // Tested before anything is dereferenced, so an empty vector with two null pointers is no
    // failure.
    if (*begin == *end) return std::optional<std::uint64_t>{};
    auto first = read_u64(source, *begin, label);
    if (!first) return refuse(first.error());
    return std::optional<std::uint64_t>{*first};
}

Ported<GameVector> read_vector(const reader::MemorySource& source, std::uint64_t address,
                               std::uint64_t element_size, Refusal label) {
    auto begin = read_u64(source, address, label);
    if (!begin) return refuse(begin.error());
    auto end = read_u64(source, address + 8, label);
    if (!end) return refuse(end.error());
    // This must come before the subtraction, which would otherwise wrap to a huge span. With
    // 8-byte elements a span of 24 gives a count of 3, a span of 20 refuses, and two equal
    // pointers, null or not, give 0.
    if (*end < *begin) return refuse(label);
    std::uint64_t size = *end - *begin;
    // A zero element size is a caller's bug; refusing keeps it from dividing by zero.
    if (element_size == 0 || size % element_size != 0) return refuse(label);
    std::uint64_t count = size / element_size;
    if (count > MAX_VECTOR_ELEMENTS) return refuse(label);
    return GameVector{*begin, count};
}

Ported<std::uint64_t> virtual_base(const reader::MemorySource& source, std::uint64_t object,
                                   std::uint64_t vbptr_offset, std::uint64_t table_offset, Refusal label) {
    auto table = read_u64(source, object + vbptr_offset, label);
    if (!table) return refuse(table.error());
    auto displacement = read_u32(source, *table + table_offset, label);
    if (!displacement) return refuse(displacement.error());
    // Sign-extended, then added with the address's wrap-around.
    auto signed_displacement = static_cast<std::int64_t>(static_cast<std::int32_t>(*displacement));
    // A stored 0xfffffff0 is -16 and gives object - 16.
    return object + static_cast<std::uint64_t>(signed_displacement);
}

Ported<std::uint64_t> virtual_target(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t slot_offset, std::uint64_t module_base, Refusal label) {
    auto build_rva = slot_build_rva(source, object, slot_offset, module_base, label);
    if (!build_rva) return refuse(build_rva.error());
    return to_reference_rva(*build_rva);
}

Ported<void> expect_virtual_target(const reader::MemorySource& source, std::uint64_t object,
                                   std::uint64_t slot_offset, std::uint64_t module_base,
                                   std::uint64_t expected, Refusal label) {
    auto build_rva = slot_build_rva(source, object, slot_offset, module_base, label);
    if (!build_rva) return refuse(build_rva.error());
    if (to_reference_rva(*build_rva) == expected) return {};
    // The running-build RVA is noted, not the translated one, since a target without a translation
    // would otherwise lose its identity. A failed read returns earlier and notes nothing.
    target_diagnostics().note(*build_rva);
    return refuse(label);
}

Ported<std::uint64_t> person_vbase4(const reader::MemorySource& source, std::uint64_t person) {
    auto base = virtual_base(source, person, 8, 4, Refusal{"person vbtable[4]"});
    if (!base) return refuse(base.error());
    // The displacement counts from the table pointer at person + 8, an offset virtual_base leaves
    // out of its sum.
    return *base + 8;
}

Ported<std::uint64_t> person_id_e8(const reader::MemorySource& source, std::uint64_t person) {
    auto base = virtual_base(source, person, 8, 8, Refusal{"person vbtable"});
    if (!base) return refuse(base.error());
    // The 8 is not added here as it is in person_vbase4, so the offset 0xe8 already includes it:
    // the field lies 0xe0 past the base itself.
    return read_u64(source, *base + 0xe8, Refusal{"person +0xe8"});
}

Ported<std::uint64_t> resolve_link(const reader::MemorySource& source, std::uint64_t link) {
    auto state = read_u8(source, link + 0xc, Refusal{"link state"});
    if (!state) return refuse(state.error());
    // The state is tested before the first word is read, since in any other state that word is not
    // taken as an address.
    if (*state != 2) return refuse(Refusal{"unresolved link (registry lookup not ported)"});
    return read_u64(source, link, Refusal{"link target"});
}

} // namespace tessary::interest27::native
