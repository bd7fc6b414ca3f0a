/*
 * Answers whether a club may take a person on, reading game memory and keeping a refusal (a read
 * or case that gives no answer) apart from a plain false. transfer_window asks three sources in
 * order: the person's contract, the club's registration entries, then the rules of the first
 * team's stage. The contract can open the window at once. A registration entry with the person's
 * id ends the search, because control passes to registration_entry_window and the stage rules are
 * then not consulted. The other two public tests supply a date and call transfer_window.
 */
#include "interest27/native/transfer_window.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/stage_rules.hpp"
#include "interest27/native/window_club_rules.hpp"

namespace tessary::interest27::native {
namespace {
namespace window {

// A reference address: it goes through to_build_rva before the module base is added, so it must
// not be added to the base directly.
constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t CONTRACT_CLASS_SLOT = 0x120;
constexpr std::uint64_t CONTRACT_CLASS = 0x319b20;
constexpr std::uint8_t ALWAYS_OPEN_STATE = 7;
// Inclusive: an entry in state 7 goes on to the flag test, one in state 8 answers false.
constexpr std::uint8_t HIGHEST_ENTRY_STATE = 7;
constexpr std::int32_t FEWEST_DAYS = 31;

Ported<std::uint32_t> entry_id(const reader::MemorySource& source, std::uint64_t entry) {
    return read_u32(source, entry + 0x40, "entry +0x40");
}

} // namespace window
} // namespace

Ported<bool> registration_entry_flag(const reader::MemorySource& source, std::uint64_t entry) {
    const std::uint64_t x = TRY(read_u64(source, entry + 0x18, "entry +0x18"));
    const std::uint64_t y = TRY(read_u64(source, entry + 0x20, "entry +0x20"));
    // With +0x20 set, bit 27 alone decides and the closing bits are not looked at: 0x0c000000 has
    // bits 26 and 27 and gives true.
    if (y != 0) return ((x >> 27) & 1) != 0;
    constexpr std::uint64_t CLOSING_BITS = (1ULL << 26) | (1ULL << 29) | (1ULL << 38);
    if ((x & CLOSING_BITS) != 0) return false;
    return refuse("0x265a9c0 @0x265aa11 not executed");
}

// Tests today as stored in the module, not the day and year given to transfer_window, which are
// not passed in. The range tests come first, so a date outside the window answers false before the
// entry, the person's date or the competition rules are read.
Ported<bool> registration_entry_window(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t club, std::uint64_t v, std::uint64_t t, std::uint64_t c,
                                       bool first_pass, std::uint64_t entry) {
    const GameDate today = TRY(read_game_date(source, module_base + to_build_rva(window::TODAY_DAY)));
    // The day word can carry bits above the day number, so both sides of each day comparison are
    // masked; unmasked, those bits would outweigh the day.
    const std::uint16_t today_day = today.day & GAME_DAY_MASK;
    const std::uint64_t w = TRY(read_u64(source, club + 0x100, "club +0x100"));
    const std::uint16_t start_year = TRY(read_u16(source, w + 0x92, "window start year"));
    if (today.year < start_year) return false;
    // Days count only within the same year, and both ends are inclusive. With a start on day 180
    // of 2024, day 179 of 2024 fails, day 180 passes, and day 10 of 2025 passes without its day
    // being compared.
    if (today.year == start_year) {
        const std::uint16_t start_day = TRY(read_u16(source, w + 0x90, "window start day"));
        if (today_day < (start_day & GAME_DAY_MASK)) return false;
    }
    const std::uint16_t end_year = TRY(read_u16(source, w + 0x8a, "window end year"));
    if (today.year > end_year) return false;
    if (today.year == end_year) {
        const std::uint16_t end_day = TRY(read_u16(source, w + 0x88, "window end day"));
        if (today_day > (end_day & GAME_DAY_MASK)) return false;
    }
    // Only the first pass reads the entry; on the second pass the answer depends on the dates and
    // the competition rules alone.
    if (first_pass) {
        const std::uint8_t state = TRY(read_u8(source, entry + 0x52, "entry +0x52"));
        if (state > window::HIGHEST_ENTRY_STATE) return false;
        if (!TRY(registration_entry_flag(source, entry))) return false;
    }
    if (is_unset_date(today.day, today.year))
        return refuse("0x27b3e60 @0x27b42f9 (null today: clamped year) not executed");
    const GameDate since = TRY(read_game_date(source, v + 0xfc));
    // Each year counts as 365 days, so leap days are ignored. From day 350 of 2023 to day 10 of
    // 2024 is 365 + (10 - 350) = 25 days, which is too few; day 16 gives 31 and passes. A start
    // date after today gives a negative count and also answers false.
    const std::int32_t days = (static_cast<std::int32_t>(today.year) - since.year) * 365 +
                              (static_cast<std::int32_t>(today_day) - (since.day & GAME_DAY_MASK));
    if (days < window::FEWEST_DAYS) return false;
    const CompetitionRules rules = TRY(team_competition_rules(source, module_base, t, c, true));
    if (!rules.ok) return false;
    return refuse(
        "0x27b3e60 @0x27b445a: 0x1664190 not transcribed (then the protected 0x10f9ea0 @0x27b4473)");
}

Ported<bool> transfer_window(const reader::MemorySource& source, std::uint64_t module_base, std::uint16_t day,
                             std::uint16_t year, std::uint64_t club, std::uint64_t person,
                             std::uint64_t holder) {
    if (club == 0 || person == 0) return false;
    const std::uint64_t v = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    const std::uint64_t contract = TRY(read_u64(source, v + 0x88, "person contract"));
    if (contract == 0) return false;
    if (TRY(contract_vt88(source, module_base, contract)) != CONTRACT_KIND_PLAIN) return false;
    // The offsets read next belong to one contract class, so the class is confirmed through its
    // slot 0x120 first; another class refuses.
    TRY_VOID(expect_virtual_target(source, contract, window::CONTRACT_CLASS_SLOT, module_base,
                                   window::CONTRACT_CLASS, "contract vt+0x120: untranscribed class"));
    // Byte +0x58 counts only while bit 0 of +0x57 is set. This true comes before any check of the
    // club's holder, team or season.
    const std::uint8_t contract_flags = TRY(read_u8(source, contract + 0x57, "contract +0x57"));
    if ((contract_flags & 1) != 0 &&
        TRY(read_u8(source, contract + 0x58, "contract +0x58")) == window::ALWAYS_OPEN_STATE)
        return true;
    std::uint64_t h = TRY(read_u64(source, club + 0x108, "club +0x108"));
    if (h == 0) return false;
    if (holder != 0) h = holder;
    const std::optional<std::uint64_t> first_team = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!first_team || *first_team == 0) return false;
    const std::uint64_t t = *first_team;
    const std::uint64_t team_club = TRY(read_u64(source, t + 0x30, "team0 +0x30"));
    const std::uint64_t c = TRY(read_u64(source, t + 0x50, "team0 competition"));
    if (team_club == 0 || c == 0) return false;
    // The season is needed only to exist here; its pointer is not kept.
    if (TRY(read_u64(source, c + 0xb0, "competition season")) == 0) return false;
    const GameVector entries = TRY(read_vector(source, h + 0xa0, 8, "club registration entries"));
    if (entries.count != 0) {
        const std::uint64_t p4 = TRY(person_vbase4(source, person));
        const std::uint32_t id = TRY(read_u32(source, p4 + 0x8, "person id"));
        // Entries with a null +0x20 take precedence over list order: if the first match has +0x20
        // set and a later one has it null, the later one is used.
        for (std::uint64_t i = 0; i < entries.count; ++i) {
            const std::uint64_t e = TRY(read_u64(source, entries.begin + 8 * i, "registration entry"));
            if (TRY(read_u64(source, e + 0x20, "entry +0x20")) != 0) continue;
            if (TRY(window::entry_id(source, e)) == id)
                return registration_entry_window(source, module_base, club, v, t, c, true, e);
        }
        // Reached when no entry with a null +0x20 carries the id; the first match of any sort now
        // decides, without the state and flag tests.
        for (std::uint64_t i = 0; i < entries.count; ++i) {
            const std::uint64_t e = TRY(read_u64(source, entries.begin + 8 * i, "registration entry"));
            if (TRY(window::entry_id(source, e)) == id)
                return registration_entry_window(source, module_base, club, v, t, c, false, e);
        }
    }
    const CompetitionRules rules = TRY(team_competition_rules(source, module_base, t, c, true));
    if (!rules.ok) return false;
    // Without stage rules: no rule list, the kind 0xff and no flags.
    std::uint64_t rule_list = 0;
    std::uint8_t kind = 0xff;
    std::uint64_t flags = 0;
    if (rules.rules) {
        rule_list = rules.rules->rule_list;
        // The kind is the second lowest byte of the word: 0x0a03 gives 0x0a.
        kind = static_cast<std::uint8_t>(rules.rules->word >> 8);
        flags = rules.rules->flags;
    }
    return window_club_rules(source, module_base, day, year, person, t, rule_list, kind, flags, c);
}

Ported<bool> transfer_window_check(const reader::MemorySource& source, const EvalContext& context,
                                   std::uint64_t club, std::uint64_t person, std::uint64_t holder) {
    return transfer_window(source, context.module_base, context.day, context.year, club, person, holder);
}

Ported<bool> transfer_window_today(const reader::MemorySource& source, std::uint64_t club,
                                   std::uint64_t person, std::uint64_t module_base) {
    const Ported<GameDate> today = read_game_today(source, module_base);
    const GameDate date = today ? *today : GameDate{1, UNSET_DATE_YEAR};
    return transfer_window(source, module_base, date.day, date.year, club, person, 0);
}

} // namespace tessary::interest27::native
