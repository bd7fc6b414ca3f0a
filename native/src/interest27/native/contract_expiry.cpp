/*
 * Tells whether a contract's date is close to the game's current date, and counts the days from a
 * given date up to today. Dates are a year and a day of the year, with the day masked before use.
 * contract_expiry_near sums real year lengths and refuses the branches it does not carry out,
 * while days_since_game_date counts 365 days to a year and puts a mid-year date in place of an
 * unset today.
 */
#include "interest27/native/contract_expiry.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_estimate.hpp"

namespace tessary::interest27::native {

namespace {
namespace contract_expiry {

constexpr std::uint64_t BYTE_56_FUNCTION = 0x319ae0;
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
constexpr std::uint64_t FALLBACK_YEAR_RVA = 0x57e4130;
constexpr std::uint16_t LATEST_FALLBACK_YEAR = 2026;

// The contract kinds whose branch of the test is not carried out.
constexpr bool unported_kind(std::uint8_t kind) {
    return kind == 2 || kind == 4 || kind == 16;
}

} // namespace contract_expiry
} // namespace

Ported<std::uint8_t> contract_byte_56(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t contract) {
    TRY_VOID(expect_virtual_target(source, contract, 0x100, module_base, contract_expiry::BYTE_56_FUNCTION,
                                   "contract vt+0x100: untranscribed class"));
    return read_u8(source, contract + 0x56, "contract +0x56");
}

Ported<GameDate> contract_date_dword(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t contract) {
    return contract_date_labelled(source, module_base, contract, "date dword");
}

Ported<bool> contract_expiry_near(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract) {
    using namespace contract_expiry;
    if (unported_kind(TRY(evaluator_contract_byte_c3(source, module_base, contract))))
        return refuse("0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed");
    GameDate date = TRY(contract_date_dword(source, module_base, contract));
    // An unset year with day 2 is answered as near straight away, before any day count.
    if (date.year == UNSET_DATE_YEAR && (date.day & GAME_DAY_MASK) == 2) return true;
    if (TRY(read_u16(source, contract + 0x4a, "contract +0x4a")) == UNSET_DATE_YEAR)
        return refuse("0x1ab1850 @0x1ab1920 not executed");
    date = TRY(contract_date_dword(source, module_base, contract));
    const std::uint16_t today_year =
        TRY(read_u16(source, module_base + to_build_rva(TODAY_YEAR_RVA), "G 0x57ca3ba"));
    std::int32_t days = 0;
    if (today_year < date.year) {
        // Bounds the loop below: a date further ahead is refused, not counted.
        if (date.year - today_year > EXPIRY_COUNTED_YEARS)
            return refuse("0x1ab1850 @0x1ab1a0c (vector year loop) not executed");
        for (std::uint16_t year = today_year; year < date.year; ++year)
            days += game_year_length(year);
    } else if (today_year > date.year) {
        return refuse("0x1ab1850 @0x1ab19cf (contract year before today's) not executed");
    }
    const std::uint16_t today_day =
        TRY(read_u16(source, module_base + to_build_rva(TODAY_DAY_RVA), "G 0x57ca3b8"));
    // Example: from day 300 of a 365-day year to day 10 of the next, 365 + (10 - 300) = 75. Within
    // one year a day already past gives a negative count, which is below a positive horizon.
    days += (date.day & GAME_DAY_MASK) - (today_day & GAME_DAY_MASK);
    // The cap has to come before the cut to 16 bits, because a large count could otherwise turn
    // negative and pass as near.
    return static_cast<std::int16_t>(std::min(days, EXPIRY_DAY_CAP)) < EXPIRY_HORIZON_DAYS;
}

Ported<GameDate> read_today_date(const reader::MemorySource& source, std::uint64_t module_base) {
    return read_today(source, module_base);
}

Ported<std::int32_t> days_since_game_date(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint16_t day, std::uint16_t year) {
    using namespace contract_expiry;
    GameDate today = TRY(read_today_date(source, module_base));
    if (is_unset_date(today.day, today.year)) {
        const std::uint16_t fallback =
            TRY(read_u16(source, module_base + to_build_rva(FALLBACK_YEAR_RVA), "G 0x57e4130"));
        // The stored year is used up to 2026 and held there beyond it; the day is then 183 in a
        // leap year and 182 in others.
        today.year = std::min(fallback, LATEST_FALLBACK_YEAR);
        today.day = is_game_leap_year(today.year) ? 183 : 182;
    }
    // The casts bring back the sign of the difference: day 10 against day 300 gives -290.
    const auto d = static_cast<std::int16_t>(
        static_cast<std::uint16_t>((today.day & GAME_DAY_MASK) - (day & GAME_DAY_MASK)));
    // Leap days are not added: one year on, the same day gives 365 in every case. A date after
    // today gives a negative count.
    return 365 * (std::int32_t{today.year} - std::int32_t{year}) + d;
}

} // namespace tessary::interest27::native
