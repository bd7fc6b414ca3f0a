/*
 * Works out, from the game's memory, whether a contract lets two guards give a neutral answer or
 * forces them to refuse. Both rest on searches of the contract's ring: plain ones that test an
 * item's bytes, and ones that first put a question to the thread's oracle for each item with s of
 * -2 or more. Those choices are taken in ring order, so the order and number of oracle searches
 * decide which item gets which outcome. A failed read or a refusal leaves through TRY at once,
 * which makes the order of reads part of the result.
 */
#include "interest27/native/contract_ring_hooks.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/club_hooks.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace contract_ring_hooks {

using Item = std::optional<std::uint64_t>;

// The second codes the second-code search accepts.
constexpr std::array<std::uint16_t, 8> SECOND_CODES{2, 18, 39, 42, 60, 238, 239, 240};

// The outcomes of the game's code the oracle chooses between, in this order.
constexpr std::array<std::uint64_t, 2> POINT_OUTCOMES{0, 1};
constexpr std::uint64_t OUTCOME_SKIP = 1;

// The sets of the expiry guard: stage bytes that lead on, kind bytes that end it when the competition has no
// stage object, and kind bytes that end it before the date test.
constexpr std::array<std::uint8_t, 9> STAGES{6, 10, 15, 17, 19, 25, 101, 102, 104};
constexpr std::array<std::uint8_t, 7> KINDS0{6, 10, 15, 17, 19, 25, 31};
constexpr std::array<std::uint8_t, 11> KINDS_OUT{15, 16, 17, 18, 19, 20, 25, 27, 31, 32, 41};

// The day word and the year word two bytes after it. Both are passed through to_build_rva before
// the module base is added, so they must not be used as raw offsets.
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
// The last count of days that still ends the expiry guard: 199 days left end it, 200 lead on.
constexpr std::int32_t LONG_CONTRACT_DAYS = 199;
// Keeps large positive differences within a signed 16-bit value. Negative ones are not capped and
// can wrap: an end date 100 years back gives -36500, whose low 16 bits read as 29036, and that
// passes as a long contract.
constexpr std::int32_t DAYS_CAP = 30000;

constexpr Refusal NO_PLAIN_CONTRACT{"0x3783d60 @0x3783daa: person vt+0x228 / vt+0x3f0 path not ported"};
// Shared by three exits of the expiry guard, so the label alone does not tell which date test was
// met.
constexpr Refusal STAGE_DATES{"0x3783d60 @0x378420d: 0x12a8ef0 not ported"};

constexpr Refusal TYPE_12_41{"0x3758b60 @0x3758ed5 (type 0xc / 0x29 item) not ported"};
constexpr Refusal CODE_675{"0x3758b60 @0x375950c not ported"};
constexpr Refusal TYPE_6{"0x3758b60 @0x3759122 (type 6 item) not ported"};
constexpr Refusal TYPE_10{"0x3758b60 @0x37596b8 (type 0xa item) not ported"};
constexpr Refusal TYPE_24{"0x3758b60 @0x3759a56 (type 0x18 item) not ported"};
constexpr Refusal TYPE_30{"0x3758b60 @0x3759b32 (type 0x1e item) not ported"};
constexpr Refusal TEAM_VALUE{"0x3758b60 @0x3758f27: 0x27b3e60 not ported"};

Ported<std::uint8_t> item_type(const reader::MemorySource& source, std::uint64_t item) {
    return read_u8(source, item + 0x19, "ring item +0x19");
}

// The byte is signed: 0xff is -1 and 0xfe is -2, and the tests on s depend on those negative
// values.
Ported<std::int8_t> item_s(const reader::MemorySource& source, std::uint64_t item) {
    return static_cast<std::int8_t>(TRY(read_u8(source, item + 0x18, "ring item +0x18")));
}

Ported<bool> accepts(const reader::MemorySource& source, std::uint64_t item, RingPredicate predicate) {
    const auto type_is = [&](std::uint8_t wanted) -> Ported<bool> {
        return TRY(item_type(source, item)) == wanted;
    };
    // The type is tested first, so +0x18 is read just for items of the wanted type and a failed
    // read there cannot stop the search on another item.
    const auto type_with_s2 = [&](std::uint8_t wanted) -> Ported<bool> {
        if (!TRY(type_is(wanted))) return false;
        return TRY(item_s(source, item)) >= 2;
    };
    switch (predicate) {
    case RingPredicate::Type6:
        return type_is(6);
    case RingPredicate::Type9:
        return type_is(9);
    case RingPredicate::Type10:
        return type_is(10);
    case RingPredicate::Type24:
        return type_is(24);
    case RingPredicate::Type30:
        return type_is(30);
    case RingPredicate::Type12WithS2:
        return type_with_s2(12);
    case RingPredicate::Type41WithS2:
        return type_with_s2(41);
    case RingPredicate::Code675:
        return TRY(read_u16(source, item + 0x16, "ring item +0x16")) == 675;
    case RingPredicate::SecondCode: {
        const std::uint16_t code = TRY(read_u16(source, item + 0x14, "ring item +0x14"));
        return std::ranges::find(SECOND_CODES, code) != SECOND_CODES.end();
    }
    }
    // Reached when the value is none of the listed enumerators; such a predicate accepts no item.
    return false;
}

// The first two steps every item that reaches the oracle goes through: an s below -2 skips it without a
// point; otherwise the code is read, the point asked, and outcome 1 skips it. The item's s when it goes on.
Ported<std::optional<std::int8_t>> past_the_point(const reader::MemorySource& source, std::uint64_t item) {
    const std::int8_t s = TRY(item_s(source, item));
    // This must come before the oracle is asked, or the skipped item would use up a choice meant
    // for a later one. An s of exactly -2 goes on to the oracle and is turned down by the callers.
    if (s < -2) return std::optional<std::int8_t>{};
    // The code's value is dropped; the read is kept because its failure must still end the search
    // ahead of the oracle's choice.
    TRY_VOID(read_u16(source, item + 0x16, "ring item +0x16"));
    const std::uint64_t outcome = TRY(oracle::oracle_choose(oracle::thread_oracle_state(), POINT_OUTCOMES));
    if (outcome == OUTCOME_SKIP) return std::optional<std::int8_t>{};
    return std::optional<std::int8_t>{s};
}

// The scan that opens the guard: whether an undated item with s above 0 or equal to -1 passes the point.
Ported<bool> scan_finds(const reader::MemorySource& source, std::uint64_t ring) {
    const Item found =
        TRY(walk_undated_ring<std::uint64_t>(source, ring, [&](std::uint64_t item) -> Ported<Item> {
            const std::optional<std::int8_t> s = TRY(past_the_point(source, item));
            if (!s) return Item{};
            const std::uint8_t type = TRY(item_type(source, item));
            // The type is looked at after the oracle has answered, so items of type 8 and 37 use
            // up a choice although they can't be found.
            if (type == 8 || type == 37) return Item{};
            // Of the values that get this far, -2 and 0 are turned down; -1 and anything from 1 up
            // count as found.
            if (*s > 0 || *s == -1) return Item{item};
            return Item{};
        }));
    return found.has_value();
}

Ported<std::uint64_t> contract_ring(const reader::MemorySource& source, std::uint64_t contract) {
    return read_u64(source, contract + 0x30, "K +0x30 ring");
}

// The ring again, and whether it is there with items.
Ported<std::optional<std::uint64_t>> ring_with_items(const reader::MemorySource& source,
                                                     std::uint64_t contract) {
    // The pointer is read from the contract afresh, so callers go on with the ring found now and
    // not with one they read earlier. A null ring and a ring with a zero count both come back as
    // nothing.
    const std::uint64_t ring = TRY(contract_ring(source, contract));
    if (ring == 0) return Item{};
    if (TRY(read_u8(source, ring, "ring count")) == 0) return Item{};
    return Item{ring};
}

Ported<bool> present(const reader::MemorySource& source, std::uint64_t ring, RingPredicate predicate) {
    return TRY(ring_find(source, ring, predicate)).has_value();
}

// The first team (through the club's team vector at +0x18) and its value object +0x98 (0 without a team).
struct FirstTeam {
    Item team;
    std::uint64_t object_98 = 0;
    // A missing pair and a null team pointer count alike as no team.
    bool there() const { return team && *team != 0; }
};

Ported<FirstTeam> first_team(const reader::MemorySource& source, std::uint64_t club, Refusal teams_label,
                             Refusal object_label) {
    FirstTeam first{.team = TRY(read_pair(source, club + 0x18, teams_label))};
    if (first.team) first.object_98 = TRY(read_u64(source, *first.team + 0x98, object_label));
    return first;
}

template <std::size_t N> bool among(const std::array<std::uint8_t, N>& set, std::uint8_t value) {
    return std::ranges::find(set, value) != set.end();
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool is_leap(std::uint16_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The stage object that leads the expiry guard on, or nothing when the competitions end it.
struct Stage {
    std::uint64_t competition = 0;
    std::uint64_t object = 0;
};

// Tries the competition it is given, then the one at x +0x58, or the same one again when that is
// null. A first competition with no stage object and a kind in KINDS0 ends the search before the
// second try. The stage object is returned with the competition it came from, because the caller
// goes on to test that competition's kind.
Ported<std::optional<Stage>> leading_stage(const reader::MemorySource& source, std::uint64_t x,
                                           std::uint64_t comp) {
    const std::uint64_t first = TRY(read_u64(source, comp + 0xb0, "competition +0xb0"));
    if (first != 0 && among(STAGES, TRY(read_u8(source, first + 0x3a6, "+0xb0 +0x3a6"))))
        return std::optional<Stage>{Stage{comp, first}};
    if (first == 0 && among(KINDS0, TRY(read_u8(source, comp + 0xf8, "competition +0xf8"))))
        return std::optional<Stage>{};
    const std::uint64_t y = TRY(read_u64(source, x + 0x58, "C+0x128 +0x58"));
    if (y != 0) comp = y;
    const std::uint64_t second = TRY(read_u64(source, comp + 0xb0, "competition +0xb0"));
    if (second != 0 && among(STAGES, TRY(read_u8(source, second + 0x3a6, "+0xb0 +0x3a6"))))
        return std::optional<Stage>{Stage{comp, second}};
    // Nothing is returned whatever this byte holds; what matters is that a failed read is passed
    // on as a failure.
    if (second == 0) TRY_VOID(read_u8(source, comp + 0xf8, "competition +0xf8"));
    return std::optional<Stage>{};
}

} // namespace contract_ring_hooks
} // namespace

// Asks the oracle nothing, so these searches can be repeated without shifting the choices that
// later oracle searches receive.
Ported<std::optional<std::uint64_t>> ring_find(const reader::MemorySource& source, std::uint64_t ring,
                                               RingPredicate predicate) {
    using contract_ring_hooks::Item;
    return walk_undated_ring<std::uint64_t>(source, ring, [&](std::uint64_t item) -> Ported<Item> {
        if (TRY(contract_ring_hooks::accepts(source, item, predicate))) return Item{item};
        return Item{};
    });
}

Ported<std::optional<std::uint64_t>> ring_find_oracle(const reader::MemorySource& source,
                                                      std::uint64_t ring) {
    using contract_ring_hooks::Item;
    return walk_undated_ring<std::uint64_t>(source, ring, [&](std::uint64_t item) -> Ported<Item> {
        const std::optional<std::int8_t> s = TRY(contract_ring_hooks::past_the_point(source, item));
        if (!s) return Item{};
        const std::uint8_t type = TRY(contract_ring_hooks::item_type(source, item));
        // The oracle has been asked by now, so an item turned down here or by its type has still
        // used a choice. Unlike the scan of the ring guard, this search accepts an s of 0.
        if (*s == -2) return Item{};
        if (type == 19 || type == 20 || type == 8 || type == 37) return Item{};
        return Item{item};
    });
}

Ported<std::int32_t> team0_value(const reader::MemorySource& source, bool present, std::uint64_t team,
                                 Refusal label) {
    if (!present) return 1500;
    return std::int32_t{TRY(read_i16(source, team + 0xa8, label))};
}

// Builds an allowance from how the two clubs' competitions compare, adds it to the current club's
// team value and refuses when the evaluated club's value is below the sum. With a current value of
// 1500 and the starting allowance of 500 the club needs 2000, or 1000 when it is exempt.
Ported<void> team_value_guard(const reader::MemorySource& source, std::uint64_t club, std::uint64_t current) {
    using namespace contract_ring_hooks;
    const FirstTeam t1 = TRY(first_team(source, club, "CLUB teams", "CLUB team0 +0x98"));
    const FirstTeam t2 = TRY(first_team(source, current, "CUR teams", "CUR team0 +0x98"));

    // Stays 0 unless the team's +0x30 is set, even if +0x50 holds a competition; a 0 here leaves
    // the allowance at 500.
    std::uint64_t comp1 = 0;
    if (t1.there() && TRY(read_u64(source, *t1.team + 0x30, "team +0x30")) != 0)
        comp1 = TRY(read_u64(source, *t1.team + 0x50, "team +0x50"));

    // Kept when either side lacks a competition. Otherwise +0x188 decides: with 130 for the
    // current club, 146 or more for the evaluated club gives -500, 131 to 145 gives 0, and 130 or
    // less gives 100 in the same competition and 500 in another.
    std::int32_t adj = 500;
    if (t2.there() && TRY(read_u64(source, *t2.team + 0x30, "team +0x30")) != 0) {
        const std::uint64_t comp2 = TRY(read_u64(source, *t2.team + 0x50, "team +0x50"));
        if (comp1 != 0 && comp2 != 0) {
            const std::int32_t r1 = TRY(read_i16(source, comp1 + 0x188, "CLUB competition +0x188"));
            const std::int32_t r2 = TRY(read_i16(source, comp2 + 0x188, "CUR competition +0x188"));
            if (r2 + 15 < r1)
                adj = -500;
            else if (r1 > r2)
                adj = 0;
            else
                adj = comp1 == comp2 ? 100 : 500;
        }
    }

    // A second adjustment on top of the first: 100 off when the evaluated club's object has the
    // higher +0x188, 300 off when just that club has such an object. A current club with an object
    // facing a club without one changes nothing.
    if (t1.object_98 != 0 && t2.object_98 != 0) {
        const std::int32_t w1 = TRY(read_i16(source, t1.object_98 + 0x188, "CLUB +0x98 +0x188"));
        const std::int32_t w2 = TRY(read_i16(source, t2.object_98 + 0x188, "CUR +0x98 +0x188"));
        if (w1 > w2) adj -= 100;
    } else if (t1.object_98 != 0) {
        adj -= 300;
    }

    const bool exempt = TRY(club_finance_competition(source, club));
    const std::int32_t x1 = TRY(team0_value(source, t1.there(), t1.team.value_or(0), "CLUB team0 +0xa8"));
    const std::int32_t x2 = TRY(team0_value(source, t2.there(), t2.team.value_or(0), "CUR team0 +0xa8"));
    // Exemption takes another 1000 off the limit, and a value equal to the limit passes. The
    // lowest allowance is -1600: -500, less 100, less 1000.
    const std::int32_t limit = (exempt ? adj - 1000 : adj) + x2;
    if (x1 < limit) return refuse(TEAM_VALUE);
    return {};
}

Ported<std::optional<std::uint64_t>> club_competition(const reader::MemorySource& source,
                                                      std::uint64_t club) {
    using contract_ring_hooks::Item;
    const Item team = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!team || *team == 0) return Item{};
    std::uint64_t competition = TRY(read_u64(source, *team + 0x58, "team +0x58"));
    if (competition == 0) competition = TRY(read_u64(source, *team + 0x50, "team +0x50"));
    return Item{competition};
}

// Runs the branches in a fixed order, and the first one that can't be followed gives the refusal,
// so moving a search changes the label reported for a ring that matches several. A ring that is
// null or empty at one of the checks in between ends the guard with 0.
Ported<std::int32_t> contract_ring_guard(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t contract, std::uint64_t current) {
    using namespace contract_ring_hooks;
    const std::uint64_t club = context.club;
    std::uint64_t ring = TRY(contract_ring(source, contract));
    if (ring == 0) return 0;
    if (TRY(read_u8(source, ring, "ring count")) == 0) return 0;
    // The gate for all that follows: the later searches matter just when this oracle scan finds an
    // item.
    if (!TRY(scan_finds(source, ring))) return 0;

    // An item of type 9 does not refuse by itself; the comparison of the teams does. When that
    // passes, the ring is read again from the contract and the remaining branches still apply.
    if (TRY(present(source, ring, RingPredicate::Type9))) {
        TRY_VOID(team_value_guard(source, club, current));
        ring = TRY(contract_ring(source, contract));
        if (ring == 0) return 0;
    }

    if (TRY(read_u8(source, ring, "ring count")) == 0) return 0;
    if (TRY(present(source, ring, RingPredicate::Type12WithS2)) ||
        TRY(present(source, ring, RingPredicate::Type41WithS2)))
        return refuse(TYPE_12_41);

    Item again = TRY(ring_with_items(source, contract));
    if (!again) return 0;
    ring = *again;
    if (TRY(present(source, ring, RingPredicate::Code675))) {
        // Mind the order: c1 belongs to the current club and c2 to the evaluated one, so `mine`
        // below is read through c2.
        const Item c1 = TRY(club_competition(source, current));
        const Item c2 = TRY(club_competition(source, club));
        if (c1 && c2 && *c1 != 0 && *c2 != 0) {
            const std::uint64_t club_nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
            const std::uint64_t current_nation = TRY(read_u64(source, current + 0xd8, "CUR nation"));
            if (club_nation == current_nation) {
                const auto mine =
                    static_cast<std::int8_t>(TRY(read_u8(source, *c2 + 0x1aa, "CLUB competition +0x1aa")));
                const auto theirs =
                    static_cast<std::int8_t>(TRY(read_u8(source, *c1 + 0x1aa, "CUR competition +0x1aa")));
                // Refuses when both clubs share a nation and the evaluated club's signed byte is
                // equal or higher. For example 3 against 3 refuses, while 0xff, read as -1,
                // against 3 goes on to the next branch.
                if (mine >= theirs) return refuse(CODE_675);
            }
        }
    }

    if (TRY(present(source, ring, RingPredicate::Type6))) return refuse(TYPE_6);
    if (TRY(read_u8(source, ring, "ring count")) == 0) return 0;
    if (TRY(present(source, ring, RingPredicate::Type10))) return refuse(TYPE_10);

    again = TRY(ring_with_items(source, contract));
    if (!again) return 0;
    if (TRY(present(source, *again, RingPredicate::Type24))) return refuse(TYPE_24);

    again = TRY(ring_with_items(source, contract));
    if (!again) return 0;
    if (TRY(present(source, *again, RingPredicate::Type30))) return refuse(TYPE_30);
    return 0;
}

// Days count from 0, so day 31 gives day 0 of the same year. Day 10 of 2023 gives 10 + 334 = day
// 344 of 2022, and day 10 of 2021 gives day 345 of 2020, because the year stepped back into is a
// leap year.
GameDate date_31_days_before(std::uint16_t day, std::uint16_t year) {
    const auto d = static_cast<std::uint16_t>(day & GAME_DAY_MASK);
    if (d >= 31) return GameDate{static_cast<std::uint16_t>(d - 31), year};
    const auto before = static_cast<std::uint16_t>(year - 1);
    return GameDate{static_cast<std::uint16_t>(d + 334 + (contract_ring_hooks::is_leap(before) ? 1 : 0)),
                    before};
}

// A chain of conditions in which the first that fails ends the guard with nothing. A refusal comes
// from a contract that is null or not plain, from the stage's dates, or from a call made on the
// way; no path returns a number.
Ported<std::optional<std::int32_t>> contract_expiry_guard(const reader::MemorySource& source,
                                                          const EvalContext& context) {
    using namespace contract_ring_hooks;
    using None = std::optional<std::int32_t>;
    const std::uint64_t base = context.module_base;
    const std::uint64_t c = context.person;
    const std::uint64_t p = TRY(virtual_base(source, c, 8, 8, "person vbtable"));
    std::uint64_t contract = TRY(read_u64(source, p + 0x88, "P +0x88 (K)"));
    if (contract == 0 || TRY(contract_vt88(source, base, contract)) != 0) return refuse(NO_PLAIN_CONTRACT);

    const std::uint64_t team = TRY(read_u64(source, contract + 0x18, "K +0x18 team"));
    if (team == 0) return None{};
    const std::uint8_t b = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    if (club == 0 || b != 0) return None{};

    // The contract is read and its kind tested a second time, but here a null or other kind ends
    // the guard quietly, where the first test refuses.
    contract = TRY(read_u64(source, p + 0x88, "P +0x88 (K)"));
    if (contract == 0) return None{};
    if (TRY(contract_vt88(source, base, contract)) != 0) return None{};
    if (TRY(contract_c3(source, base, contract)) != 1) return None{};

    const GameDate end = TRY(contract_end_date(source, base, contract));
    if ((end.day & GAME_DAY_MASK) == 2 && end.year == UNSET_DATE_YEAR) return None{};

    // Day 1 of the unset year marks a contract without a stored date, which skips the count of
    // days left. It is a different mark from the day 2 tested just above, which ends the guard.
    const std::uint16_t stored_year = TRY(read_u16(source, contract + 0x4a, "K +0x4a"));
    const bool undated = stored_year == UNSET_DATE_YEAR &&
                         (TRY(read_u16(source, contract + 0x48, "K +0x48")) & GAME_DAY_MASK) == 1;
    if (!undated) {
        const GameDate again = TRY(contract_end_date(source, base, contract));
        const GameDate today = TRY(read_game_date(source, base + to_build_rva(TODAY_DAY_RVA)));
        // Years count as 365 days and leap days are ignored. From day 350 of one year to day 180
        // of the next it is -170 + 365 = 195, which is within 199 and ends the guard.
        const std::int32_t diff =
            (std::int32_t{again.day & GAME_DAY_MASK} - std::int32_t{today.day & GAME_DAY_MASK}) +
            365 * (std::int32_t{again.year} - std::int32_t{today.year});
        // The capped difference is taken as the game keeps it: its low 16 bits, signed.
        const auto d =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(std::min(diff, DAYS_CAP) & 0xffff));
        if (d <= LONG_CONTRACT_DAYS) return None{};
    }

    const std::optional<std::uint64_t> first = TRY(read_pair(source, club + 0x18, "club teams"));
    const bool managed = first && *first != 0 && TRY(team_manager(source, base, *first)) != 0;
    // The contract is asked just when the club's first team is missing or has no manager; a set
    // low bit then ends the guard.
    if (!managed && (TRY(contract_57(source, base, contract)) & 1) != 0) return None{};

    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "K +0x30 ring"));
    if (ring != 0 && TRY(read_u8(source, ring, "ring count")) != 0) {
        // The oracle search runs first and on its own decides whether the second is needed. The
        // two are independent: the item with an accepted second code that keeps the guard going
        // need not be the one the oracle let through.
        if (TRY(ring_find_oracle(source, ring)) && !TRY(ring_find(source, ring, RingPredicate::SecondCode)))
            return None{};
    }

    if (TRY(person_list_guard(source, base, c, 0x2a0, 0x15fe840, "C vt+0x2a0"))) return None{};
    if (TRY(person_list_guard(source, base, c, 0x2b8, 0x15fe7d0, "C vt+0x2b8"))) return None{};

    const std::uint64_t x = TRY(read_u64(source, c + 0x128, "C +0x128"));
    if (x == 0) return None{};
    if (TRY(read_u64(source, x + 0x30, "C+0x128 +0x30")) == 0) return None{};
    const std::uint64_t comp = TRY(read_u64(source, x + 0x50, "C+0x128 +0x50"));
    if (comp == 0) return None{};

    const std::optional<Stage> stage = TRY(leading_stage(source, x, comp));
    if (!stage) return None{};
    // Tests the kind of the competition that supplied the stage, which may be the one from x
    // +0x58. The values overlap with STAGES, but that set is compared with the stage object's own
    // byte +0x3a6.
    if (among(KINDS_OUT, TRY(read_u8(source, stage->competition + 0xf8, "competition +0xf8")))) return None{};

    const GameDate today = TRY(read_game_date(source, base + to_build_rva(TODAY_DAY_RVA)));
    if (TRY(stage_dates_before(source, stage->object, today.day, today.year, 0))) return refuse(STAGE_DATES);

    const std::optional<std::uint32_t> walked = TRY(object_children_walk(source, stage->object));
    // Without a date from the walk, day 1 of the unset year stands in. It is moved back 31 days
    // like a real date and so lands in the year before the unset one.
    const GameDate stage_date =
        walked ? GameDate{game_date_day(*walked), game_date_year(*walked)} : GameDate{1, UNSET_DATE_YEAR};
    const GameDate limit = date_31_days_before(stage_date.day, stage_date.year);

    const std::uint16_t xy = TRY(read_u16(source, x + 0xba, "X +0xba"));
    const auto xd = static_cast<std::uint16_t>(TRY(read_u16(source, x + 0xb8, "X +0xb8")) & GAME_DAY_MASK);
    const std::uint16_t ty = TRY(read_u16(source, base + to_build_rva(TODAY_YEAR_RVA), "G 0x57ca3ba"));
    // Read on demand, so that a year which already ends the guard does so before the day word is
    // touched.
    const auto today_day = [&]() -> Ported<std::uint16_t> {
        return static_cast<std::uint16_t>(
            TRY(read_u16(source, base + to_build_rva(TODAY_DAY_RVA), "G 0x57ca3b8")) & GAME_DAY_MASK);
    };
    std::uint16_t td = 0;
    // Day 1 of the unset year at x +0xb8 means there is no starting date to wait for; otherwise
    // the guard ends while today is before that date.
    if (xy == UNSET_DATE_YEAR && xd == 1) {
        td = TRY(today_day());
    } else {
        if (ty < xy) return None{};
        td = TRY(today_day());
        if (ty == xy && td < xd) return None{};
    }

    if (ty < limit.year) return None{};
    if (ty > limit.year) return refuse(STAGE_DATES);
    // Within the limit's year the limit day itself still ends the guard. A stage date on day 100
    // gives limit day 69: today at 69 returns nothing, at 70 it refuses.
    if (td <= limit.day) return None{};
    return refuse(STAGE_DATES);
}

} // namespace tessary::interest27::native
