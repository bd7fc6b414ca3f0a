/*
 * Adjusts a score by a person's ties to the evaluated club and to the club he would leave. His own
 * relation is settled first, and a link found there ends the work. Otherwise the other club's
 * relation counts only if his contract passes a check of grade, flags and dates. The grade comes
 * from contract bytes, the person's age and a table floor. The other club's relation list is then
 * searched for the first entry about him, and its weighted value is subtracted from the score with
 * 32-bit wrapping. Unlisted classes and one competition path are refused instead of being
 * estimated.
 */
#include "interest27/native/person_relations.hpp"

#include <algorithm>
#include <bit>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/relation_modifiers.hpp"

namespace tessary::interest27::native {
namespace {
namespace person_links {

// Day and year are neighbouring 16-bit words, two bytes apart, and are read separately here.
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
constexpr std::uint64_t TEAM_FACTOR_RVA = 0x4d905d0;
constexpr std::uint64_t NO_TEAM_FACTOR_RVA = 0x5046098;
constexpr std::uint64_t COMPETITION_MODE_RVA = 0x581c353;
constexpr std::uint64_t COMPETITION_STATE_RVA = 0x581c351;
constexpr std::uint64_t GRADE_TABLE_RVA = 0x5046294;

constexpr std::uint64_t ENTRY_SIZE = 16;
// Limits a relation list to 100,000 entries of 16 bytes. As the subtraction is unsigned, an end
// below the begin also gives a huge span and is refused.
constexpr std::uint64_t MAX_SPAN = 1'600'000;
// The lowest grade from contract_grade that lets the other club's relation count.
constexpr std::uint8_t STRONG_GRADE = 7;
constexpr std::uint8_t TOWARD_PERSON = 1;
// Only entries of this kind have their first eight bytes read as a pointer to the target.
constexpr std::uint8_t POINTER_KIND = 3;
constexpr std::uint8_t STRESSED = 79;

// Several game bytes hold signed values: 0xf6 has to compare as -10, not as 246.
constexpr std::int8_t as_signed(std::uint8_t byte) {
    return static_cast<std::int8_t>(byte);
}

// Wrapping 32-bit arithmetic, as the game's code does it.
std::int32_t wrap(std::int64_t value) {
    // Going through unsigned types keeps the low 32 bits without signed overflow: 2147483648
    // becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

Ported<std::uint64_t> person_base(const reader::MemorySource& source, std::uint64_t person) {
    return virtual_base(source, person, 8, 8, "person vbtable");
}

Ported<double> read_constant(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva,
                             Refusal label) {
    // The eight bytes are taken as the bit pattern of a double; a numeric conversion of the
    // integer would give a different value.
    return std::bit_cast<double>(TRY(read_u64(source, module_base + to_build_rva(rva), label)));
}

Ported<std::uint8_t> read_global(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t rva, Refusal label) {
    return read_u8(source, module_base + to_build_rva(rva), label);
}

// The contract grading of the other club's competition routines, in the form this term needs: whether
// the person under the contract is under 22, the grade his contract bytes give and the kind table's floor.
Ported<bool> under_22_check(const reader::MemorySource& source, const EvalContext& context,
                            std::uint64_t person, std::uint64_t club) {
    // This block never decides the answer. It only detects the one competition path that must be
    // refused; in the other cases control reaches the age test at the end.
    if (club != 0) {
        const std::optional<std::uint64_t> team = TRY(read_pair(source, club + 0x18, "club teams"));
        if (team && *team != 0 &&
            TRY(read_global(source, context.module_base, COMPETITION_MODE_RVA, "G 0x581c353")) == 1) {
            const std::uint8_t state =
                TRY(read_global(source, context.module_base, COMPETITION_STATE_RVA, "G 0x581c351"));
            if (state != 1 && state != 2) {
                std::uint64_t competition = TRY(read_u64(source, *team + 0x50, "team0 +0x50"));
                const std::uint64_t team_club = TRY(read_u64(source, *team + 0x30, "team0 +0x30"));
                bool national = competition != 0 && team_club != 0 &&
                                TRY(read_u32(source, competition + 0xc, "competition +0xc")) == 40;
                // The second attempt takes the competition at +0x58 if there is one. Otherwise it
                // tests the first again, this time without requiring the team to have a club.
                if (!national) {
                    const std::uint64_t second = TRY(read_u64(source, *team + 0x58, "team0 +0x58"));
                    if (second != 0) competition = second;
                    national = competition != 0 &&
                               TRY(read_u32(source, competition + 0xc, "competition +0xc")) == 40;
                }
                if (national) {
                    const std::uint64_t list = TRY(read_u64(source, competition + 0x60, "competition +0x60"));
                    if (list != 0) {
                        // The index byte picks one of the pointers that start at +0x108 in the
                        // list. If bit 0x80 is set at +0x566 of that entry, the age test still
                        // applies.
                        const std::uint8_t index =
                            TRY(read_u8(source, competition + 0xf9, "competition +0xf9"));
                        const std::uint64_t entry = TRY(
                            read_u64(source, list + 0x108 + 8 * std::uint64_t{index}, "competition entry"));
                        if ((TRY(read_u8(source, entry + 0x566, "entry +0x566")) & 0x80) == 0)
                            return refuse(
                                "0x1943bd0 type-0x28 competition path (vt+0x680, 0x11c36b0) not ported");
                    }
                }
            }
        }
    }
    // The limit is strict: age 21 gives true and age 22 gives false.
    return TRY(person_age(source, person, context.module_base, context.day, context.year)) < 22;
}

// Tests run from the strongest grade down and the first match wins, so their order is part of the
// result. A null person gives grade 0.
Ported<std::uint8_t> contract_person_grade(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t contract) {
    std::uint64_t person = TRY(read_u64(source, contract + 8, "contract +8"));
    if (person == 0) return std::uint8_t{0};
    const std::uint64_t target =
        TRY(virtual_target(source, person, 0x648, context.module_base, "contract person vt+0x648"));
    // The slot's function identifies the class, and with it the distance from this sub-object to
    // the start of the person. The reads at +0x150 and the age check need that adjusted address.
    if (target == 0x166cac0) {
        person = TRY(vtordisp_back(source, person)) - 0x288;
    } else if (target == 0x3b581a0) {
        person = TRY(vtordisp_back(source, person)) - 0x380;
    } else {
        return refuse("contract person vt+0x648: untranscribed class");
    }
    if (person == 0) return std::uint8_t{0};
    // The byte is signed. From 85 up the grade is 9, or 10 when contract_byte_54 gives 1, and from
    // 60 to 84 it is 8.
    std::int8_t value = as_signed(TRY(read_u8(source, contract + 0x5b, "contract +0x5b")));
    if (value >= 85)
        return static_cast<std::uint8_t>(
            TRY(contract_byte_54(source, context.module_base, contract)) == 1 ? 10 : 9);
    if (value >= 60) return std::uint8_t{8};
    const std::uint8_t kind = TRY(contract_byte_54(source, context.module_base, contract));
    // Kinds 16 to 19 reach grade 7 whatever the value at +0x5b, provided the signed byte at +0x5c
    // is not negative.
    if (kind >= 16 && kind <= 19 && as_signed(TRY(read_u8(source, contract + 0x5c, "contract +0x5c"))) >= 0)
        return std::uint8_t{7};
    value = as_signed(TRY(read_u8(source, contract + 0x5b, "contract +0x5b")));
    if (value >= 30) {
        // The class is confirmed before +0x150 is read directly. For values 30 to 59, a byte there
        // below 18 gives grade 7.
        TRY_VOID(expect_virtual_target(source, person, 0x348, context.module_base, 0x1669020,
                                       "person vt+0x348: untranscribed class"));
        if (as_signed(TRY(read_u8(source, person + 0x150, "person +0x150"))) < 18) return std::uint8_t{7};
        value = as_signed(TRY(read_u8(source, contract + 0x5b, "contract +0x5b")));
    }
    // Stays 0 for a contract without a team or a team whose byte +0x2f is not zero; under_22_check
    // then goes straight to the age.
    std::uint64_t club = 0;
    if (const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract +0x10")); team != 0)
        if (TRY(read_u8(source, team + 0x2f, "contract team +0x2f")) == 0)
            club = TRY(read_u64(source, team + 0x30, "contract team +0x30"));
    const bool young = TRY(under_22_check(source, context, person, club));
    // From here on the grade is at most 6. A value of 45 gives 6 at age 25 and 4 at age 20, so
    // only the table floor in contract_grade can still make the contract strong.
    if (value > 9) return static_cast<std::uint8_t>(young ? 4 : 6);
    if (young) return std::uint8_t{3};
    value = as_signed(TRY(read_u8(source, contract + 0x5b, "contract +0x5b")));
    // For a person of 22 or more, values from -10 to 9 give 5, and lower ones give 1.
    return static_cast<std::uint8_t>(value < -10 ? 1 : 5);
}

Ported<std::uint8_t> contract_grade(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t contract) {
    const std::uint8_t grade = TRY(contract_person_grade(source, context, contract));
    const std::uint8_t kind = TRY(contract_byte_54(source, context.module_base, contract));
    // The table is indexed by kind - 1, so kinds outside 1 to 22 must leave before the read.
    if (kind < 1 || kind > 22) return grade;
    const std::uint8_t floor = TRY(
        read_u8(source, context.module_base + to_build_rva(GRADE_TABLE_RVA) + (kind - 1), "table 0x5046294"));
    // The table can raise the grade but not lower it: a floor of 7 lifts a grade of 5 to 7, while
    // a grade of 9 stays 9.
    return std::max(floor, grade);
}

// Whether the contract is strong enough and far enough from its end for the other club's relation to count.
Ported<bool> contract_holds(const reader::MemorySource& source, const EvalContext& context,
                            std::uint64_t contract) {
    if (TRY(contract_grade(source, context, contract)) < STRONG_GRADE) return false;
    if ((TRY(evaluator_contract_byte_57(source, context.module_base, contract)) & 0x08) != 0) return false;
    const std::uint8_t c3 = TRY(evaluator_contract_byte_c3(source, context.module_base, contract));
    if (c3 == 2 || c3 == 4 || c3 == 16) return false;
    const GameDate end = TRY(contract_date(source, context.module_base, contract));
    // An unset year gives the day word a special meaning. Day 2 here rejects the contract, while
    // day 1 in the pair at +0x48 accepts it below without counting days.
    if (end.year == UNSET_DATE_YEAR && (end.day & GAME_DAY_MASK) == 2) return false;
    if (TRY(read_u16(source, contract + 0x4a, "contract +0x4a")) == UNSET_DATE_YEAR &&
        (TRY(read_u16(source, contract + 0x48, "contract +0x48")) & GAME_DAY_MASK) == 1)
        return true;
    const GameDate again = TRY(contract_date(source, context.module_base, contract));
    // The comparison is strict, so 200 days left are enough and 199 are not.
    return TRY(days_until_date(source, context.module_base, again.day, again.year)) >
           RELATION_CONTRACT_NEAR_DAYS;
}

// The other club's relation of type 1 toward the person, weighed by the person's bytes and lowered five
// times over when the other club's first team stands above the person's +0x260.
Ported<std::int32_t> other_club_relation(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t other_club, std::int32_t score) {
    const std::uint64_t begin = TRY(read_u64(source, other_club + 0x48, "OTHER relations begin"));
    const std::uint64_t end = TRY(read_u64(source, other_club + 0x50, "OTHER relations end"));
    if (begin == end) return score;
    if (end - begin > MAX_SPAN) return refuse("OTHER relations bounds");
    const std::uint64_t person = TRY(person_vbase4(source, context.person));
    // A span that is not empty but shorter than 16 bytes would divide to 0; the minimum of 1 still
    // has its first entry examined.
    const std::uint64_t count = std::max<std::uint64_t>((end - begin) / ENTRY_SIZE, 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = begin + i * ENTRY_SIZE;
        if (TRY(read_u8(source, entry + 0xb, "OTHER relation type")) != TOWARD_PERSON) continue;
        const std::uint8_t kind = TRY(read_u8(source, entry + 0xa, "OTHER relation kind"));
        // Other kinds get 0 instead of a pointer, so they do not match a nonzero person and their
        // bytes are not mistaken for an address.
        const std::uint64_t target =
            kind == POINTER_KIND ? TRY(read_u64(source, entry, "OTHER relation target")) : 0;
        if (target != person) continue;

        const std::int8_t value = as_signed(TRY(read_u8(source, entry + 0xc, "OTHER relation value")));
        const std::uint8_t stress = TRY(read_u8(source, entry + 0xd, "OTHER relation +0xd"));
        // An entry whose byte +0xd is 79 counts five times: a value of 10 becomes 50.
        const std::int32_t held = stress == STRESSED ? 5 * std::int32_t{value} : std::int32_t{value}; // h
        // The first entry about the person settles the matter, so a value of 0 ends the search
        // even if later entries also name him.
        if (held == 0) return score;
        const std::uint64_t base = TRY(person_base(source, context.person));
        std::int8_t factor = 0; // f
        if (held > 0) {
            // The sum is cut to 8 bits and then read as signed: a byte of 15 gives 25, while 120
            // gives 130, which reads as -126.
            factor =
                as_signed(static_cast<std::uint8_t>(TRY(read_u8(source, base + 0x52, "person +0x52")) + 10));
        } else {
            // A negative relation uses a different byte, and a higher one weakens the effect: 15
            // gives a factor of 16 and 31 gives 0.
            factor =
                as_signed(static_cast<std::uint8_t>(31 - TRY(read_u8(source, base + 0x56, "person +0x56"))));
        }
        const auto standing =
            static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x260, "C +0x260"))); // z
        double level = 0;                                                                         // x
        const std::optional<std::uint64_t> team = TRY(read_pair(source, other_club + 0x18, "club teams"));
        if (team && *team != 0) {
            const auto value_a8 =
                static_cast<std::int16_t>(TRY(read_u16(source, *team + 0xa8, "OTHER team0 +0xa8")));
            level = TRY(read_constant(source, context.module_base, TEAM_FACTOR_RVA, "K 0x4d905d0")) *
                    static_cast<double>(value_a8);
        } else {
            // Without a first team the level is this constant alone, and it is compared with the
            // person's standing in the same way.
            level = TRY(read_constant(source, context.module_base, NO_TEAM_FACTOR_RVA, "K 0x5046098"));
        }
        const std::int64_t weighed = std::int64_t{held} * std::int64_t{factor};
        // The weight is subtracted, so a negative one raises the score. With held 10, factor 25
        // and score 1000 the result is 750, or -250 when the level is above the standing. The
        // product times five is wrapped before the subtraction, and the difference is wrapped
        // again.
        return wrap(std::int64_t{score} -
                    (level > static_cast<double>(standing) ? wrap(weighed * 5) : wrap(weighed)));
    }
    return score;
}

} // namespace person_links
} // namespace

Ported<std::int16_t> days_until_date(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t day_word, std::uint16_t year) {
    using namespace person_links;
    const std::uint16_t today_day =
        TRY(read_u16(source, module_base + to_build_rva(TODAY_DAY_RVA), "today day"));
    const std::uint16_t today_year =
        TRY(read_u16(source, module_base + to_build_rva(TODAY_YEAR_RVA), "today year"));
    // Leap days are not counted. From day 300 of 2024 to day 10 of 2026 this gives 365 * 2 + (10 -
    // 300) = 440. A past date comes out negative.
    const std::int32_t days =
        365 * (std::int32_t{year} - std::int32_t{today_year}) +
        (std::int32_t{day_word & GAME_DAY_MASK} - std::int32_t{today_day & GAME_DAY_MASK});
    // The cap is applied before narrowing, so a far future date stays positive in 16 bits. Only
    // the upper side is capped.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::min(days, DAYS_UNTIL_CAP)));
}

Ported<std::int32_t> person_links_relations(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint64_t other_club, std::uint64_t contract,
                                            std::int32_t score) {
    using namespace person_links;
    // A score this low already rules the person out, so it is returned unchanged and without any
    // reads.
    if (score < -99'999) return score;
    const LinkedScore own = TRY(person_links_own_relation(source, context, score));
    if (own.linked) return own.score;
    // Without a contract or another club there is nothing to weigh, and the evaluated club must
    // not count a second time as the other club. These tests also keep null addresses out of the
    // reads below.
    if (contract == 0 || other_club == 0 || other_club == context.club) return own.score;
    if (!TRY(contract_holds(source, context, contract))) return own.score;
    // Starts from the score already adjusted by his own relation, so both effects add up.
    return other_club_relation(source, context, other_club, own.score);
}

} // namespace tessary::interest27::native
