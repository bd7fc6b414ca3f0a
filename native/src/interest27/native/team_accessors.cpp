/*
 * Follows pointers in game memory to answer small questions about a team, its competition and its
 * season, and does date sums in the game's 16-bit arithmetic. The functions keep no state and can
 * be called in any order; a failed read ends the call with a refusal. Some values are read only
 * for that effect and otherwise discarded, so a read whose result looks unused still affects the
 * outcome.
 */
#include "interest27/native/team_accessors.hpp"

#include <cmath>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/team_entry.hpp"

namespace tessary::interest27::native {

namespace {
namespace team_accessors {

constexpr std::uint64_t ENTRY_FACTOR_RVA = 0x4bff888;
constexpr std::uint64_t ENTRY_SIGN_TABLE_RVA = 0x4c04408;
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;

// The offset goes through to_build_rva before the base is added, so the constants above are not
// used as offsets directly.
std::uint64_t global_address(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// The reads of the team's nation entry and the game's factor and sign table: they decide nothing here,
// but a failed one stops the check.
Ported<void> read_entry_factor(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t team, std::uint64_t club, std::uint64_t nation) {
    TRY_VOID(read_u16(source, team + 0xa8, "team +0xa8"));
    const std::uint8_t selector = TRY(read_u8(source, club + 0xb9, "club +0xb9"));
    const std::uint64_t entry =
        TRY(read_u64(source, nation + 0x108 + 8 * std::uint64_t{selector}, "nation entry"));
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, entry + 0x56a, "entry +0x56a")));
    const float factor = TRY(read_f32(source, global_address(module_base, ENTRY_FACTOR_RVA), "K 0x4bff888"));
    const float quotient = static_cast<float>(value) / factor;
    // The sign picks one of two neighbouring 4-byte floats: with a positive factor, -3 reads the
    // first and 0 or 7 reads the second.
    const std::uint64_t index = std::signbit(quotient) ? 0 : 1;
    TRY_VOID(
        read_f32(source, global_address(module_base, ENTRY_SIGN_TABLE_RVA) + 4 * index, "table 0x4c04408"));
    return {};
}

} // namespace team_accessors
} // namespace

Ported<std::optional<std::uint64_t>> team_competition_with_id(const reader::MemorySource& source,
                                                              bool check_current, std::uint64_t competition,
                                                              std::uint64_t team, std::uint32_t id) {
    if (!check_current && TRY(read_u32(source, competition + 0xc, "comp id")) == id) return competition;
    // Once the team has a competition here, it alone is compared: if its id differs the answer is
    // none, even when check_current is true and `competition` itself has the wanted id.
    std::uint64_t chosen = TRY(read_u64(source, team + 0x58, "team0 +0x58"));
    if (chosen == 0) chosen = competition;
    // Matters when check_current is true, since `competition` has not been read by then and may
    // still be 0.
    if (chosen == 0) return std::nullopt;
    if (TRY(read_u32(source, chosen + 0xc, "comp id")) == id) return chosen;
    return std::nullopt;
}

Ported<bool> competition_entry_flag_strict(const reader::MemorySource& source, std::uint64_t competition) {
    const std::uint64_t entries = TRY(read_u64(source, competition + 0x60, "comp +0x60"));
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "comp +0xf9"));
    const std::uint64_t entry =
        TRY(read_u64(source, entries + 0x108 + 8 * std::uint64_t{index}, "comp entry"));
    const std::uint8_t flags = TRY(read_u8(source, entry + 0x566, "entry +0x566"));
    // Only the top bit counts: 0x7f answers true and 0x80 answers false.
    return (flags & 0x80) == 0;
}

Ported<bool> team_season_check(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t team) {
    const std::uint8_t kind = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    if (kind == 1) return false;
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
    if (club == 0) return false;
    // Kind 0 takes the nation from the club's +0xd8; the other kinds that get this far take it
    // from +0x170.
    const std::uint64_t nation = kind == 0 ? TRY(read_u64(source, club + 0xd8, "club nation"))
                                           : TRY(read_u64(source, club + 0x170, "club +0x170"));
    if (nation == 0) return false;
    // Has to stay ahead of the kind test below: for a non-zero kind, a failed read in here gives a
    // refusal where the answer would otherwise be false.
    TRY_VOID(team_accessors::read_entry_factor(source, module_base, team, club, nation));
    if (kind != 0) return false;

    if (TRY(read_u64(source, team + 0x30, "team club")) == 0) return false;
    const std::uint64_t competition = TRY(read_u64(source, team + 0x50, "team competition"));
    if (competition == 0) return false;
    const std::uint64_t season = TRY(read_u64(source, competition + 0xb0, "competition season"));
    if (season == 0) return false;
    if (TRY(read_u8(source, competition + 0x1aa, "comp +0x1aa")) != 0) return false;

    // The pointer at +0x500 takes precedence; +0x4f8 is read only when that one is null.
    std::uint64_t chain = TRY(read_u64(source, season + 0x500, "season +0x500"));
    if (chain == 0) chain = TRY(read_u64(source, season + 0x4f8, "season +0x4f8"));
    if (chain != 0) {
        const std::uint64_t count = TRY(block_chain_count(source, chain));
        const std::uint64_t end = TRY(read_u64(source, season + 0x570, "season +0x570"));
        const std::uint64_t begin = TRY(read_u64(source, season + 0x568, "season +0x568"));
        // The game divides the signed distance and compares signed, as it counts the chain.
        const std::int64_t elements = static_cast<std::int64_t>(end - begin) / 8;
        // Both outcomes are refusals, and the comparison only picks the label. Pointers 40 bytes
        // apart make 5 elements: a chain count of 3 gives the first label, a count of 5 or more
        // the second.
        if (elements > static_cast<std::int64_t>(count))
            return refuse("0x1216ba0: season vt+0x70 not resolved");
        return refuse("0x1216e80 (from 0x1216ba0) not ported");
    }
    const std::uint64_t settings = TRY(read_u64(source, season + 0x378, "season +0x378"));
    // Neither value is used, but a failed read here is reported in place of the refusal below.
    if (settings != 0) {
        TRY_VOID(read_u64(source, settings + 0x7e0, "+0x7e0"));
        TRY_VOID(read_u64(source, settings + 0x7d8, "+0x7d8"));
    }
    return refuse("0x1216e80 (from 0x1216ba0) not ported");
}

// Day 360 plus 10 in a 365-day year gives 370; taking off 365 leaves 5, so the answer is day 6 of
// the next year. The extra one also applies to a zero step: day 0 plus 0 days gives day 1.
GameDate date_add_days(std::uint16_t day_word, std::uint16_t year, std::int16_t days) {
    // The game adds in a 16-bit register and compares signed.
    auto day = static_cast<std::int16_t>(
        static_cast<std::uint16_t>((day_word & GAME_DAY_MASK) + static_cast<std::uint16_t>(days)));
    // The length is looked up again for each year, so a step across several years takes off each
    // year's own length. A sum of -3 skips the loop, and the mask turns -2 into day 510 of the
    // same year.
    while (day >= static_cast<std::int16_t>(game_year_length(year))) {
        day = static_cast<std::int16_t>(day - static_cast<std::int16_t>(game_year_length(year)));
        year = static_cast<std::uint16_t>(year + 1);
    }
    return {static_cast<std::uint16_t>((day + 1) & GAME_DAY_MASK), year};
}

Ported<GameDate> read_today_day_year(const reader::MemorySource& source, std::uint64_t module_base) {
    using team_accessors::global_address;
    const std::uint16_t day =
        TRY(read_u16(source, global_address(module_base, team_accessors::TODAY_DAY_RVA), "today day"));
    const std::uint16_t year =
        TRY(read_u16(source, global_address(module_base, team_accessors::TODAY_YEAR_RVA), "today year"));
    // The bits above the low nine are dropped from the day word, so 0x0205 gives day 5; the year
    // word is kept whole.
    return GameDate{static_cast<std::uint16_t>(day & GAME_DAY_MASK), year};
}

} // namespace tessary::interest27::native
