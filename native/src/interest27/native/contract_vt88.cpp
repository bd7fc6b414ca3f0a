#include "interest27/native/contract_vt88.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace vt88 {

struct KnownKind {
    std::uint64_t rva;
    std::uint8_t kind;
};

constexpr std::array<KnownKind, 5> KINDS{
    {{0x319a50, CONTRACT_KIND_PLAIN}, {0x1d4e270, 1}, {0xc29f40, 2}, {0x38b3f50, 3}, {0x319f30, 5}}};

} // namespace vt88
} // namespace

Ported<std::uint8_t> contract_vt88(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t contract) {
    const std::uint64_t rva = TRY(virtual_target(source, contract, 0x88, module_base, "contract vt+0x88"));
    for (const vt88::KnownKind& known : vt88::KINDS)
        if (known.rva == rva) return known.kind;
    return refuse("contract vt+0x88: untranscribed class");
}

} // namespace tessary::interest27::native
