/*
 * Writes one date and one instruction that loads it into the module image, and gives the same date
 * packed into a single integer.
 */
#include "synthetic/game_date_layout.hpp"

#include <array>
#include <cstring>

namespace tessary::testkit::synthetic {

std::int64_t lay_out_game_date(ImageBuilder& builder, std::uint16_t year, std::uint16_t day,
                               std::uint64_t* address, std::optional<std::uint64_t> at) {
    const std::uint64_t date = at ? *at : builder.allocate_in_module(8, 8);
    if (address) *address = date;
    builder.write_u16(date, game_date_day_word(day));
    builder.write_u16(date + 2, year);

    const std::uint64_t code = builder.allocate_in_module(16, 16);
    std::array<std::uint8_t, 11> instruction = {0x0F, 0xB7, 0x05, 0, 0, 0, 0, 0x66, 0x41, 0x33, 0x87};
    // The displacement counts from the end of the 7-byte movzx, hence code + 7: a date at 0x1000
    // and code at 0x2000 give -0x1007.
    const auto displacement =
        static_cast<std::int32_t>(static_cast<std::int64_t>(date) - static_cast<std::int64_t>(code + 7));
    std::memcpy(instruction.data() + 3, &displacement, 4);
    builder.write_bytes(code, instruction);
    return (static_cast<std::int64_t>(year) << 17) | (static_cast<std::int64_t>(day) << 8);
}

} // namespace tessary::testkit::synthetic
