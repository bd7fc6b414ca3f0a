/*
 * Adds a loan-related term to a running score. The class of the person's first contract decides
 * where a signed byte comes from: an old enough loan at the evaluated club, or otherwise the
 * person's own record. That byte is divided by a constant from the game's image, multiplied by a
 * 16-bit value of the person, truncated and added. Where there is no byte, or it is zero, the
 * score comes back as it was; a contract class that is not recognised refuses.
 */
#include "interest27/native/loan_term.hpp"

#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/native/team_accessors.hpp"

namespace tessary::interest27::native {
namespace {
namespace loan_term {

constexpr std::int32_t UNTOUCHED_BELOW = -99'999;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
constexpr std::uint64_t LOAN_CONTRACT = 0x1d4e270;
constexpr std::uint64_t LOAN_SLOT_E0 = 0x319ac0;
constexpr std::uint64_t K_LOAN_DIVISOR = 0x4d90710;

// The date `LOAN_TERM_AGE_DAYS` days before `today` (a masked day), as the game steps back over a year's
// start: day + 357, and one more when the previous year is a leap year.
GameDate days_before_today(GameDate today) {
    // The comparison has to come first, since the day is unsigned and a larger subtraction would
    // wrap on narrowing. When day 3 falls below the limit, it becomes 360 of the previous year, or
    // 361 if that was a leap year.
    if (today.day >= LOAN_TERM_AGE_DAYS)
        return {static_cast<std::uint16_t>(today.day - LOAN_TERM_AGE_DAYS), today.year};
    const auto year = static_cast<std::uint16_t>(today.year - 1);
    const std::uint16_t extra = is_game_leap_year(year) ? 1 : 0;
    return {static_cast<std::uint16_t>(today.day + 357 + extra), year};
}

// Year first, then the low 9 bits of the day; an equal date is not before.
bool date_before(GameDate a, GameDate b) {
    if (a.year != b.year) return a.year < b.year;
    return (a.day & GAME_DAY_MASK) < (b.day & GAME_DAY_MASK);
}

// What the loan gives: its byte +0x5a once the loan is old enough, nothing before that.
Ported<std::optional<std::int8_t>> loan_byte(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t loan) {
    // The byte is only read from a loan whose slot 0xe0 holds the known function, so this check
    // stays ahead of the field reads.
    TRY_VOID(expect_virtual_target(source, loan, 0xe0, module_base, LOAN_SLOT_E0, "loan vt+0xe0"));
    const std::uint16_t day = TRY(read_u16(source, loan + 0x44, "loan date day"));
    const std::uint16_t year = TRY(read_u16(source, loan + 0x46, "loan date year"));
    const GameDate today = TRY(read_today_day_year(source, module_base));
    // A loan dated exactly on the limit already counts, because an equal date is not before. The
    // loan's day is read unmasked; date_before drops its upper bits.
    if (date_before(days_before_today(today), GameDate{day, year})) return std::optional<std::int8_t>{};
    return std::optional<std::int8_t>{
        static_cast<std::int8_t>(TRY(read_u8(source, loan + 0x5a, "loan +0x5a")))};
}

// What the person's record gives: its byte +0x4e when the record is the club's, nothing otherwise.
Ported<std::optional<std::int8_t>> record_byte(const reader::MemorySource& source,
                                               const EvalContext& context) {
    const std::uint64_t holder = TRY(read_u64(source, context.person + 0xf8, "C +0xf8"));
    if (holder == 0) return std::optional<std::int8_t>{};
    const std::uint64_t record = TRY(read_u64(source, holder + 0x40, "C+0xf8 +0x40"));
    if (record == 0) return std::optional<std::int8_t>{};
    // With no evaluated club the owner is not read and the record is accepted whoever holds it.
    if (context.club != 0 && TRY(read_u64(source, record + 0x28, "record +0x28")) != context.club)
        return std::optional<std::int8_t>{};
    return std::optional<std::int8_t>{
        static_cast<std::int8_t>(TRY(read_u8(source, record + 0x4e, "record +0x4e")))};
}

// Whether the loan `loan` is with the evaluated club (any club when there is none).
Ported<bool> loan_at_club(const reader::MemorySource& source, const EvalContext& context,
                          std::uint64_t loan) {
    if (context.club == 0) return true;
    const std::uint64_t team = TRY(read_u64(source, loan + 0x10, "loan team"));
    if (team == 0) return false;
    // A nonzero +0x2f marks a team without a club of its own, so +0x30 must not be compared for
    // it.
    if (TRY(read_u8(source, team + 0x2f, "loan team +0x2f")) != 0) return false;
    return TRY(read_u64(source, team + 0x30, "loan team club")) == context.club;
}

} // namespace loan_term
} // namespace

Ported<std::int32_t> loan_contract_block(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score) {
    using namespace loan_term;
    // A score of -100,000 or lower leaves before anything is read, so it cannot refuse; -99,999
    // still goes on.
    if (score < UNTOUCHED_BELOW) return score;
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint64_t slots = TRY(read_u64(source, base + 0x90, "person +0x90"));
    // A missing contract list and an empty first entry both give 0, which leads to the person's
    // record instead of a loan.
    const std::uint64_t first = slots == 0 ? 0 : TRY(read_u64(source, slots, "P+0x90 [0]"));

    bool loan = false;
    if (first != 0) {
        const std::uint64_t table = TRY(read_u64(source, first, "contract vtable"));
        const std::uint64_t target = TRY(read_u64(source, table + 0x88, "contract vt+0x88"));
        // The class constants are reference RVAs, so the running build's address is made relative
        // to the module and taken back before it is compared.
        const std::uint64_t rva = to_reference_rva(target - context.module_base);
        if (rva == LOAN_CONTRACT) {
            // A loan at another club ends here with the score unchanged; the person's record is
            // not tried in its place.
            if (!TRY(loan_at_club(source, context, first))) return score;
            loan = true;
        } else if (rva != PLAIN_CONTRACT && rva != KIND_2_CONTRACT) {
            return refuse("contract vt+0x88: class not transcribed");
        }
    }

    const std::optional<std::int8_t> b =
        loan ? TRY(loan_byte(source, context.module_base, first)) : TRY(record_byte(source, context));
    if (!b || *b == 0) return score;
    // The conversion runs the other way here, from the reference RVA to the running build, because
    // the constant is read from the live module.
    const float k = TRY(read_f32(source, context.module_base + to_build_rva(K_LOAN_DIVISOR), "K 0x4d90710"));
    const auto w = static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x260, "C +0x260")));
    // Keep the division first and both steps in single precision: another grouping can round
    // differently and change the truncated result. If the divisor were 20, a byte of 10 and w =
    // 300 would give 0.5 and then 150.
    const float quotient = static_cast<float>(*b) / k;
    const float x = static_cast<float>(w) * quotient;
    std::int32_t term = truncating_to_i32(x);
    // The factor applies after truncation, so -2.7 becomes -2 and then -2 times the factor. The
    // wrapping helpers keep an overflow here or in the sum defined.
    if (term < 0) term = wrapping_mul(term, LOAN_TERM_NEGATIVE_FACTOR);
    return wrapping_add(score, term);
}

} // namespace tessary::interest27::native
