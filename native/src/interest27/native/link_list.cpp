#include "interest27/native/link_list.hpp"

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace links {

constexpr std::uint64_t LINK_VECTOR = 0xa0;
constexpr std::uint64_t LINK_VALUE = 0x8;
constexpr std::uint64_t LINK_TYPE = 0xb;
// The type of the links this walk looks at.
constexpr std::uint8_t REGISTERED_LINK = 9;

} // namespace links
} // namespace

Ported<bool> link_list(const reader::MemorySource& source, std::uint64_t object, std::uint8_t wanted_value,
                       std::uint64_t wanted_target) {
    const std::uint64_t record = TRY(read_u64(source, object + links::LINK_VECTOR, "link list"));
    if (record == 0) return false;
    const std::uint64_t begin = TRY(read_u64(source, record, "links begin"));
    const std::uint64_t end = TRY(read_u64(source, record + 8, "links end"));
    if (end < begin || (end - begin) % 8 != 0 || (end - begin) / 8 > MAX_LINK_ITEMS)
        return refuse("link list bounds");
    for (std::uint64_t item = begin; item != end; item += 8) {
        const std::uint64_t link = TRY(read_u64(source, item, "link item"));
        if (TRY(read_u8(source, link + links::LINK_TYPE, "link type")) != links::REGISTERED_LINK) continue;
        const std::uint64_t target = TRY(resolve_link(source, link));
        const bool counts = wanted_target != 0 ? target == wanted_target : target != 0;
        if (counts && TRY(read_u8(source, link + links::LINK_VALUE, "link +8")) == wanted_value) return true;
    }
    return false;
}

} // namespace tessary::interest27::native
