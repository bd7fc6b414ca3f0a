/*
 * Decides whether a move is ruled out and answers with 0 or the veto score. club_team_contract
 * first runs the contract checks for a person held by another club, where an estimate above the
 * requirement leads to the veto. It then looks for a reason to consult club_policy_gate: a present
 * team with a club, an open cup entry, a recent date or a high team value; with none of these the
 * answer is 0. The gate compares two policy bytes and, where they leave the case open, the
 * nationalities. Reads that fail and cases that are not ported refuse through TRY instead of
 * giving a score.
 */
#include "interest27/native/club_team_contract.hpp"

#include <bit>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_city_nationality.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/contract_ring.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_accessors.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/shared_queries.hpp"
#include "interest27/native/team_accessors.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace team_contract {

// Each slot is paired with the one implementation whose field reads are reproduced here;
// expect_virtual_target compares them before the contract's bytes are used.
constexpr std::uint64_t FLAGS_SLOT = 0x120;
constexpr std::uint64_t FLAGS_CLASS = 0x319b20;
constexpr std::uint64_t KIND_SLOT = 0xd0;
constexpr std::uint64_t KIND_CLASS = 0x319ab0;

constexpr std::uint64_t CUP_SWITCH = 0x581c353;
constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint64_t TEAM_VALUE_FACTOR = 0x4d8e5b0; // double
constexpr std::uint64_t NO_TEAM_VALUE = 0x4e2b4a8;     // double
constexpr std::uint64_t REQUIREMENT_FACTOR = 0x4c03f70;
// Added to the requirement's factor, not multiplied with it.
constexpr std::uint64_t RING_FACTOR_STEP = 0x4c05894;
// Start of an array of 4-byte floats, of which club_rating_vs_requirement uses the first two.
constexpr std::uint64_t TEAM_FACTOR_TABLE = 0x5046078;

constexpr std::int32_t VETO = SCORE_RULED_OUT;
constexpr std::uint8_t UNRESTRICTED_KIND = 3;
constexpr std::uint8_t ADULT_AGE = 18;
constexpr std::int16_t MAJOR_REPUTATION = 180;
constexpr std::uint32_t CUP_ID = 40;
// Used in two places: below it club_team_contract goes straight to the policy gate, and from it on
// the gate drops its nationality veto for a person without a handed contract.
constexpr std::int32_t RECENT_DAYS = 100;
constexpr std::int32_t RATING_DAYS = 301;
constexpr std::int16_t HIGH_TEAM_VALUE = 8000;
constexpr std::uint16_t RING_ITEM_ID = 648;
constexpr std::int8_t RING_ITEM_GRADE = 5;
constexpr std::uint8_t RING_ITEM_TYPES[] = {3, 9, 10, 11, 13, 22, 24, 25, 31, 36, 41, 43};
constexpr std::uint8_t DEEP_EVALUATION = 8;

// Club policy bytes.
constexpr std::uint8_t POLICY_OPEN = 1;
constexpr std::uint8_t POLICY_CLOSED = 2;
// Vetoes like the closed policy when the other side's byte is 1, but leaves a byte of 0 to the
// nationality rules.
constexpr std::uint8_t POLICY_STRICT = 4;

std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// The club's first team, when its team vector holds a non-null one.
Ported<std::optional<std::uint64_t>> first_team(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team = TRY(read_pair(source, club + 0x18, "club teams"));
    // A null first entry is folded into the empty result, so callers may use the team's address
    // without testing it again.
    if (!team || *team == 0) return std::optional<std::uint64_t>{};
    return team;
}

// Whether the game's cup switches let the first team's cups count: G 0x581c353 1 and G 0x581c351
// neither 1 nor 2.
Ported<bool> cups_count(const reader::MemorySource& source, std::uint64_t module_base) {
    // The mode is read just when the switch is 1, so a switched-off cup costs a single read.
    if (TRY(read_u8(source, global(module_base, CUP_SWITCH), "G 0x581c353")) != 1) return false;
    const std::uint8_t mode = TRY(read_u8(source, global(module_base, DATE_MODE), "G 0x581c351"));
    return mode != 1 && mode != 2;
}

// The contract checks of a person held by another club: a veto, or nothing when they let him go on.
Ported<bool> contract_vetoes(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t contract) {
    const std::uint64_t base = context.module_base;
    // The byte at +0x57 stands for what the virtual getter returns just as long as the contract's
    // class keeps this implementation; another class has to stop here.
    TRY_VOID(expect_virtual_target(source, contract, FLAGS_SLOT, base, FLAGS_CLASS, "contract vt+0x120"));
    const std::uint8_t first = TRY(read_u8(source, contract + 0x57, "contract +0x57"));
    const std::uint8_t second = TRY(read_u8(source, contract + 0x57, "contract +0x57"));
    // True from this function means a veto, so each early false lets the person go on to the later
    // checks. A set bit 0x01, 0x08 or, below, 0x20 is enough for that.
    if ((first & 0x01) != 0 || (second & 0x08) != 0) return false;
    if ((TRY(contract_flags_57(source, contract, base)) & 0x20) != 0) return false;
    TRY_VOID(expect_virtual_target(source, contract, KIND_SLOT, base, KIND_CLASS, "contract vt+0xd0"));
    // A contract byte of 3 skips the age test, so the age is not computed for it. With another
    // value an adult leaves without a veto, at 18 exactly as well, while a person of 17 goes on to
    // the reputation and rating tests.
    if (TRY(read_u8(source, contract + 0xc3, "contract +0xc3")) != UNRESTRICTED_KIND &&
        TRY(person_age(source, context.person, base, context.day, context.year)) >= ADULT_AGE)
        return false;
    const std::optional<TeamCompetition> played = TRY(club_team0_competition(source, context.club));
    if (played &&
        TRY(read_i16(source, played->competition + 0x188, "CLUB competition +0x188")) >= MAJOR_REPUTATION)
        return false;
    // A strictly higher estimate than the club's scaled requirement gives the veto; one that is
    // equal or lower lets the person go on.
    return club_rating_vs_requirement(source, context, contract);
}

// Whether the person's present club (without a handed contract) rates him below its level: then the
// veto does not apply.
Ported<bool> below_present_level(const reader::MemorySource& source, const EvalContext& context) {
    const std::uint64_t p = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint64_t own = TRY(read_u64(source, p + 0x88, "person contract"));
    const bool plain = own != 0 && TRY(evaluator::contract_kind(source, own, context.module_base)) == 0;
    const std::uint64_t present = TRY(read_u64(source, p + 0xe8, "person +0xe8"));
    // A contract of kind 0, or no object at +0xe8, ends the check before the estimate and the club
    // level are worked out.
    if (plain || present == 0) return false;
    const std::int32_t e = TRY(rater_estimate(source, context, ESTIMATE_CURRENT, 0, false, false));
    const std::int32_t l = TRY(club_level_check(source, context.module_base, present, context.person, 7));
    // An estimate equal to the level is not below it, so the veto stays possible.
    return e < l;
}

// Whether the first team's competition, or its second one, is the cup of id 40 with its current entry
// open (step by step as the game takes it; a null entry list lets it go).
Ported<bool> first_team_cup_open(const reader::MemorySource& source, const EvalContext& context) {
    const std::optional<std::uint64_t> team = TRY(first_team(source, context.club));
    if (!team) return false;
    if (!TRY(cups_count(source, context.module_base))) return false;
    const std::uint64_t field = TRY(read_u64(source, *team + 0x30, "team0 +0x30"));
    std::uint64_t c = TRY(read_u64(source, *team + 0x50, "team0 competition"));
    bool cup = field != 0 && c != 0 && TRY(read_u32(source, c + 0xc, "comp id")) == CUP_ID;
    if (!cup) {
        const std::uint64_t second = TRY(read_u64(source, *team + 0x58, "team0 +0x58"));
        // When there is no second competition, c keeps the main one and its id is tested again,
        // this time without the condition on +0x30. A main cup of id 40 can therefore still count
        // although that pointer is null.
        if (second != 0) c = second;
        cup = c != 0 && TRY(read_u32(source, c + 0xc, "comp id")) == CUP_ID;
    }
    if (!cup) return false;
    const std::uint64_t entries = TRY(read_u64(source, c + 0x60, "comp +0x60"));
    if (entries == 0) return false;
    const std::uint8_t index = TRY(read_u8(source, c + 0xf9, "comp +0xf9"));
    // The index byte picks one of the pointers that start at +0x108: index 2 reads at entries +
    // 0x118. The top bit of the entry's byte at +0x566 marks it as not open.
    const std::uint64_t entry =
        TRY(read_u64(source, entries + 0x108 + 8 * std::uint64_t{index}, "comp entry"));
    return (TRY(read_u8(source, entry + 0x566, "entry +0x566")) & 0x80) == 0;
}

// Whether the first team plays in one of the two cups the game searches for, with its entry open.
Ported<bool> first_team_in_searched_cup(const reader::MemorySource& source, const EvalContext& context) {
    const std::optional<std::uint64_t> team = TRY(first_team(source, context.club));
    if (!team) return false;
    if (!TRY(cups_count(source, context.module_base))) return false;
    const std::uint64_t field = TRY(read_u64(source, *team + 0x30, "team0 +0x30"));
    const std::uint64_t competition = TRY(read_u64(source, *team + 0x50, "team0 competition"));
    // The search is told when the main competition does not count, which is the case if either
    // pointer is null.
    const bool no_main = field == 0 || competition == 0;
    for (const std::uint32_t id : {TEAM_COMPETITION_ID_A, TEAM_COMPETITION_ID_B}) {
        const std::optional<std::uint64_t> found =
            TRY(team_competition_with_id(source, no_main, competition, *team, id));
        // A cup that is found but not open does not end the search; the second id is still tried.
        if (found && TRY(competition_entry_flag_strict(source, *found))) return true;
    }
    return false;
}

// Whether the ring holds an undated item of the kinds that raise the requirement's factor (from the
// newest item back; the first one decides).
Ported<bool> ring_raises_factor(const reader::MemorySource& source, std::uint64_t contract) {
    const std::optional<RingSlots> slots = TRY(contract_ring_slots(source, contract));
    if (!slots) return false;
    for (const std::uint64_t slot : *slots) {
        const std::uint64_t item = TRY(read_u64(source, slot, "ring item"));
        // Empty slots and dated items are passed over. An undated item that fails all three tests
        // below does not end the walk either; just a match does.
        if (item == 0 || !TRY(ring_item_undated(source, item))) continue;
        const std::uint8_t type = TRY(read_u8(source, item + 0x19, "ring item +0x19"));
        for (const std::uint8_t listed : RING_ITEM_TYPES)
            if (type == listed) return true;
        if (TRY(read_u16(source, item + 0x16, "ring item id")) == RING_ITEM_ID) return true;
        // The grade is compared as a signed byte, so a stored 0xff is -1 and stays below 5 instead
        // of passing as 255.
        if (static_cast<std::int8_t>(TRY(read_u8(source, item + 0x18, "ring item +0x18"))) >= RING_ITEM_GRADE)
            return true;
    }
    return false;
}

} // namespace team_contract
} // namespace

Ported<std::int32_t> club_team_contract(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t other_club, std::uint64_t contract) {
    using namespace team_contract;
    const std::uint64_t base = context.module_base;
    // The contract checks need a holding club, a contract with it and a different target club. The
    // cheap comparisons come first, so contract_vetoes is not called with a null contract.
    if (other_club != 0 && contract != 0 && other_club != context.club &&
        TRY(contract_vetoes(source, context, contract)))
        return VETO;

    const std::uint64_t counted = TRY(read_u64(source, context.person + 0x110, "C +0x110"));
    if (counted == 0) return 0;
    // From here on a missing object or a zero word gives 0, so the policy gate is not reached for
    // such a person.
    if (TRY(read_u16(source, counted + 0xa, "C+0x110 +0xa")) == 0) return 0;

    if (contract == 0 && TRY(below_present_level(source, context))) return 0;

    const std::uint64_t team = TRY(person_current_team(source, context.person, base));
    // A present team counts when its byte at +0x2f is clear and it has a club. That goes straight
    // to the gate; the cup, date and value tests below are for a person without such a team.
    if (team != 0 && TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0 &&
        TRY(read_u64(source, team + 0x30, "team club")) != 0)
        return club_policy_gate(source, context, contract);

    if (TRY(first_team_cup_open(source, context))) return club_policy_gate(source, context, contract);
    if (TRY(first_team_in_searched_cup(source, context))) return club_policy_gate(source, context, contract);

    const std::uint64_t p = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint16_t day = TRY(read_u16(source, p + 0xfc, "P+0xfc day"));
    const std::uint16_t year = TRY(read_u16(source, p + 0xfe, "P+0xfe year"));
    const std::int32_t n = TRY(days_since_date(source, base, day, year));
    // Fewer than 100 days since the stored date lead to the gate whatever the team's value is.
    if (n < RECENT_DAYS) return club_policy_gate(source, context, contract);

    const std::int16_t v = TRY(read_i16(source, context.person + 0x260, "C +0x260"));
    double x = 0;
    // Without a first team the threshold is a fixed constant from the game; with one it is the
    // team's word at +0xa8 times a factor, kept in double precision for the comparison below.
    if (const std::optional<std::uint64_t> team0 = TRY(first_team(source, context.club))) {
        const std::int16_t w = TRY(read_i16(source, *team0 + 0xa8, "team0 +0xa8"));
        x = TRY(read_f64(source, global(base, TEAM_VALUE_FACTOR), "K 0x4d8e5b0")) * static_cast<double>(w);
    } else {
        x = TRY(read_f64(source, global(base, NO_TEAM_VALUE), "K 0x4e2b4a8"));
    }
    // This leaves days 100 to 300: the gate is asked when the threshold is strictly above the
    // person's value. At 301 days or more the answer is 0 whatever the two values are.
    if (n < RATING_DAYS && x > static_cast<double>(v)) return club_policy_gate(source, context, contract);
    return 0;
}

Ported<bool> club_rating_vs_requirement(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t contract) {
    using namespace team_contract;
    const std::int32_t e = TRY(rater_estimate(source, context, ESTIMATE_STORED, 0, false, false));
    const std::uint64_t idn = TRY(read_u64(source, context.club + 0x100, "CLUB +0x100"));
    // The stored requirement is used when its date is set and its value is positive. Otherwise the
    // game computes one, which is not reproduced, so the function refuses rather than compare with
    // an unusable number.
    if (TRY(read_u16(source, idn + 0xbe, "IDN +0xbe")) == UNSET_DATE_YEAR &&
        (TRY(read_u16(source, idn + 0xbc, "IDN +0xbc")) & GAME_DAY_MASK) == 1)
        return refuse("0x10e45b0(CLUB, 0) @0x375a024 not ported");
    const auto r = static_cast<std::int32_t>(TRY(read_u32(source, idn + 0xc4, "IDN +0xc4")));
    if (r <= 0) return refuse("0x10e45b0(CLUB, 0) @0x375a024 not ported");

    const std::uint64_t base = context.module_base;
    float k = TRY(read_f32(source, global(base, REQUIREMENT_FACTOR), "K 0x4c03f70"));
    if (const std::optional<std::uint64_t> team0 = TRY(first_team(source, context.club))) {
        const std::uint64_t index =
            TRY(read_i16(source, *team0 + 0xa8, "team0 +0xa8")) >= HIGH_TEAM_VALUE ? 1 : 0;
        // The table value replaces the default factor. A team word of 7999 takes index 0 and 8000
        // takes index 1, four bytes further on.
        k = TRY(read_f32(source, global(base, TEAM_FACTOR_TABLE) + 4 * index, "table 0x5046078"));
    }
    if (TRY(ring_raises_factor(source, contract)))
        k += TRY(read_f32(source, global(base, RING_FACTOR_STEP), "K 0x4c05894"));
    // All three operands are floats, since double precision could turn a close comparison the
    // other way. If r were 100 and k 1.5, an estimate of 150 would give false and 151 true.
    return static_cast<float>(e) > static_cast<float>(r) * k;
}

Ported<std::int32_t> club_policy_gate(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t contract) {
    using namespace team_contract;
    const std::uint64_t base = context.module_base;
    const std::uint8_t depth = context.fifth_argument();
    const std::uint8_t p = TRY(club_policy_byte(source, base, context.club, depth));
    const std::uint64_t person_base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    // The value 1 stands when there is neither a contract nor a present club, so such a person
    // meets the closed and strict policies with a veto.
    std::uint8_t c = 1;
    if (contract == 0) {
        const std::uint64_t present = TRY(read_u64(source, person_base + 0xe8, "person +0xe8"));
        if (present != 0) c = TRY(club_policy_byte(source, base, present, depth));
    } else {
        c = TRY(read_u8(source, contract + 0xc3, "contract +0xc3"));
    }
    // Policy 1 gives 0 in both branches. With a c of 1, policies 2 and 4 veto; with a c of 0,
    // policy 2 vetoes but policy 4 goes on to the nationality rules. A c of 2 or more goes on for
    // all policies but 1.
    if (c < 2 && !(c == 0 && p == POLICY_STRICT)) {
        if (p == POLICY_OPEN) return 0;
        if (p == POLICY_CLOSED || p == POLICY_STRICT) return VETO;
    } else if (p == POLICY_OPEN) {
        return 0;
    }

    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    const std::uint64_t entry = TRY(person_nation_entry(source, base, sub_object, true));
    if (entry == 0) return 0;
    const std::uint64_t club_nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    if (club_nation == 0) return 0;
    const std::uint64_t nationality = TRY(read_u64(source, entry + 0x170, "nationality +0x170"));
    // No veto can follow without a second nationality, or when it is the club's own nation.
    if (nationality == 0 || nationality == club_nation) return 0;

    // The date test is for a person without a handed contract; with one, the nationality
    // comparison below applies regardless of the date.
    if (contract == 0) {
        const std::uint16_t day = TRY(read_u16(source, person_base + 0xfc, "P+0xfc day"));
        const std::uint16_t year = TRY(read_u16(source, person_base + 0xfe, "P+0xfe year"));
        if (TRY(days_since_date(source, base, day, year)) >= RECENT_DAYS) return 0;
    }
    // At a depth of 8 or more the comparison is skipped and the answer is 0, although the policy
    // veto above still applies.
    if (depth < DEEP_EVALUATION) {
        const auto own =
            static_cast<std::int8_t>(TRY(read_u8(source, nationality + 0x1ec, "nationality +0x1ec")));
        const auto club_side =
            static_cast<std::int8_t>(TRY(read_u8(source, club_nation + 0x1ec, "CLUB nation +0x1ec")));
        // Both bytes are signed and a tie goes against the person: 3 against 3 is a veto, 4
        // against 3 is not.
        if (own <= club_side) return VETO;
    }
    return 0;
}

Ported<std::int32_t> team_contract_entry(const reader::MemorySource& source, EvalContext context) {
    // With both arguments 0 the contract checks are skipped, the test against the present club's
    // level runs, and the gate takes its second byte from the present club.
    return club_team_contract(source, context, 0, 0);
}

} // namespace tessary::interest27::native
