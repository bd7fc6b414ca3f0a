/*
 * Adds to a running value a term that weighs a club's level against what its rater estimates a
 * person to be worth, reading both from the game's memory. manager_level_path drives it: it
 * settles the finance flag, builds the level, adjusts it for the competition, works out the
 * estimate, lets multiplier scale the level, then subtracts the estimate and scales the
 * difference. PathState carries the first team, the competition and the estimate into multiplier,
 * so it has to be filled before that call. A failed read or an unsupported case travels up through
 * TRY as a Refusal instead of yielding a number.
 */
#include "interest27/native/manager_level.hpp"

#include <algorithm>
#include <bit>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace manager_level {

// The comparison with this is strict, so −99999 itself is still evaluated while −100000 is handed
// back unchanged.
constexpr std::int32_t FIRST_PASSED = -99'999;
constexpr std::int32_t VETERAN_PENALTY = 50'000;
constexpr std::uint8_t VETERAN_AGE = 30;
constexpr std::int16_t VETERAN_VALUE = 6250;
constexpr std::uint8_t LEVEL_KIND = 9;
constexpr std::int32_t LEVEL_FLOOR = 8500;
constexpr std::uint8_t CHECK_KIND = 7;
constexpr std::int32_t HIGH_ESTIMATE = 30'000;
constexpr std::int32_t FLAGGED_CAP = 37'000;
constexpr std::int32_t PLAIN_CAP = 38'000;
constexpr std::uint8_t YOUNG_AGE = 23;
constexpr std::int16_t YOUNG_RECORD_LIMIT = 11;
constexpr std::int32_t YOUNG_VALUE_LIMIT = 7'500'000;
constexpr std::int32_t MULTIPLIER_DAYS = 499;
constexpr std::uint32_t NATION_133 = 133;
constexpr std::int32_t MANAGER_DAYS = 60;
constexpr std::int32_t LONG_DAYS = 99;
constexpr std::int32_t WEAKER_DAYS = 50;
constexpr std::int32_t SHORT_DAYS = 29;
// These turn the finished difference into points: 15 per unit only for a difference of zero or
// more with at least 60000 at the person's +0x248, otherwise 4.
constexpr std::int32_t HIGH_SCALE_VALUE = 60'000;
constexpr std::int32_t HIGH_SCALE = 15;
constexpr std::int32_t LOW_SCALE = 4;
constexpr std::uint16_t SMALL_DIVISOR_BELOW = 50;
constexpr std::uint32_t SMALL_DIVISOR = 10;
constexpr std::uint32_t LARGE_DIVISOR = 25;
constexpr std::uint8_t UNDER_AGE = 22;
constexpr std::int16_t UNDER_AGE_VALUE = 5250;
constexpr std::int32_t UNDER_AGE_CAP = 20'000;
constexpr std::uint8_t C150_THRESHOLD = 15;

constexpr std::uint32_t COMPETITION_11 = 11;
constexpr std::uint32_t COMPETITION_16 = 16;
constexpr std::uint32_t COMPETITION_130931 = 130'931;
constexpr std::uint32_t COMPETITION_40 = 40;
constexpr std::uint32_t COMPETITION_129985 = 129'985;
constexpr std::uint32_t COMPETITION_2000129935 = 2'000'129'935;

// A manager address equal to this is treated as no manager, since taking the offset off would
// leave a null complete object.
constexpr std::uint64_t COMPLETE_OBJECT_OFFSET = 0x440;
constexpr std::uint64_t MANAGER_SLOT = 0x6a0;
constexpr std::uint64_t MANAGER_TARGET = 0xf706b0;
constexpr std::uint64_t C150_SLOT = 0x348;
constexpr std::uint64_t C150_TARGET = 0x1669020;

// Like the constants below, these are addresses in the reference build and must pass through
// to_build_rva before the module base is added.
constexpr std::uint64_t G_ENTRY_MODE = 0x581c353;
constexpr std::uint64_t G_DATE_MODE = 0x581c351;

// Each name repeats its address, and the number is read from the game module at run time, so the
// size of a scale cannot be seen here. Some serve several cells of the multiplier table, so
// changing one address shifts more than one case.
constexpr std::uint64_t K_4C03F70 = 0x4c03f70;
constexpr std::uint64_t K_4E90824 = 0x4e90824;
constexpr std::uint64_t K_4D8E5D8 = 0x4d8e5d8;
constexpr std::uint64_t K_4C02C40 = 0x4c02c40;
constexpr std::uint64_t K_4C058B4 = 0x4c058b4;
constexpr std::uint64_t K_4D905E4 = 0x4d905e4;
constexpr std::uint64_t K_4D90608 = 0x4d90608;
constexpr std::uint64_t K_4C435B8 = 0x4c435b8;
constexpr std::uint64_t K_4D903E4 = 0x4d903e4;
constexpr std::uint64_t K_4C435BC = 0x4c435bc;

// value × Kt(rva), in single precision, converted saturating.
Ported<std::int32_t> scaled_by(const reader::MemorySource& source, std::uint64_t module_base,
                               std::int32_t value, std::uint64_t rva) {
    return single_scaled(value, TRY(read_k_tthr(source, module_base, rva)));
}

// Memory is read unsigned and the bits are then taken as signed, so a byte 0xff becomes −1 and
// fails a test for more than zero.
Ported<std::int8_t> signed_u8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}
Ported<std::int16_t> signed_u16(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int16_t>(TRY(read_u16(source, address, label)));
}
Ported<std::int32_t> signed_u32(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int32_t>(TRY(read_u32(source, address, label)));
}

// What the path knows of the game routine 0xec1620: the flag, or the refusal to report where the flag
// is needed.
struct FinanceFlag {
    bool flag = false;
    std::optional<Refusal> deferred;
};

// Settles the answer in two stages, first from the caller's pair and then from the club's
// first-team manager, and does not refuse outright. A failure is kept in `deferred` because
// manager_level_path needs the answer only for a person without the c150 flag; returning it at
// once would refuse persons for whom it makes no difference.
FinanceFlag finance_flag(const reader::MemorySource& source, const EvalContext& context,
                         ManagerFlagPair& flags) {
    if (flags.validity == 1 && flags.value == 0) {
        const Ported<std::uint8_t> answer = club_nation_finance(source, context);
        if (answer) {
            flags = ManagerFlagPair{.validity = 1, .value = *answer};
        } else {
            flags.validity = 0;
        }
    }
    if (flags.validity == 1 && flags.value == 1) return FinanceFlag{.flag = true};
    const Ported<std::optional<std::uint64_t>> team0 = club_first_team(source, context.club);
    if (!team0) return FinanceFlag{.deferred = team0.error()};
    if (team0->has_value()) {
        const Ported<std::optional<std::uint64_t>> manager =
            first_team_manager(source, context.module_base, **team0);
        if (!manager) return FinanceFlag{.deferred = manager.error()};
        if (manager->has_value() && **manager != COMPLETE_OBJECT_OFFSET) return FinanceFlag{.flag = true};
    }
    if (flags.validity == 1 && flags.value != 0) return FinanceFlag{.flag = false};
    return FinanceFlag{.deferred = Refusal("0xec1620 result unknown")};
}

// The competition of a first team: +0x58, else +0x50.
Ported<std::uint64_t> team0_competition_of(const reader::MemorySource& source, std::uint64_t team0) {
    const std::uint64_t competition = TRY(read_u64(source, team0 + 0x58, "team0 +0x58"));
    if (competition != 0) return competition;
    return read_u64(source, team0 + 0x50, "team0 +0x50");
}

Ported<bool> has_id(const reader::MemorySource& source, std::uint64_t competition, std::uint32_t id) {
    return TRY(read_u32(source, competition + 0xc, "comp id")) == id;
}

// The first team's competition of id `id` once the league L (+0x50) and the team's +0x30 are read: the
// league when both are present and it has the id, else the competition at +0x58 or the league; 0 when
// the one chosen is absent or has another id.
Ported<std::uint64_t> select_competition(const reader::MemorySource& source, std::uint64_t team0,
                                         std::uint64_t league, std::uint64_t c30, std::uint32_t id) {
    // With a league of id 40 and a non-zero +0x30, asking for 40 returns the league without
    // reading +0x58. With +0x30 zero the league can still win, but only when +0x58 is zero too,
    // because +0x58 takes precedence from here on.
    if (league != 0 && c30 != 0 && TRY(has_id(source, league, id))) return league;
    const std::uint64_t second = TRY(read_u64(source, team0 + 0x58, "team0 +0x58"));
    const std::uint64_t chosen = second != 0 ? second : league;
    if (chosen == 0 || !TRY(has_id(source, chosen, id))) return std::uint64_t{0};
    return chosen;
}

// The fallback's reading order: +0x30 first, then the league, read again when +0x30 is present.
Ported<std::uint64_t> fallback_competition(const reader::MemorySource& source, std::uint64_t team0,
                                           std::uint32_t id) {
    const std::uint64_t c30 = TRY(read_u64(source, team0 + 0x30, "team0 +0x30"));
    std::uint64_t league = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
    if (c30 != 0) league = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
    return select_competition(source, team0, league, c30, id);
}

// The game's date-mode bytes shared by the competition tests: the entry test runs only with G 0x581c353
// equal to 1 and G 0x581c351 neither 1 nor 2.
Ported<bool> entry_test_enabled(const reader::MemorySource& source, std::uint64_t module_base) {
    if (TRY(read_u8(source, module_base + to_build_rva(G_ENTRY_MODE), "G 0x581c353")) != 1) return false;
    const std::uint8_t date_mode =
        TRY(read_u8(source, module_base + to_build_rva(G_DATE_MODE), "G 0x581c351"));
    return date_mode != 1 && date_mode != 2;
}

// The constant of the multiplier table: `manager_row` for the first-team manager's row, else the row of
// the days since the last move.
std::uint64_t multiplier_constant(bool manager_row, std::int32_t days, bool weaker, bool c, bool high) {
    // Days pick the row and `top` the column. At 60 days a weaker person shares the row of those
    // past 99 days, while one who is not weaker takes the last row, which covers 30 to 99 days for
    // him and 30 to 49 for the weaker. Counts of 29 or fewer, negative ones included, use the same
    // constants as the manager row.
    const bool top = c && high;
    if (manager_row) return top ? K_4C02C40 : K_4C03F70;
    if (days > LONG_DAYS || (weaker && days >= WEAKER_DAYS)) return top ? K_4C435B8 : K_4C02C40;
    if (days <= SHORT_DAYS) return top ? K_4C02C40 : K_4C03F70;
    return top ? K_4D903E4 : K_4C435BC;
}

// Steps of the multiplier that end it: the value unscaled, scaled, or the rater's share already taken
// off (the scaling then follows directly).
struct Multiplied {
    std::int32_t value = 0;
    // Tells manager_level_path not to subtract the estimate a second time.
    bool estimate_taken = false;
};

struct PathState {
    std::uint64_t person_base = 0;
    std::uint64_t team0 = 0;       // the first team of the manager part, 0 for none
    std::uint64_t competition = 0; // COMP, 0 for none
    // The estimate after scaling and capping; −1 makes multiplier ask the rater again.
    std::int32_t est = 0;
};

// Scales the level by how recent the last move is and by how the previous club compares with this
// one. The tests run in a fixed order and the first that applies returns, so moving one changes
// which rule wins when several hold. Only a call that passes them all reaches the constant table.
Ported<Multiplied> multiplier(const reader::MemorySource& source, const EvalContext& context,
                              const PathState& state, std::int32_t value) {
    const std::uint64_t module_base = context.module_base;
    const std::uint64_t club = context.club;
    const std::uint64_t comp = state.competition;
    const std::int32_t est = state.est;
    const std::uint64_t prev = TRY(read_u64(source, state.person_base + 0xe8, "P +0xe8"));
    if (prev == club && TRY(club_comp_flag(source, module_base, club))) {
        return Multiplied{.value = TRY(scaled_by(source, module_base, value, K_4C02C40))};
    }
    // Holds the shared nation's id only when both clubs have the same nation. Being 64 bits wide,
    // it keeps −1 apart from any 32-bit id, so −1 reliably means no shared nation.
    std::int64_t nation_id = -1;
    if (prev != 0) {
        const std::uint64_t prev_nation = TRY(read_u64(source, prev + 0xd8, "PREV nation"));
        if (prev_nation != 0 && prev_nation == TRY(read_u64(source, club + 0xd8, "CLUB nation"))) {
            nation_id = TRY(read_u32(source, prev_nation + 0xc, "nation id"));
        }
    }
    // The estimate from the path is reused unless it is −1. A newly asked one serves only the
    // comparison with the level and does not replace `est` in the later steps.
    const std::int32_t est2 =
        est != -1 ? est : TRY(rater_estimate(source, context, ESTIMATE_CURRENT, 0, false, false));
    const std::int32_t level = TRY(club_level_check(source, module_base, prev, context.person, CHECK_KIND));
    const bool weaker = est2 < level;

    const GameDate today = TRY(read_today(source, module_base));
    if (is_unset_date(today.day, today.year)) return refuse("null today (G 0x57e4130 branch)");
    const GameDate since = TRY(read_game_date(source, state.person_base + 0xfc));
    // A year counts as 365 days and leap days are ignored: from day 200 of one year to day 10 of
    // the next is 365 + 10 − 200 = 175. A date later than today gives a negative count.
    const std::int32_t days = (static_cast<std::int32_t>(today.year) - since.year) * 365 +
                              (today.day & GAME_DAY_MASK) - (since.day & GAME_DAY_MASK);
    if (days > MULTIPLIER_DAYS) return Multiplied{.value = value};

    const std::uint64_t team = TRY(person_team_or_job(source, module_base, context.person));
    // Zero at +0x2f with something at +0x30 is the same pair of conditions that find_person_record
    // sets for a team; here it leaves the level unscaled.
    if (team != 0 && TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0 &&
        TRY(read_u64(source, team + 0x30, "team +0x30")) != 0) {
        return Multiplied{.value = value};
    }
    if (prev != 0) {
        const std::uint64_t prev_nation = TRY(read_u64(source, prev + 0xd8, "PREV nation"));
        if (prev_nation != 0 && TRY(read_u32(source, prev_nation + 0xc, "PREV nation id")) == NATION_133) {
            const std::uint64_t prev_finance = TRY(read_u64(source, prev + 0x150, "PREV +0x150"));
            if (comp != 0 && prev_finance != 0 &&
                TRY(read_u8(source, prev_finance + 0x34, "PREV FIN +0x34")) == 1 &&
                TRY(signed_u8(source, comp + 0x1aa, "comp +0x1aa")) > 0) {
                return Multiplied{.value = value};
            }
        }
    }
    const std::optional<std::int16_t> team_value = TRY(club_team_value_raw(source, club));
    const float limit =
        team_value ? static_cast<float>(*team_value) * TRY(read_k_tthr(source, module_base, K_4C058B4))
                   : TRY(read_k_tthr(source, module_base, K_4D905E4));
    if (comp != 0) {
        if (static_cast<float>(TRY(signed_u16(source, context.person + 0x262, "C +0x262"))) > limit &&
            TRY(signed_u8(source, comp + 0x1aa, "comp +0x1aa")) > 0) {
            return Multiplied{.value = value};
        }
        // −1 also covers a club without a nation, not only two different nations.
        if (prev != 0 && nation_id == -1) {
            const std::optional<std::uint64_t> prev_team0 = TRY(club_first_team(source, prev));
            if (prev_team0 && TRY(read_u64(source, *prev_team0 + 0x30, "PREV team0 +0x30")) != 0) {
                const std::uint64_t prev_comp = TRY(read_u64(source, *prev_team0 + 0x50, "PREV team0 +0x50"));
                if (prev_comp != 0 && TRY(signed_u8(source, comp + 0x1aa, "comp +0x1aa")) == 0) {
                    const std::int16_t r1 = TRY(signed_u16(source, prev_comp + 0x188, "PREV comp +0x188"));
                    const std::int16_t r2 = TRY(signed_u16(source, comp + 0x188, "comp +0x188"));
                    const Ported<double> k = read_k_dbl(source, module_base, K_4D90608);
                    if (!k) return refuse("K 0x4d90608");
                    // This exit takes the estimate off itself and applies no scale: a level of
                    // 12000 and an estimate of 9000 leave 3000, and the flag stops the caller from
                    // subtracting again.
                    if (static_cast<double>(r1) > static_cast<double>(r2) * *k) {
                        return Multiplied{.value = wrapping_sub(value, est), .estimate_taken = true};
                    }
                }
            }
        }
    }
    bool manager_row = false;
    if (state.team0 != 0) {
        const std::optional<std::uint64_t> manager =
            TRY(first_team_manager(source, module_base, state.team0));
        if (manager && *manager != COMPLETE_OBJECT_OFFSET) {
            // With a first-team manager any count below 60 ends unscaled, so the manager row
            // covers 60 to 499 days only.
            if (days < MANAGER_DAYS) return Multiplied{.value = value};
            manager_row = true;
        }
    }
    const bool c = TRY(person_c150_flag(source, context.person, module_base));
    const std::uint64_t constant = multiplier_constant(manager_row, days, weaker, c, est >= HIGH_ESTIMATE);
    return Multiplied{.value = TRY(scaled_by(source, module_base, value, constant))};
}

} // namespace manager_level
} // namespace

// Follows team0 +0x80 to the manager, moves to his virtual base and undoes the vtordisp
// adjustment. The slot is checked first, so that the adjustment is made only for the expected
// class. The result may equal 0x440, which callers have to test for.
Ported<std::optional<std::uint64_t>> first_team_manager(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint64_t team0) {
    if (TRY(read_u8(source, team0 + 0x28, "team0 +0x28")) != 0) return refuse("0x120c4d0 not ported");
    const std::uint64_t manager = TRY(read_u64(source, team0 + 0x80, "team0 +0x80"));
    if (manager == 0) return std::nullopt;
    const std::uint64_t base = TRY(virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    TRY_VOID(expect_virtual_target(source, base, manager_level::MANAGER_SLOT, module_base,
                                   manager_level::MANAGER_TARGET, "manager vt+0x6a0"));
    return TRY(vtordisp_back(source, base));
}

Ported<float> read_k_tthr(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva) {
    return read_f32(source, module_base + to_build_rva(rva), "K tthr");
}

Ported<double> read_k_dbl(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva) {
    return std::bit_cast<double>(TRY(read_u64(source, module_base + to_build_rva(rva), "K dbl")));
}

Ported<bool> person_c150_flag(const reader::MemorySource& source, std::uint64_t candidate,
                              std::uint64_t module_base) {
    using namespace manager_level;
    TRY_VOID(expect_virtual_target(source, candidate, C150_SLOT, module_base, C150_TARGET, "C vt+0x348"));
    // The byte is compared as signed, so 200 reads as −56 and fails, while 15 passes.
    return TRY(signed_u8(source, candidate + 0x150, "C +0x150")) >= static_cast<std::int8_t>(C150_THRESHOLD);
}

Ported<bool> comp_entry_negative(const reader::MemorySource& source, std::uint64_t competition) {
    // The byte at +0xf9 indexes an array of 8-byte pointers that starts at table +0x108; index 3
    // reads the pointer at +0x120.
    const std::uint64_t table = TRY(read_u64(source, competition + 0x60, "comp +0x60"));
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "comp +0xf9"));
    const std::uint64_t entry = TRY(read_u64(source, table + 0x108 + 8 * std::uint64_t{index}, "comp entry"));
    return (TRY(read_u8(source, entry + 0x566, "entry +0x566")) & 0x80) != 0;
}

Ported<bool> club_comp_flag_fallback(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t club) {
    using namespace manager_level;
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (!team0 || !TRY(entry_test_enabled(source, module_base))) return false;
    const std::uint64_t first = TRY(fallback_competition(source, *team0, COMPETITION_129985));
    // A negative entry in the first competition is not a final no: the second competition is still
    // tried.
    if (first != 0 && !TRY(comp_entry_negative(source, first))) return true;
    const std::uint64_t second = TRY(fallback_competition(source, *team0, COMPETITION_2000129935));
    if (second == 0) return false;
    return !TRY(comp_entry_negative(source, second));
}

Ported<bool> club_comp_flag(const reader::MemorySource& source, std::uint64_t module_base,
                            std::uint64_t club) {
    using namespace manager_level;
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (!team0 || !TRY(entry_test_enabled(source, module_base))) {
        return club_comp_flag_fallback(source, module_base, club);
    }
    const std::uint64_t league = TRY(read_u64(source, *team0 + 0x50, "team0 +0x50"));
    const std::uint64_t c30 = TRY(read_u64(source, *team0 + 0x30, "team0 +0x30"));
    const std::uint64_t competition = TRY(select_competition(source, *team0, league, c30, COMPETITION_40));
    if (competition == 0) return club_comp_flag_fallback(source, module_base, club);
    const std::uint64_t table = TRY(read_u64(source, competition + 0x60, "comp +0x60"));
    // A missing table or a negative entry only means not passing through competition 40, and
    // leaves the other two ids to decide.
    if (table == 0) return club_comp_flag_fallback(source, module_base, club);
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "comp +0xf9"));
    const std::uint64_t entry = TRY(read_u64(source, table + 0x108 + 8 * std::uint64_t{index}, "comp entry"));
    if (TRY(signed_u8(source, entry + 0x566, "entry +0x566")) >= 0) return true;
    return club_comp_flag_fallback(source, module_base, club);
}

Ported<std::int32_t> manager_level_path(const reader::MemorySource& source, const EvalContext& context,
                                        ManagerFlagPair& flags, std::int32_t u) {
    using namespace manager_level;
    if (u < FIRST_PASSED) return u;
    // Runs before the steps that can refuse, so the caller's pair is refreshed even when a later
    // one gives up.
    const FinanceFlag finance = finance_flag(source, context, flags);
    const std::uint64_t module_base = context.module_base;
    const std::uint64_t candidate = context.person;
    const std::uint64_t club = context.club;

    PathState state;
    state.person_base = TRY(virtual_base(source, candidate, 8, 8, "person vbtable"));
    if (TRY(read_u64(source, state.person_base + 0x88, "P +0x88 contract")) != 0) {
        return refuse("person contract: vt+0x88 and the contract branches not ported");
    }
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (team0) state.competition = TRY(team0_competition_of(source, *team0));
    state.team0 = TRY(club_first_team(source, club)).value_or(0);
    const std::uint64_t comp = state.competition;

    const auto age =
        static_cast<std::int8_t>(TRY(person_age(source, candidate, module_base, context.day, context.year)));
    // This exit comes before a level or an estimate is worked out: a person who meets all four
    // conditions loses a flat 50000, so u = 1200 gives −48800.
    if (age >= static_cast<std::int8_t>(VETERAN_AGE) && comp != 0 &&
        TRY(signed_u16(source, candidate + 0x262, "C +0x262")) >= VETERAN_VALUE &&
        TRY(signed_u8(source, comp + 0x1aa, "comp +0x1aa")) > 0) {
        return wrapping_sub(u, VETERAN_PENALTY);
    }

    // The level from club_idn_level is the input of club_level_case. The floor is applied before
    // the nation and competition steps, so those work on at least 8500 and nothing raises their
    // result to the floor again.
    const std::int32_t level = TRY(club_level_case(source, module_base, club, LEVEL_KIND,
                                                   TRY(club_idn_level(source, module_base, club))));
    std::int32_t value = std::max(level, LEVEL_FLOOR);
    // Only a byte of exactly zero asks for the nation entry; a negative one, like a positive one,
    // leaves the level alone.
    if (comp != 0 && TRY(signed_u8(source, comp + 0x1aa, "comp +0x1aa")) == 0) {
        value = TRY(club_nation_entry(source, context, club, value));
    }

    const std::uint64_t finance_record = TRY(read_u64(source, club + 0x150, "CLUB +0x150"));
    const std::uint8_t finance_byte =
        finance_record != 0 ? TRY(read_u8(source, finance_record + 0x34, "FIN +0x34")) : std::uint8_t{0};
    if (finance_record != 0 && comp != 0) {
        const std::uint32_t id = TRY(read_u32(source, comp + 0xc, "comp id"));
        // Competition 11 needs a finance record but not its byte; 16 and 130931 need the byte to
        // be 1, and otherwise leave the level unchanged.
        if (id == COMPETITION_11) {
            if (TRY(person_competition_team(source, context, 0))) {
                value = TRY(scaled_by(source, module_base, value, K_4C03F70));
            }
        } else if (finance_byte == 1 && id == COMPETITION_16) {
            value = TRY(scaled_by(source, module_base, value, K_4C03F70));
        } else if (finance_byte == 1 && id == COMPETITION_130931) {
            return refuse("0xf9ff50 not ported");
        }
    }

    if (context.rater == 0) return refuse("0x10e5b10 fallback rater not ported");
    std::int32_t est = TRY(rater_estimate(source, context, ESTIMATE_CURRENT, context.rater, false, true));

    if (TRY(person_c150_flag(source, candidate, module_base))) {
        if (est >= HIGH_ESTIMATE) est = TRY(scaled_by(source, module_base, est, K_4E90824));
        est = std::min(est, FLAGGED_CAP);
    } else {
        // The postponed refusal is reported here, at the one point where the flag can change the
        // estimate.
        if (finance.deferred) return refuse(*finance.deferred);
        if (finance.flag) {
            const std::uint64_t record = TRY(read_u64(source, candidate + 0x110, "C +0x110"));
            bool young = age <= static_cast<std::int8_t>(YOUNG_AGE);
            // Without a record age and value decide alone; with one, its +0xa must also be 10 or
            // less.
            if (record != 0) {
                young = young && TRY(signed_u16(source, record + 0xa, "C+0x110 +0xa")) < YOUNG_RECORD_LIMIT;
            }
            if (young && TRY(signed_u32(source, candidate + 0x244, "C +0x244")) <= YOUNG_VALUE_LIMIT) {
                est = TRY(scaled_by(source, module_base, est, K_4D8E5D8));
            }
        }
        est = std::min(est, PLAIN_CAP);
    }
    // Has to precede the call of multiplier, which reads the estimate for its comparison, its
    // column and its own subtraction.
    state.est = est;

    bool estimate_taken = false;
    if (TRY(read_u64(source, club + 0x108, "CLUB +0x108")) != 0) {
        const Multiplied multiplied = TRY(multiplier(source, context, state, value));
        value = multiplied.value;
        estimate_taken = multiplied.estimate_taken;
    }
    if (!estimate_taken) value = wrapping_sub(value, est);

    std::int32_t ai = 0;
    // A level of 12000 less an estimate of 9000 leaves 3000, worth 45000 at 15 per unit or 12000
    // at 4. A difference of −2000 gives −8000, and +0x248 is not read for it.
    if (value >= 0) {
        const bool high = TRY(signed_u32(source, candidate + 0x248, "C +0x248")) >= HIGH_SCALE_VALUE;
        ai = wrapping_mul(value, high ? HIGH_SCALE : LOW_SCALE);
    } else {
        ai = wrapping_mul(value, LOW_SCALE);
    }
    // Only a gain is divided: with the bit set, 45000 becomes 4500 or 1800. Testing for more than
    // zero also makes the unsigned division agree with a signed one.
    if (ai > 0) {
        const std::uint64_t table = TRY(read_u64(source, candidate + 8, "C vbtable"));
        const std::int32_t displacement = TRY(signed_u32(source, table + 4, "C vbtable[4]"));
        const std::uint64_t switch_address =
            candidate + static_cast<std::uint64_t>(std::int64_t{displacement}) + 0x20;
        if ((TRY(read_u8(source, switch_address, "C +vbt4+0x20")) & 1) != 0) {
            const std::uint32_t divisor =
                TRY(read_u16(source, state.person_base + 0x114, "P +0x114")) < SMALL_DIVISOR_BELOW
                    ? SMALL_DIVISOR
                    : LARGE_DIVISOR;
            ai = static_cast<std::int32_t>(static_cast<std::uint32_t>(ai) / divisor);
        }
    }
    const auto age2 =
        static_cast<std::int8_t>(TRY(person_age(source, candidate, module_base, context.day, context.year)));
    // Limits the gain of a person of 21 or under whose +0x262 is at most 5250; a negative term
    // passes through min untouched.
    if (age2 < static_cast<std::int8_t>(UNDER_AGE) &&
        TRY(signed_u16(source, candidate + 0x262, "C +0x262")) <= UNDER_AGE_VALUE) {
        ai = std::min(ai, UNDER_AGE_CAP);
    }
    return wrapping_add(u, ai);
}

} // namespace tessary::interest27::native
