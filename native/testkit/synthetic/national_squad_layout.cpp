/*
 * Builds a squad object whose class pointer sits at offset 0 and whose member vector, begin at
 * 0x170 and end at 0x178, points to a separately allocated array of person pointers.
 */
#include "synthetic/national_squad_layout.hpp"

#include <algorithm>

namespace tessary::testkit::synthetic {

std::uint64_t lay_out_national_squad(GameWriter& writer, std::uint64_t class_pointer,
                                     const std::vector<std::uint64_t>& members) {
    std::uint64_t object = writer.allocate(0x180);
    writer.write_u64(object, class_pointer);
    // An empty squad still gets one slot, so begin is a real address and end equals it.
    std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(8, members.size() * 8));
    for (std::size_t i = 0; i < members.size(); ++i)
        writer.write_u64(begin + i * 8, members[i]);
    writer.write_u64(object + 0x170, begin);
    writer.write_u64(object + 0x178, begin + members.size() * 8);
    return object;
}

} // namespace tessary::testkit::synthetic
