#include "interest27/native/rtti_cast.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace rtti_cast {

constexpr std::uint32_t LOCATOR_SIGNATURE = 1;
constexpr std::uint32_t NO_VBTABLE = 0xffffffff; // a base-class descriptor's vbtable displacement of -1
constexpr std::uint32_t VIRTUAL_OR_HIDDEN = 0x3; // the descriptor's attribute bits of such a base

constexpr std::uint64_t sign_extended(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// The descriptor of entry `index` of the base-class array and its type as a reference-build RVA.
struct BaseEntry {
    std::uint64_t descriptor = 0;
    std::uint64_t type = 0;
};

Ported<BaseEntry> read_base_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t array, std::uint32_t index) {
    const std::uint32_t descriptor_rva = TRY(read_u32(source, array + 4 * std::uint64_t{index}, "BCA entry"));
    const std::uint64_t descriptor = module_base + descriptor_rva;
    const std::uint32_t type_rva = TRY(read_u32(source, descriptor, "BCD type"));
    return BaseEntry{descriptor, to_reference_rva(type_rva)};
}

} // namespace rtti_cast
} // namespace

Ported<std::uint64_t> rtti_dynamic_cast(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t object) {
    using rtti_cast::read_base_entry;
    const std::uint64_t vtable = TRY(read_u64(source, object, "dyncast vtable"));
    const std::uint64_t locator = TRY(read_u64(source, vtable - 8, "dyncast COL"));
    if (TRY(read_u32(source, locator, "COL signature")) != rtti_cast::LOCATOR_SIGNATURE)
        return refuse("dyncast COL");
    if (TRY(read_u32(source, locator + 0x8, "COL cdOffset")) != 0) return refuse("dyncast COL");
    const std::uint32_t offset = TRY(read_u32(source, locator + 0x4, "COL offset"));
    const std::uint64_t hierarchy = module_base + TRY(read_u32(source, locator + 0x10, "COL CHD"));
    if (TRY(read_u32(source, hierarchy + 0x4, "CHD attributes")) != 0)
        return refuse("dyncast: not single inheritance");
    const std::uint32_t count = TRY(read_u32(source, hierarchy + 0x8, "CHD count"));
    if (count > MAX_CAST_BASE_CLASSES) return refuse("dyncast: implausible hierarchy");
    const std::uint64_t array = module_base + TRY(read_u32(source, hierarchy + 0xc, "CHD array"));

    std::uint32_t target = 0;
    std::uint64_t target_descriptor = 0;
    for (; target < count; ++target) {
        const rtti_cast::BaseEntry entry = TRY(read_base_entry(source, module_base, array, target));
        if (entry.type == CAST_TARGET_TYPE_RVA) {
            target_descriptor = entry.descriptor;
            break;
        }
    }
    if (target == count) return 0;
    if (TRY(read_u32(source, target_descriptor + 0xc, "BCD pdisp")) != rtti_cast::NO_VBTABLE)
        return refuse("dyncast: virtual or hidden base");
    if ((TRY(read_u32(source, target_descriptor + 0x14, "BCD attributes")) & rtti_cast::VIRTUAL_OR_HIDDEN) !=
        0)
        return refuse("dyncast: virtual or hidden base");
    // The class cast from must be a base of the target: it lies in the target's part of the array.
    bool source_found = false;
    for (std::uint32_t index = target; index < count && !source_found; ++index)
        source_found = TRY(read_base_entry(source, module_base, array, index)).type == CAST_SOURCE_TYPE_RVA;
    if (!source_found) return refuse("dyncast: source not a base of the target");
    const std::uint32_t displacement = TRY(read_u32(source, target_descriptor + 0x8, "BCD mdisp"));
    return object - offset + rtti_cast::sign_extended(displacement);
}

} // namespace tessary::interest27::native
