/*
 * Turns the date words and class tables in game memory into today's date, a person's birth date,
 * an age in years and a day count. An age takes three steps: read_person_dob follows the person's
 * layout to an address, read_game_date copies the two words there, and whole_years_between does
 * the arithmetic without touching memory. The first read that fails ends the call with its own
 * label, so the order of reads decides which refusal a caller sees.
 */
#include "interest27/native/game_date.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

namespace {
namespace game_date {

// Reference-build RVAs: each passes through to_build_rva before the module base is added, so none
// may be used as an offset directly.
constexpr std::uint64_t DATE_MODE_RVA = 0x581c351;
constexpr std::uint64_t DATE_OBJECT_RVA = 0x58262c0;
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
constexpr std::uint64_t FALLBACK_YEAR_RVA = 0x57e4130;
// The latest year the fallback year stands for, and the middle days of a year.
constexpr std::uint16_t LATEST_FALLBACK_YEAR = 2026;
constexpr std::uint16_t MID_LEAP_YEAR_DAY = 183;
constexpr std::uint16_t MID_YEAR_DAY = 182;

// A signed 32-bit field (a vtordisp or a displacement).
Ported<std::int32_t> read_i32_field(const reader::MemorySource& source, std::uint64_t address,
                                    Refusal label) {
    return static_cast<std::int32_t>(TRY(read_u32(source, address, label)));
}

} // namespace game_date
} // namespace

Ported<GameDate> read_game_date(const reader::MemorySource& source, std::uint64_t address) {
    std::uint16_t day = TRY(read_u16(source, address, "date day"));
    std::uint16_t year = TRY(read_u16(source, address + 2, "date year"));
    return GameDate{.day = day, .year = year};
}

Ported<GameDate> read_game_today(const reader::MemorySource& source, std::uint64_t module_base) {
    std::uint8_t mode =
        TRY(read_u8(source, module_base + to_build_rva(game_date::DATE_MODE_RVA), "date mode"));
    if (mode == 1 || mode == 2) {
        std::uint64_t object =
            TRY(read_u64(source, module_base + to_build_rva(game_date::DATE_OBJECT_RVA), "date object"));
        if (object == 0) return refuse("date object");
        std::uint16_t day = TRY(read_u16(source, object + 0x164, "date day"));
        std::uint16_t year = TRY(read_u16(source, object + 0x166, "date year"));
        return GameDate{.day = day, .year = year};
    }
    // The year is read two bytes past the translated day, not through a translation of its own.
    return read_game_date(source, module_base + to_build_rva(game_date::TODAY_DAY_RVA));
}

Ported<std::uint64_t> read_person_dob(const reader::MemorySource& source, std::uint64_t person,
                                      bool layout_b) {
    auto vtordisp = TRY(game_date::read_i32_field(source, person - 4, "vtordisp"));
    // The displacement is widened with its sign, so the unsigned subtraction wraps to the right
    // address: a stored -16 gives person + 16.
    std::uint64_t object = person - static_cast<std::uint64_t>(static_cast<std::int64_t>(vtordisp));
    std::uint64_t table = TRY(read_u64(source, object - (layout_b ? 0x378 : 0x280), "dob vbtable"));
    auto displacement = TRY(game_date::read_i32_field(source, table + 8, "dob vbtable[8]"));
    // The displacement counts from the table pointer's own place, object - 0x378 or object -
    // 0x280. Each constant here is that distance less 0x60, so in either layout the birth date
    // lies 0x60 past the base; a layout's two offsets have to change together.
    return object + static_cast<std::uint64_t>(static_cast<std::int64_t>(displacement)) -
           (layout_b ? 0x318 : 0x220);
}

Ported<std::uint8_t> person_age_years(const reader::MemorySource& source, std::uint64_t person, bool layout_b,
                                      std::uint16_t today_day, std::uint16_t today_year) {
    std::uint64_t dob = TRY(read_person_dob(source, person, layout_b));
    GameDate birth = TRY(read_game_date(source, dob));
    if (is_unset_date(birth.day, birth.year)) return std::uint8_t{0};
    // An unset birth date is tested first, so it gives 0 even in 1900. This refusal also keeps the
    // dereference below valid, as 1900 is the one year for which whole_years_between returns
    // nothing.
    if (today_year == UNSET_DATE_YEAR) return refuse("year-1900 date");
    // Bounded to 14..100, so it fits the byte.
    return static_cast<std::uint8_t>(*whole_years_between(birth.day, birth.year, today_day, today_year));
}

std::optional<std::uint16_t> whole_years_between(std::uint16_t birth_day, std::uint16_t birth_year,
                                                 std::uint16_t day, std::uint16_t year) {
    if (year == UNSET_DATE_YEAR) return std::nullopt;
    std::uint16_t d1 = birth_day & GAME_DAY_MASK;
    std::uint16_t d2 = day & GAME_DAY_MASK;
    auto k = static_cast<std::int16_t>(static_cast<std::uint16_t>(d1 - d2));
    auto span = static_cast<std::uint16_t>(year - birth_year);
    std::uint16_t years = 0;
    // With the days two or more apart, a leap day cannot change their order. Born on day 200 of
    // 2000, on day 100 of 2020: k is 100 and span 20, so 19 years.
    if (k > 1) {
        years = static_cast<std::uint16_t>(span - 1);
    } else if (k < -1) {
        years = span;
    } else {
        // The birth day moved into the later year's calendar: a day from 1 March on shifts by the leap day.
        std::uint16_t moved = d1;
        bool birth_leap = is_game_leap_year(birth_year);
        bool later_leap = is_game_leap_year(year);
        // Born on day 61 of leap year 2000, the birthday in 2021 is day 60: moved becomes 60, so
        // day 60 already counts the full span of 21, though the raw day numbers are one apart.
        if (birth_leap && !later_leap && d1 >= 60) moved = d1 - 1;
        if (!birth_leap && later_leap && d1 >= 61) moved = d1 + 1;
        moved %= 512;
        years = d2 < moved ? static_cast<std::uint16_t>(span - 1) : span;
    }
    // The signed reading catches a birth year after `year`: a span of -1 is held as 65535, reads
    // back as -1 and ends at 14 instead of 100.
    auto bounded = static_cast<std::int16_t>(years);
    if (bounded < 15) return std::uint16_t{14};
    if (bounded >= 100) return std::uint16_t{100};
    return static_cast<std::uint16_t>(bounded);
}

Ported<std::int32_t> days_to_today(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t address) {
    std::uint16_t today_year =
        TRY(read_u16(source, module_base + to_build_rva(game_date::TODAY_YEAR_RVA), "today year"));
    std::uint16_t today_day =
        TRY(read_u16(source, module_base + to_build_rva(game_date::TODAY_DAY_RVA), "today day"));
    today_day &= GAME_DAY_MASK;
    if (is_unset_date(today_day, today_year)) {
        const std::uint16_t fallback = TRY(
            read_u16(source, module_base + to_build_rva(game_date::FALLBACK_YEAR_RVA), "G 0x57e4130 year"));
        today_year = std::min(fallback, game_date::LATEST_FALLBACK_YEAR);
        today_day = is_game_leap_year(today_year) ? game_date::MID_LEAP_YEAR_DAY : game_date::MID_YEAR_DAY;
    }
    const GameDate stored = TRY(read_game_date(source, address));
    // The result is negative for a stored date after today. From day 360 of 2024 to day 10 of 2025
    // it is 10 + 365 - 360 = 15, one less than the calendar's 16.
    return std::int32_t{today_day} + (std::int32_t{today_year} - std::int32_t{stored.year}) * 365 -
           std::int32_t{static_cast<std::uint16_t>(stored.day & GAME_DAY_MASK)};
}

} // namespace tessary::interest27::native
