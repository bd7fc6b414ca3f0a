/*
 * Answers questions about a contract from its bytes, its person, its team and its history ring,
 * read through a MemorySource. contract_level takes the larger of the team-and-person grade and a
 * table entry for the contract's kind; rater_boost runs a chain of tests and multiplies a move
 * value by five when the person's estimate passes a bound worked out from the club's level. A case
 * that is not carried out gives a refusal, which TRY hands up in place of a number. The shared
 * state is a per-thread answer that ScopedEvalContractTeamPerson swaps and
 * eval_contract_team_person consults on each call.
 */
#include "interest27/native/contract_checks.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_contract_term.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace contract_checks {

// The functions of the contract class whose fields are read here, by slot.
constexpr std::uint64_t STATE_C3_FUNCTION = 0x319ab0; // slot 0xd0
constexpr std::uint64_t FLAGS_57_FUNCTION = 0x319b20; // slot 0x120

// The level the contract's kind byte (1 to 22) stands for: byte kind - 1 of this table.
constexpr std::uint64_t LEVEL_TABLE_RVA = 0x5046294;
constexpr std::uint8_t LEVEL_TABLE_KINDS = 22;

// The ring item types that mark a contract.
constexpr std::array<std::uint8_t, 12> MARKING_TYPES{3, 9, 10, 11, 13, 22, 24, 25, 31, 36, 41, 43};
// Compared with the item's 16-bit field +0x16, whatever the item's type is.
constexpr std::uint16_t MARKING_CODE = 648;
constexpr std::uint8_t TYPE_12 = 12;

// The move kinds the boost applies to, and what stops it.
constexpr std::array<std::uint8_t, 3> BOOSTED_KINDS{4, 5, 7};
// A mask of two bits: either one set is enough to stop the boost.
constexpr std::uint8_t FLAGS_57_NO_BOOST = 0x01 | 0x08;
constexpr std::uint8_t FLAG_57_BIT_5 = 0x20;
// In this state the age test is skipped, so a person of 20 or more can still be boosted.
constexpr std::uint8_t STATE_C3_ANY_AGE = 3;
constexpr std::uint8_t BOOST_AGE = 20;
constexpr std::int16_t BOOST_REPUTATION = 180;
constexpr std::int16_t HIGH_TEAM_VALUE = 8000;
constexpr std::int32_t BOOST_FACTOR = 5;

// The first factor serves a club without a first team. The pair is two floats side by side, picked
// by the first team's value, and the last constant is added for a marked contract.
constexpr std::uint64_t K_LEVEL_FACTOR = 0x4c03f70;
constexpr std::uint64_t K_FACTOR_PAIR = 0x5046078;
constexpr std::uint64_t K_MARKED_RAISE = 0x4c05894;

constexpr Refusal STALE_LEVEL{"0x10e45b0(CLUB, 0) @0x375ef7d not ported"};

// The offset is added after the RVA has been converted, so it counts bytes from the constant's
// converted place: 4 reaches the second float of a pair.
Ported<float> constant(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva,
                       std::uint64_t offset, Refusal label) {
    return read_f32(source, module_base + to_build_rva(rva) + offset, label);
}

// The undated items of the contract's ring, newest first, each handed to `visit` until it answers.
template <class Visit>
Ported<std::optional<std::uint8_t>> walk_undated(const reader::MemorySource& source, std::uint64_t contract,
                                                 Visit&& visit) {
    // walk_undated_ring must not be given a null ring, so a contract without one is answered here
    // as having no items.
    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract +0x30"));
    if (ring == 0) return std::optional<std::uint8_t>{};
    return walk_undated_ring<std::uint8_t>(source, ring, std::forward<Visit>(visit));
}

// The person classes a contract's person may be of, by the target of his slot 0x648, and how far their
// person object lies below the sub-object the contract points to (past its vtordisp).
constexpr std::uint64_t PERSON_CLASS_A = 0x3b581a0;
constexpr std::uint64_t PERSON_CLASS_A_BACK = 0x380;
constexpr std::uint64_t PERSON_CLASS_B = 0x166cac0;
constexpr std::uint64_t PERSON_CLASS_B_BACK = 0x288;

// The byte is signed: 0xf6 reads as -10, which the lowest threshold of the grade depends on.
Ported<std::int8_t> byte_5b(const reader::MemorySource& source, std::uint64_t contract) {
    return static_cast<std::int8_t>(TRY(read_u8(source, contract + 0x5b, "contract +0x5b")));
}

// The grade of the contract (0..10) from its bytes, its person's byte +0x150 and age, and its team.
Ported<std::uint8_t> team_person_grade(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t contract) {
    const std::uint64_t base = context.module_base;
    const std::uint64_t held = TRY(read_u64(source, contract + 8, "contract person"));
    if (held == 0) return 0;
    // The function in slot 0x648 tells the class, and the class tells how far back the person
    // object starts. An unknown class is refused, because a wrong distance would make the later
    // person reads hit other fields.
    const std::uint64_t rva = TRY(virtual_target(source, held, 0x648, base, "person vt+0x648"));
    std::uint64_t back = 0;
    if (rva == PERSON_CLASS_A) {
        back = PERSON_CLASS_A_BACK;
    } else if (rva == PERSON_CLASS_B) {
        back = PERSON_CLASS_B_BACK;
    } else {
        return refuse("person vt+0x648: untranscribed class");
    }
    const std::uint64_t person = TRY(vtordisp_back(source, held)) - back;
    if (person == 0) return 0;

    std::int8_t a = TRY(byte_5b(source, contract));
    // From here the thresholds run downwards, so each test can rely on the higher ones having
    // failed: 85 and up gives 10 for kind 1 and 9 otherwise, 60 to 84 gives 8.
    if (a > 84) return TRY(contract_level_byte_54(source, base, contract)) == 1 ? 10 : 9;
    if (a > 59) return 8;
    const std::uint8_t kind = TRY(contract_level_byte_54(source, base, contract));
    // The mask drops the two low bits, so this takes kinds 16 to 19, and then asks for a byte
    // +0x5c that is not negative when read as signed.
    if ((kind & 0xfc) == 0x10 &&
        static_cast<std::int8_t>(TRY(read_u8(source, contract + 0x5c, "contract +0x5c"))) >= 0)
        return 7;
    a = TRY(byte_5b(source, contract));
    // From 30 to 59 the person's byte +0x150 decides: below 18 the grade is 7, otherwise the
    // contract falls through to the youth test and ends at 4 or 6.
    if (a >= 30) {
        if (static_cast<std::int8_t>(TRY(contract_150(source, person, base))) < 18) return 7;
        a = TRY(byte_5b(source, contract));
    }
    // The club stays 0 when there is no team or the team's byte +0x2f is not 0, and the youth test
    // is then asked with 0.
    std::uint64_t club = 0;
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract team"));
    if (team != 0 && TRY(read_u8(source, team + 0x2f, "contract team +0x2f")) == 0)
        club = TRY(read_u64(source, team + 0x30, "contract team +0x30"));
    const bool young = TRY(youth_test(source, context, person, club));
    // Example: with +0x5b at 12 a young person gives 4 and another 6; at 5 they give 3 and 5; at
    // -11 they give 3 and 1.
    if (a > 9) return young ? 4 : 6;
    if (young) return 3;
    return TRY(byte_5b(source, contract)) >= -10 ? 5 : 1;
}

// Each thread has its own answer, empty at first, so one handed over on one thread does not change
// the grades worked out on another.
EvalContractTeamPersonAnswer& thread_answer() {
    thread_local EvalContractTeamPersonAnswer answer;
    return answer;
}

} // namespace contract_checks
} // namespace

Ported<std::uint8_t> contract_byte_57(const reader::MemorySource& source, std::uint64_t contract,
                                      std::uint64_t module_base) {
    TRY_VOID(expect_virtual_target(source, contract, 0x120, module_base, contract_checks::FLAGS_57_FUNCTION,
                                   "contract vt+0x120"));
    return read_u8(source, contract + 0x57, "contract +0x57");
}

Ported<std::uint8_t> contract_byte_c3(const reader::MemorySource& source, std::uint64_t contract,
                                      std::uint64_t module_base) {
    TRY_VOID(expect_virtual_target(source, contract, 0xd0, module_base, contract_checks::STATE_C3_FUNCTION,
                                   "contract vt+0xd0"));
    return read_u8(source, contract + 0xc3, "contract +0xc3");
}

Ported<std::uint8_t> eval_contract_team_person(const reader::MemorySource& source, const EvalContext& context,
                                               std::uint64_t contract) {
    // An empty function means that nothing was handed over, and the grade is then worked out from
    // memory.
    const EvalContractTeamPersonAnswer& answer = contract_checks::thread_answer();
    if (!answer) return contract_checks::team_person_grade(source, context, contract);
    return answer(source, context, contract);
}

// The exchange installs the new answer and keeps the old one in a single step, which lets scopes
// nest. Handing over an empty function brings the port back for the length of the scope.
ScopedEvalContractTeamPerson::ScopedEvalContractTeamPerson(EvalContractTeamPersonAnswer answer)
    : previous_(std::exchange(contract_checks::thread_answer(), std::move(answer))) {}

// Nested scopes have to end in the reverse order of their creation, or an outer scope's answer
// would be put back too late and stay installed.
ScopedEvalContractTeamPerson::~ScopedEvalContractTeamPerson() {
    contract_checks::thread_answer() = std::move(previous_);
}

Ported<std::uint8_t> contract_level(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t contract) {
    // The grade is worked out before the kind is looked at, so a refusal there refuses the level
    // even when the table has an entry for the kind.
    const std::uint8_t lower = TRY(eval_contract_team_person(source, context, contract));
    const std::uint8_t kind = TRY(contract_level_byte_54(source, context.module_base, contract));
    // Kind 0 and kinds above 22 have no table entry, and reading one would leave the table. Kind 1
    // reads byte 0 and kind 22 reads byte 21.
    if (kind < 1 || kind > contract_checks::LEVEL_TABLE_KINDS) return lower;
    const std::uint8_t level =
        TRY(read_u8(source, context.module_base + to_build_rva(contract_checks::LEVEL_TABLE_RVA) + (kind - 1),
                    "table 0x5046294"));
    return std::max(lower, level);
}

Ported<bool> contract_ring_match(const reader::MemorySource& source, std::uint64_t contract) {
    // The 1 that the visitor gives merely ends the walk; the result depends on whether there was
    // an answer, not on its value.
    const auto marked = TRY(contract_checks::walk_undated(
        source, contract, [&](std::uint64_t item) -> Ported<std::optional<std::uint8_t>> {
            const std::uint8_t type = TRY(read_u8(source, item + 0x19, "ring item +0x19"));
            if (std::ranges::find(contract_checks::MARKING_TYPES, type) !=
                contract_checks::MARKING_TYPES.end())
                return std::optional<std::uint8_t>{1};
            if (TRY(read_u16(source, item + 0x16, "ring item +0x16")) == contract_checks::MARKING_CODE)
                return std::optional<std::uint8_t>{1};
            // Signed comparison: 5 to 127 marks the contract, while 0x80 and above read as
            // negative and do not.
            if (static_cast<std::int8_t>(TRY(read_u8(source, item + 0x18, "ring item +0x18"))) > 4)
                return std::optional<std::uint8_t>{1};
            return std::optional<std::uint8_t>{};
        }));
    return marked.has_value();
}

Ported<std::uint8_t> contract_ring_type12(const reader::MemorySource& source, std::uint64_t contract) {
    const auto decided = TRY(contract_checks::walk_undated(
        source, contract, [&](std::uint64_t item) -> Ported<std::optional<std::uint8_t>> {
            if (TRY(read_u8(source, item + 0x19, "ring item +0x19")) != contract_checks::TYPE_12)
                return std::optional<std::uint8_t>{};
            const auto byte_18 =
                static_cast<std::int8_t>(TRY(read_u8(source, item + 0x18, "ring item +0x18")));
            // An answer is given for either value, which ends the walk at the newest type-12 item.
            // An older one whose byte is 5 is therefore not reached.
            return std::optional<std::uint8_t>{byte_18 == 5 ? RING_TYPE12_FIVE : RING_TYPE12_OTHER};
        }));
    return decided.value_or(RING_TYPE12_NONE);
}

Ported<std::int32_t> rater_boost(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t contract, std::uint8_t kind, std::int32_t value) {
    using namespace contract_checks;
    const std::uint64_t module_base = context.module_base;
    // Each test that stops the boost returns the value before the later reads are made, so a
    // refusal from the estimate or the club's level cannot reach a caller whose value would have
    // stayed as it is.
    if (std::ranges::find(BOOSTED_KINDS, kind) == BOOSTED_KINDS.end()) return value;
    TRY_VOID(
        expect_virtual_target(source, contract, 0x120, module_base, FLAGS_57_FUNCTION, "contract vt+0x120"));
    if ((TRY(read_u8(source, contract + 0x57, "contract +0x57")) & FLAGS_57_NO_BOOST) != 0) return value;
    if ((TRY(contract_byte_57(source, contract, module_base)) & FLAG_57_BIT_5) != 0) return value;
    // The state is tested first and, when it is 3, the age is not read at all. Otherwise 19 goes
    // on and 20 stops.
    if (TRY(contract_byte_c3(source, contract, module_base)) != STATE_C3_ANY_AGE &&
        TRY(person_age(source, context.person, module_base, context.day, context.year)) >= BOOST_AGE)
        return value;

    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, context.club));
    // The competition counts only for a first team whose +0x30 is set; a signed value of 180 or
    // more then stops the boost, and 179 does not.
    if (team0 && TRY(read_u64(source, *team0 + 0x30, "team0 +0x30")) != 0) {
        const std::uint64_t competition = TRY(read_u64(source, *team0 + 0x50, "team0 +0x50"));
        if (competition != 0 &&
            static_cast<std::int16_t>(TRY(read_u16(source, competition + 0x188, "competition +0x188"))) >=
                BOOST_REPUTATION)
            return value;
    }

    const std::int32_t estimate = TRY(rater_estimate(source, context, ESTIMATE_STORED, 0, false, false));

    const std::uint64_t idn = TRY(read_u64(source, context.club + 0x100, "CLUB +0x100"));
    // An unset date beside the club's level refuses the whole boost instead of returning the
    // value, since the stored level is not used in that case.
    if (TRY(read_u16(source, idn + 0xbe, "IDN +0xbe")) == UNSET_DATE_YEAR &&
        (TRY(read_u16(source, idn + 0xbc, "IDN +0xbc")) & GAME_DAY_MASK) == 1)
        return refuse(STALE_LEVEL);
    // Read as signed, so 0xffffffff becomes -1 and is refused along with 0.
    const auto level = static_cast<std::int32_t>(TRY(read_u32(source, idn + 0xc4, "IDN +0xc4")));
    if (level <= 0) return refuse(STALE_LEVEL);

    // Read even when a first team replaces it below, so a failure of this read ends the call in
    // both cases.
    float factor = TRY(constant(source, module_base, K_LEVEL_FACTOR, 0, "K 0x4c03f70"));
    if (team0) {
        const auto team_value =
            static_cast<std::int16_t>(TRY(read_u16(source, *team0 + 0xa8, "team0 +0xa8")));
        // A team value of 7999 takes the first float of the pair, 8000 the second.
        factor = TRY(constant(source, module_base, K_FACTOR_PAIR, team_value >= HIGH_TEAM_VALUE ? 4 : 0,
                              "K 0x5046078"));
    }
    if (TRY(contract_ring_match(source, contract)))
        factor = factor + TRY(constant(source, module_base, K_MARKED_RAISE, 0, "K 0x4c05894"));

    // The comparison is strict, so an estimate equal to the bound changes nothing. With a level of
    // 100 and an assumed factor of 1.5 the bound is 150, and an estimate of 151 turns a value of
    // -20 into -100.
    const float bound = static_cast<float>(level) * factor;
    // The sign of the value is not tested here: a positive one is multiplied too. Overflow wraps.
    if (static_cast<float>(estimate) > bound) return wrapping_mul(BOOST_FACTOR, value);
    return value;
}

} // namespace tessary::interest27::native
