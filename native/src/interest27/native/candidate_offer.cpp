/*
 * Walks the candidate's recorded events and then his negotiations, and hands the score back
 * untouched or refuses at the first case that would need more work. The path reads a fixed date
 * from the module, lets events_since pick the events from that date on, passes them one by one to
 * examine_event, and then runs negotiation_guard unless the mode stops it earlier. No step
 * computes a new score, so success means unchanged. Game addresses are kept as reference RVAs and
 * go through the thread's active build profile, so the right profile must be installed before the
 * call. A failed read ends the walk through TRY.
 */
#include "interest27/native/candidate_offer.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace offer {

// The date from which the candidate's events count, and the game's jump table of the event codes 0xdf to
// 0xe3 (signed displacements from the table).
constexpr std::uint64_t EVENTS_SINCE_DATE_RVA = 0x4bff83c;
constexpr std::uint64_t EVENT_JUMP_TABLE_RVA = 0x5046934;
constexpr std::uint64_t CONTRACT_MANAGER_RVA = 0x580fc30;

constexpr std::int32_t EXAMINED_FROM = -100'000;
constexpr std::uint16_t FIRST_TABLE_CODE = 0xdf;
constexpr std::uint16_t LAST_TABLE_CODE = 0xe3;
constexpr std::uint16_t REPUTATION_CODE = 0x1d;
constexpr std::uint16_t LOYALTY_CODE = 0x35;

constexpr std::uint8_t SKIPPED_KIND = 6;
constexpr std::uint8_t FLAGS_BIT_7 = 0x80;
// Tested on a club's +0x163 byte. When the bit is clear the game would go on to scan through the
// club's +0x118, which is refused; when it is set the check passes.
constexpr std::uint8_t NO_PARENT_SCAN_BIT = 0x10;

// Where the jump table's cases lead: the one that changes nothing, and the refusal of each other case.
constexpr std::uint64_t EVENT_UNCHANGED_TARGET = 0x37651be;
struct EventCase {
    std::uint64_t target;
    Refusal refusal;
};
// Matched by the jump target read from the game's table, not by event code, so a table that leads
// elsewhere is noticed instead of being taken for a known case.
constexpr std::array<EventCase, 4> REFUSED_EVENT_CASES{{
    {0x3765200, "event 0xdf (0x2579850, floor 0) not ported"},
    {0x3765298, "event 0xe0 (0x2579850, protected floor 0x1635b90) not ported"},
    {0x37652c3, "event 0xe1 (0x2579850, cap) not ported"},
    {0x376526d, "event 0xe3 (0x2579850, floor 50000) not ported"},
}};

// The two classes of the person sub-object's slot 0x320 and the distance from the vtordisp-adjusted
// sub-object to the base whose vbtable leads to the negotiation list.
struct ListClass {
    // Reference RVA of the function in slot 0x320, which identifies the class. The two labels
    // below name the vbtable pointer read and the displacement read when they fail.
    std::uint64_t rva;
    std::uint64_t outer;
    Refusal table;
    Refusal entry;
};
constexpr std::array<ListClass, 2> LIST_CLASSES{{
    {0x166b2c0, 0x280, "0x166b2c0 vbtable", "0x166b2c0 vbtable[8]"},
    {0x3b56420, 0x378, "0x3b56420 vbtable", "0x3b56420 vbtable[8]"},
}};

// Widens a signed 32-bit displacement for unsigned address arithmetic: 0xfffffff0 becomes
// 0xfffffffffffffff0, and adding that wraps round to 16 bytes lower.
std::uint64_t sign_extend(std::uint32_t value) {
    return static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(value)});
}

bool bit_clear(std::uint8_t byte, std::uint8_t bit) {
    return (byte & bit) == 0;
}

// What one event does to the score: nothing (success) or the refusal of the branch the game would take.
Ported<void> examine_event(const reader::MemorySource& source, std::uint64_t module_base,
                           std::uint64_t event) {
    const std::uint16_t code = TRY(read_u16(source, event + 0x4e, "event code"));
    if (code == REPUTATION_CODE) return refuse("event 0x1d (reputation term, reason 0x33) not ported");
    if (code == LOYALTY_CODE) return refuse("event 0x35 (loyalty term, reason 0x34) not ported");
    // Codes outside the table leave the score alone. The test also bounds the index below to 0 to
    // 4; a smaller code would wrap the subtraction.
    if (code < FIRST_TABLE_CODE || code > LAST_TABLE_CODE) return {};
    // The displacements count from the table's place in the running build, so the table's RVA is
    // translated before it is used both for the read and for the sum.
    const std::uint64_t table = to_build_rva(EVENT_JUMP_TABLE_RVA);
    const std::uint32_t entry = TRY(read_u32(
        source, module_base + table + (std::uint64_t{code} - FIRST_TABLE_CODE) * 4, "event jump table"));
    // Table plus displacement is a running-build RVA and has to be turned back before it is
    // compared with the reference targets. In the reference build, 0x5046934 with the entry
    // 0xfe71e88a (-0x18e1776) gives 0x37651be, the case that changes nothing. An address without a
    // reverse translation matches no case and ends in the refusal below.
    const std::uint64_t target = to_reference_rva(table + sign_extend(entry));
    if (target == EVENT_UNCHANGED_TARGET) return {};
    for (const EventCase& known : REFUSED_EVENT_CASES)
        if (known.target == target) return refuse(known.refusal);
    return refuse("event jump table: unexpected target");
}

// The candidate's own negotiation list: the u64 at the class base + d + 0x78.
Ported<std::uint64_t> negotiation_list(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t sub_object) {
    const std::uint64_t table = TRY(read_u64(source, sub_object, "person-sub vtable"));
    const std::uint64_t slot = TRY(read_u64(source, table + 0x320, "person-sub vt+0x320"));
    // The slot holds an absolute address; taking off the module base gives the running build's
    // RVA, which is then translated for the comparison.
    const std::uint64_t rva = to_reference_rva(slot - module_base);
    const std::uint64_t adjusted = TRY(vtordisp_back(source, sub_object));
    for (const ListClass& known : LIST_CLASSES) {
        if (known.rva != rva) continue;
        const std::uint64_t base = adjusted - known.outer;
        const std::uint64_t vbptr = TRY(read_u64(source, base, known.table));
        // The second vbtable entry is a signed displacement from the base, so it is widened with
        // its sign before the list's offset is added.
        const std::uint32_t d = TRY(read_u32(source, vbptr + 8, known.entry));
        return read_u64(source, base + sign_extend(d) + 0x78, "0x195bc90 list");
    }
    return refuse("person-sub vt+0x320: untranscribed class");
}

// The candidate's negotiations against the club of his first-listed team entry `team0`.
Ported<void> own_negotiations(const reader::MemorySource& source, std::uint64_t list, std::uint64_t team0) {
    const std::uint8_t non_club = TRY(read_u8(source, team0 + 0x2f, "team0 +0x2f"));
    const std::uint64_t club0 = TRY(read_u64(source, team0 + 0x30, "team0 +0x30"));
    // The club's flag byte is read just when team0 has a club and its +0x2f byte is clear; the
    // short circuit keeps a null club from being dereferenced.
    if (non_club == 0 && club0 != 0 &&
        bit_clear(TRY(read_u8(source, club0 + 0x163, "team0 club +0x163")), NO_PARENT_SCAN_BIT))
        return refuse("0x195bcea: team0 club +0x118 parent scan not ported");
    const GameVector items = TRY(read_vector(source, list, 8, "0x195bc90 list bounds"));
    for (std::uint64_t i = 0; i < items.count; ++i) {
        const std::uint64_t item = TRY(read_u64(source, items.begin + 8 * i, "0x195bc90 item"));
        const std::uint64_t x = TRY(read_u64(source, item + 0x10, "0x195bc90 item +0x10"));
        if (x == 0) continue;
        const std::uint64_t y = TRY(read_u64(source, x + 0x10, "0x195bc90 r14 +0x10"));
        // A null y counts as club 0. If team0 has no club either, the two zeros compare equal and
        // the item is refused like a real match.
        const std::uint64_t club = y == 0 ? 0 : TRY(read_u64(source, y + 0x30, "0x195bc90 club"));
        if (club == club0) return refuse("0x195be80: matching negotiation not ported");
    }
    return {};
}

} // namespace offer
} // namespace

Ported<std::vector<std::uint64_t>> events_since(const reader::MemorySource& source, std::uint64_t owner,
                                                std::uint8_t filter_mode, bool skip_flagged,
                                                std::uint16_t day, std::uint16_t year) {
    std::vector<std::uint64_t> kept;
    const std::uint64_t vector = TRY(read_u64(source, owner + 0xb0, "event vector"));
    if (vector == 0) return kept;
    const GameVector events = TRY(read_vector(source, vector, 8, "event vector bounds"));
    for (std::uint64_t i = 0; i < events.count; ++i) {
        const std::uint64_t event = TRY(read_u64(source, events.begin + 8 * i, "event item"));
        const std::uint8_t kind = TRY(read_u8(source, event + 0x56, "event +0x56"));
        if (kind == offer::SKIPPED_KIND) continue;
        if (filter_mode == 2) {
            // Read before the kind is tested, so in mode 2 an unreadable +0x10 fails the call even
            // for kinds 7 to 11, which are dropped whatever it holds.
            const std::uint64_t x = TRY(read_u64(source, event + 0x10, "event +0x10"));
            if ((kind >= 7 && kind <= 11) || (kind == 0 && x != 0)) continue;
        } else if (filter_mode == 1) {
            if (kind != 0) continue;
            if (TRY(read_u64(source, event + 0x10, "event +0x10")) == 0) continue;
        }
        // With skip_flagged set the byte is not read at all and flagged events stay in.
        if (!skip_flagged && TRY(read_u8(source, event + 0x53, "event +0x53")) != 0) continue;
        const std::uint16_t event_day = TRY(read_u16(source, event + 0x38, "event day"));
        const std::uint16_t event_year = TRY(read_u16(source, event + 0x3a, "event year"));
        // The year decides first and the masked day breaks a tie. Against day 100 of 2025, day 99
        // of 2025 is dropped, day 100 is kept, and day 1 of 2026 is kept although its day is
        // smaller.
        if (event_year > year || (event_year == year && (event_day & GAME_DAY_MASK) >= (day & GAME_DAY_MASK)))
            kept.push_back(event);
    }
    return kept;
}

Ported<void> negotiation_guard(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t contract_manager, std::uint64_t sub_object, std::uint64_t club) {
    if (sub_object == 0 || club == 0) return {};
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    // Without a first team there is no club to compare negotiations with, so the guard passes
    // before it looks at the contract manager.
    if (!team0 || *team0 == 0) return {};
    const std::uint64_t list = TRY(offer::negotiation_list(source, module_base, sub_object));
    // An absent list skips just the candidate's own negotiations; the club and contract manager
    // checks below still apply.
    if (list != 0) TRY_VOID(offer::own_negotiations(source, list, *team0));
    if (offer::bit_clear(TRY(read_u8(source, club + 0x163, "club +0x163")), offer::NO_PARENT_SCAN_BIT))
        return refuse("0x18a76c2: club +0x118 parent scan not ported");
    if (contract_manager == 0) return refuse("null CONTRACT_MANAGER");
    const std::uint64_t begin = TRY(read_u64(source, contract_manager + 0x90, "CONTRACT_MANAGER +0x90"));
    const std::uint64_t end = TRY(read_u64(source, contract_manager + 0x98, "CONTRACT_MANAGER +0x98"));
    // Equal bounds mean the manager holds no negotiations. The entries themselves are not
    // examined, so one for an unrelated club refuses too.
    if (begin != end) return refuse("0x18a7744: contract manager negotiation scan not ported");
    return {};
}

Ported<std::int32_t> candidate_offer_path(const reader::MemorySource& source, const EvalContext& context,
                                          std::int32_t score) {
    if (score < offer::EXAMINED_FROM) return score;
    const std::uint64_t base = context.module_base;
    const std::uint64_t p = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    // If the profile has no translation for this RVA, the address is unreachable and the date read
    // fails here.
    const GameDate since = TRY(read_game_date(source, base + to_build_rva(offer::EVENTS_SINCE_DATE_RVA)));
    const std::vector<std::uint64_t> events =
        TRY(events_since(source, p + 8, 2, false, since.day, since.year));
    for (std::uint64_t event : events)
        TRY_VOID(offer::examine_event(source, base, event));
    // In these two modes the path ends after the events, so neither the contract manager nor the
    // negotiations are read.
    if (context.mode == 3 || context.mode == 8) return score;
    const std::uint64_t manager = TRY(
        read_u64(source, base + to_build_rva(offer::CONTRACT_MANAGER_RVA), "G 0x580fc30 CONTRACT_MANAGER"));
    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    TRY_VOID(negotiation_guard(source, base, manager, sub_object, context.club));
    // Tested last, so a refusal from the events or the negotiations is reported ahead of this one.
    if ((context.flags & offer::FLAGS_BIT_7) != 0)
        return refuse("candidate-offer path 0x3765628 (FLAGS bit 7) not ported");
    return score;
}

Ported<std::int32_t> offer_path_hook(const reader::MemorySource& source, const EvalContext& context,
                                     std::int32_t score) {
    return candidate_offer_path(source, context, score);
}

} // namespace tessary::interest27::native
