#include "interest27/native/known_class_call.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace class_call {

// A known implementation of the slot: where its class keeps the virtual-base table pointer and the field,
// both below the adjusted address.
struct KnownClass {
    std::uint64_t rva;
    std::uint64_t table_below;
    std::uint64_t field_below;
};

constexpr std::array<KnownClass, 2> KNOWN{{{0x166a980, 0x280, 0x240}, {0x3b55b40, 0x378, 0x338}}};

constexpr std::uint64_t sign_extended(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

} // namespace class_call
} // namespace

Ported<std::uint64_t> known_class_call(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    const std::uint32_t vtordisp = TRY(read_u32(source, sub_object - 4, "vtordisp"));
    const std::uint64_t rva = TRY(virtual_target(source, sub_object, 0x1c8, module_base, "person vt+0x1c8"));
    const std::uint64_t adjusted = sub_object - class_call::sign_extended(vtordisp);
    for (const class_call::KnownClass& known : class_call::KNOWN) {
        if (known.rva != rva) continue;
        const std::uint64_t table = TRY(read_u64(source, adjusted - known.table_below, "vt+0x1c8 vbtable"));
        const std::uint32_t displacement = TRY(read_u32(source, table + 8, "vt+0x1c8 vbtable"));
        return read_u64(source, adjusted - known.field_below + class_call::sign_extended(displacement),
                        "person vt+0x1c8 field");
    }
    return refuse("person vt+0x1c8: untranscribed class");
}

} // namespace tessary::interest27::native
