/*
 * Works out score adjustments for a person and a club by reading the game's structures through a
 * MemorySource, without running game code. Every read can refuse, and TRY hands that refusal to
 * the caller, so a term is either computed in full or not given. previous_club_term asks
 * previous_club_proximity, which compares club cities; manager_event_term builds a link record and
 * has manager_event_check filter dated events against it; manager_details finds a human manager,
 * grades the person there and maps the level through a jump table. Paths that would need unported
 * game functions refuse rather than guess.
 */
#include "interest27/native/manager_details.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace details {

// Offsets from the module base, not addresses. They go through to_build_rva in global_address or
// date_mode before use, except the jump table's, which jump_table_case takes as it stands.
constexpr std::uint64_t DATE_MODE_RVA = 0x581c351;
constexpr std::uint64_t DETAILS_MODE_RVA = 0x581c350;
constexpr std::uint64_t COMPETITION_MODE_RVA = 0x581c353;
constexpr std::uint64_t EVENT_FLAG_RVA = 0x581c36a;
constexpr std::uint64_t EVENT_SYSTEM_RVA = 0x580eaf0;
constexpr std::uint64_t CITY_SWITCH_RVA = 0x5820e20;
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
constexpr std::uint64_t DETAILS_JUMP_TABLE_RVA = 0x504668c;

constexpr std::uint32_t FIRST_SPECIAL_COMPETITION = 129985;
constexpr std::uint32_t SECOND_SPECIAL_COMPETITION = 2000129935;

// The tests are strict: a score of exactly -100000 still gets its term, -100001 does not.
constexpr std::int32_t TERM_FLOOR = -100'000;
constexpr std::uint64_t FULL_CONTRACT = 0x319a50;
// Stops a cycle of several teams and clubs, which the same-team test in team_chain_city would not
// notice.
constexpr int MAX_TEAM_CHAIN = 10'000;
// Room for 100,000 event pointers of 8 bytes; a larger span is taken for a bad read and refused.
constexpr std::uint64_t MAX_EVENT_LIST_BYTES = 800'000;
// Only a backstop: the longest span, 32767 days, is used up after about 90 borrowed years.
constexpr int MAX_BORROWED_YEARS = 1'000;
constexpr std::uint64_t STAFF_ITEM_SIZE = 64;
constexpr std::uint64_t MAX_STAFF_ITEMS = 1'000'000;

std::uint64_t global_address(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// Adding as unsigned gives 32-bit wrap-around without the undefined behaviour of signed overflow:
// 2147483647 plus 1 becomes -2147483648. Only the low 32 bits of b count.
std::int32_t wrapping_add(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The club's first team, 0 for none (an empty list or a null first item).
Ported<std::uint64_t> first_team(const reader::MemorySource& source, std::uint64_t club) {
    return TRY(read_pair(source, club + 0x18, "club teams")).value_or(0);
}

// The date mode byte; a build that cannot translate its address has the miss noted for the thread.
Ported<std::uint8_t> date_mode(const reader::MemorySource& source, std::uint64_t module_base) {
    const std::uint64_t rva = to_build_rva(DATE_MODE_RVA);
    // Noting the miss does not end the call; the read below still takes place and decides the
    // result.
    if (rva == UNTRANSLATED_BUILD_RVA) oracle::oracle_tls_init(rva_diagnostics, DATE_MODE_RVA);
    return read_u8(source, module_base + rva, "G 0x581c351");
}

// One pass of the competition test: the first team's competition with `id`, 0 for none. With both +0x30
// and +0x50 set, +0x50 is tried first; then +0x58, or +0x50 when +0x58 is null.
Ported<std::uint64_t> pick_competition(const reader::MemorySource& source, std::uint64_t team,
                                       std::uint64_t b, bool both, std::uint32_t id) {
    if (both && TRY(read_u32(source, b + 0xc, "competition id")) == id) return b;
    // When +0x58 is set and `both` is false, +0x50 is never compared. When +0x58 is null, b is
    // compared here, which matters if +0x30 was null and the test above was skipped.
    const std::uint64_t w = TRY(read_u64(source, team + 0x58, "team0 +0x58"));
    const std::uint64_t candidate = w != 0 ? w : b;
    if (candidate == 0) return std::uint64_t{0};
    if (TRY(read_u32(source, candidate + 0xc, "competition id")) == id) return candidate;
    return std::uint64_t{0};
}

// The team's city field, the pointer at +0x78's +0x60, or 0 when +0x78 is null.
struct TeamCity {
    // Tells a null +0x78, where the walk up the chain goes on, from a city pointer that is itself
    // 0, where it ends with 0.
    bool found = false;
    std::uint64_t city = 0;
};

Ported<TeamCity> own_team_city(const reader::MemorySource& source, std::uint64_t team) {
    const std::uint64_t x = TRY(read_u64(source, team + 0x78, "team +0x78"));
    if (x == 0) return TeamCity{};
    return TeamCity{true, TRY(read_u64(source, x + 0x60, "team +0x78 +0x60"))};
}

// Whether the item ties PREV to the club: items of kinds 17 and 24, and flagged ones, are passed over.
Ported<bool> item_ties(const reader::MemorySource& source, std::uint64_t item, std::uint64_t club) {
    const std::uint8_t kind = TRY(read_u8(source, item + 0x30, "item +0x30"));
    if (kind == 17 || kind == 24) return false;
    if ((TRY(read_u8(source, item + 0x15, "item +0x15")) & 0x20) != 0) return false;
    if ((TRY(read_u8(source, item + 0x1f, "item +0x1f")) & 0x40) != 0) return false;
    // Either of the item's two leading pointers may be the club; the second is read only when the
    // first differs.
    if (TRY(read_u64(source, item + 0, "item +0")) == club) return true;
    return TRY(read_u64(source, item + 8, "item +8")) == club;
}

// The distance class of two different cities: the great-circle case when all four coordinates are set.
Ported<std::int32_t> distance_class(const reader::MemorySource& source, std::uint64_t ca, std::uint64_t cp) {
    struct Coordinate {
        std::uint64_t address;
        Refusal label;
    };
    // The reads run in this order and stop at the first zero, so a coordinate after it is not read
    // and cannot cause a refusal.
    const Coordinate coordinates[] = {{cp + 0x48, "city +0x48"},
                                      {ca + 0x4c, "city +0x4c"},
                                      {ca + 0x48, "city +0x48"},
                                      {cp + 0x4c, "city +0x4c"}};
    bool zero = false;
    for (const Coordinate& c : coordinates)
        if (TRY(read_f32(source, c.address, c.label)) == 0.0F) {
            zero = true;
            break;
        }
    // With no zero among the four the real distance would be needed, so the call refuses.
    // Otherwise the result hangs on the +0x20 pointer of the first city alone: 30 lies under every
    // value threshold can return (100 to 400), 4000 above them all.
    if (!zero) return refuse("0x162f000 great-circle distance (UCRT sinf/cosf/asinf) not ported");
    return TRY(read_u64(source, ca + 0x20, "city +0x20")) != 0 ? 30 : 4000;
}

// The nearness threshold of the club: 150 for a first team in a competition whose byte +0x1aa is 0, else
// by the club's nation.
Ported<std::int32_t> threshold(const reader::MemorySource& source, std::uint64_t club, std::uint64_t nation) {
    const std::uint64_t team = TRY(first_team(source, club));
    if (team != 0) {
        const std::uint64_t own = TRY(read_u64(source, team + 0x30, "team0 +0x30"));
        const std::uint64_t competition = TRY(read_u64(source, team + 0x50, "team0 +0x50"));
        // The competition byte is read only when both pointers are set; if either is null or the
        // byte is not 0, the nation decides.
        if (own != 0 && competition != 0 &&
            TRY(read_u8(source, competition + 0x1aa, "competition +0x1aa")) == 0)
            return 150;
    }
    switch (TRY(read_u32(source, nation + 0xc, "CLUB nation id"))) {
    case 793:
    case 796:
        return 300;
    case 797:
    case 1435:
        return 400;
    default:
        return 100;
    }
}

CutoffDate cutoff_from(std::uint16_t year, std::uint16_t today_day, std::int32_t left) {
    // `left` counts days from 0 and the day field from 1, hence the + 1. The mask keeps the seven
    // bits above the day number: with today_day 0x0a05 and left 6 the result is 0x0a07.
    return CutoffDate{year, static_cast<std::uint16_t>((today_day & 0xfe00) + left + 1)};
}

} // namespace details
} // namespace

Ported<std::uint8_t> competition_id_entry(const reader::MemorySource& source, EvalContext context,
                                          std::uint64_t club) {
    const std::uint64_t team = TRY(details::first_team(source, club));
    if (team == 0) return std::uint8_t{0};
    const std::uint64_t base = context.module_base;
    // Only the value 1 lets the test go on; any other value gives 0 before the competitions are
    // looked at.
    if (TRY(read_u8(source, details::global_address(base, details::COMPETITION_MODE_RVA), "G 0x581c353")) !=
        1)
        return std::uint8_t{0};
    const std::uint8_t mode = TRY(details::date_mode(source, base));
    if (mode == 1 || mode == 2) return std::uint8_t{0};
    const std::uint64_t a = TRY(read_u64(source, team + 0x30, "team0 +0x30"));
    const std::uint64_t b = TRY(read_u64(source, team + 0x50, "team0 +0x50"));
    const bool both = a != 0 && b != 0;

    const std::uint64_t first =
        TRY(details::pick_competition(source, team, b, both, details::FIRST_SPECIAL_COMPETITION));
    // A first competition whose flag is set does not settle the answer: the second identifier
    // still gets its own pass. The null test must come first, because the flag is read through the
    // pointer.
    if (first != 0 && !TRY(competition_nation_flag(source, first))) return std::uint8_t{1};
    const std::uint64_t second =
        TRY(details::pick_competition(source, team, b, both, details::SECOND_SPECIAL_COMPETITION));
    if (second == 0) return std::uint8_t{0};
    // The flag is inverted: set gives 0, clear gives 1.
    return static_cast<std::uint8_t>(TRY(competition_nation_flag(source, second)) ? 0 : 1);
}

Ported<bool> competition_nation_flag(const reader::MemorySource& source, std::uint64_t competition) {
    const std::uint64_t nation = TRY(read_u64(source, competition + 0x60, "competition +0x60"));
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "competition +0xf9"));
    // The index byte picks one of a row of 8-byte pointers starting at +0x108, so index 3 reads
    // nation + 0x120. Widening it first keeps the sum in 64 bits.
    const std::uint64_t entry =
        TRY(read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry"));
    return (TRY(read_u8(source, entry + 0x566, "nation entry +0x566")) & 0x80) != 0;
}

Ported<std::int32_t> previous_club_term(const reader::MemorySource& source, EvalContext context,
                                        std::int32_t s) {
    if (s < details::TERM_FLOOR) return s;
    if (!TRY(previous_club_proximity(source, context, context.person, context.club))) return s;
    // The stored 16 bits are signed, so the term can lower the score: 0xfffc is -4 and adds -60.
    // The product is formed in 64 bits before wrapping_add cuts it down.
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x260, "C +0x260")));
    return details::wrapping_add(s, 15 * std::int64_t{value});
}

Ported<bool> previous_club_proximity(const reader::MemorySource& source, EvalContext context,
                                     std::uint64_t person, std::uint64_t club) {
    const std::uint64_t base = context.module_base;
    // The age test comes first, so for anyone of 22 or more neither the contract nor the previous
    // club is read.
    if (TRY(person_age(source, person, base, context.day, context.year)) >= 22) return false;
    const std::uint64_t v = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    const std::uint64_t contract = TRY(read_u64(source, v + 0x88, "person +0x88"));
    if (contract != 0) {
        // A set pointer at +0x88 means false, but only after its virtual function is checked to be
        // the expected one. A failed check becomes a refusal, not a false.
        TRY_VOID(expect_virtual_target(source, contract, 0x88, base, details::FULL_CONTRACT,
                                       "person +0x88 vt+0x88 (FULL_CONTRACT only)"));
        return false;
    }
    const std::uint64_t prev = TRY(read_u64(source, v + 0xe8, "person +0xe8"));
    // A person whose previous club is this very club does not qualify, nor does one where either
    // club is null.
    if (prev == club || club == 0 || prev == 0) return false;

    const GameVector items = TRY(read_vector(source, prev + 0x118, 8, "PREV +0x118"));
    bool tied = false;
    // One tying item is enough, so the loop ends there and later items are not read.
    for (std::uint64_t i = 0; i < items.count && !tied; ++i) {
        const std::uint64_t item = TRY(read_u64(source, items.begin + 8 * i, "PREV item"));
        tied = TRY(details::item_ties(source, item, club));
    }
    if (!tied) return false;

    const std::uint64_t ca = TRY(club_city(source, base, club));
    const std::uint64_t cp = TRY(club_city(source, base, prev));
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    // This has to precede the comparison of cities: two missing cities are both 0 and would
    // otherwise pass as the same city. The nation must be set because threshold reads through it.
    if (ca == 0 || cp == 0 || nation == 0) return false;
    // One shared city counts as distance 0 and skips distance_class, which could refuse.
    const std::int32_t w = ca == cp ? 0 : TRY(details::distance_class(source, ca, cp));
    const std::int32_t t = TRY(details::threshold(source, club, nation));
    return w < t || ca == cp;
}

Ported<std::uint64_t> club_city(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t club) {
    // The club's own city wins whatever the switch says; the switch only governs the fallback to
    // the teams.
    const std::uint64_t city = TRY(read_u64(source, club + 0xf8, "club +0xf8"));
    if (city != 0) return city;
    if (TRY(read_u8(source, details::global_address(module_base, details::CITY_SWITCH_RVA), "G 0x5820e20")) !=
        1)
        return std::uint64_t{0};
    const std::optional<std::uint64_t> team = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!team) return std::uint64_t{0};
    return team_chain_city(source, *team);
}

Ported<std::uint64_t> team_chain_city(const reader::MemorySource& source, std::uint64_t team) {
    // Each pass tries the team's own city, then moves to the first team of the club at +0x30. The
    // walk ends with 0 when there is no club, the club has no first team, or that team is the
    // current one and would repeat for ever.
    for (int steps = 0;; ++steps) {
        if (steps > details::MAX_TEAM_CHAIN) return refuse("0x162f000 team chain does not end");
        const details::TeamCity own = TRY(details::own_team_city(source, team));
        if (own.found) return own.city;
        const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
        if (club == 0) return std::uint64_t{0};
        const std::optional<std::uint64_t> first = TRY(read_pair(source, club + 0x18, "teams"));
        if (!first || *first == team) return std::uint64_t{0};
        team = *first;
    }
}

Ported<std::int32_t> manager_event_term(const reader::MemorySource& source, EvalContext context,
                                        std::int32_t s) {
    // Read before the score is tested, so a failed read refuses even for a score below the floor.
    // Only bit 0 counts.
    const std::uint8_t flag = TRY(read_u8(
        source, details::global_address(context.module_base, details::EVENT_FLAG_RVA), "G 0x581c36a"));
    if (s < details::TERM_FLOOR || (flag & 1) == 0) return s;
    const std::uint64_t team = TRY(details::first_team(source, context.club));
    if (team == 0) return s;
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team0 +0x80"));
    if (manager == 0) return s;
    // The record holds what to search for: whose event list, how many days back, and which kind,
    // type and reference to accept.
    const staff_select::ManagerLinkRecord record =
        TRY(staff_select::staff_select_manager_link(source, context.person, manager));
    if (!TRY(manager_event_check(source, context.module_base, record))) return s;
    // Signed 16-bit, so a matching event can take points away as well as add them.
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, manager + 0xd6, "manager +0xd6")));
    return details::wrapping_add(s, value);
}

Ported<bool> manager_event_check(const reader::MemorySource& source, std::uint64_t module_base,
                                 const staff_select::ManagerLinkRecord& record) {
    if (record.person_base == 0) return false;
    // The pointer is only tested for null, never followed; a null one refuses rather than passing
    // for "no event".
    if (TRY(read_u64(source, details::global_address(module_base, details::EVENT_SYSTEM_RVA),
                     "G 0x580eaf0")) == 0)
        return refuse("G 0x580eaf0 not initialised");
    const std::vector<std::uint64_t> events =
        TRY(event_list_by_date(source, module_base, record.person_base, record.day_span));
    // The list comes newest first, so walking it backwards tries the oldest event first. The first
    // match, or the first refused read, ends the search.
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (*event == 0) continue;
        if (TRY(event_matches(source, *event, record))) return true;
    }
    return false;
}

Ported<std::vector<std::uint64_t>> event_list_by_date(const reader::MemorySource& source,
                                                      std::uint64_t module_base, std::uint64_t object,
                                                      std::uint16_t day_span) {
    std::vector<std::uint64_t> collected;
    const std::uint64_t list = TRY(read_u64(source, object + 0x20, "event list"));
    if (list == 0) return collected;
    const CutoffDate cut = TRY(event_cutoff_date(source, module_base, day_span));
    const std::uint64_t begin = TRY(read_u64(source, list, "events begin"));
    const std::uint64_t end = TRY(read_u64(source, list + 8, "events end"));
    // Begin equal to end passes and gives an empty result; reversed, misaligned or oversized
    // bounds refuse before any event is read.
    if (end < begin || (end - begin) % 8 != 0 || end - begin > details::MAX_EVENT_LIST_BYTES)
        return refuse("event list bounds");
    for (std::uint64_t slot = end; slot != begin;) {
        // Stepping down before the read keeps the end slot, which lies one past the last event,
        // from being read.
        slot -= 8;
        const std::uint64_t event = TRY(read_u64(source, slot, "event"));
        const std::uint16_t year = TRY(read_u16(source, event + 0x6a, "event year"));
        // Ending the walk, not just skipping the event, relies on the list running from oldest to
        // newest: nothing before this slot can be recent enough.
        if (year < cut.year) break;
        if (year == cut.year) {
            const std::uint16_t day = TRY(read_u16(source, event + 0x68, "event day"));
            if ((day & GAME_DAY_MASK) < (cut.day & GAME_DAY_MASK)) break;
            // On the cut-off day itself the sub-day slot decides. An event in the same slot is
            // kept, one in an earlier slot ends the walk.
            if ((day & GAME_DAY_MASK) == (cut.day & GAME_DAY_MASK) && day_slot(day) < day_slot(cut.day))
                break;
        }
        const std::uint64_t refs_end = TRY(read_u64(source, event + 0x58, "event refs end"));
        const std::uint64_t refs_begin = TRY(read_u64(source, event + 0x50, "event refs begin"));
        // Events without references are left out but do not end the walk; event_matches could
        // never accept them.
        if (refs_end != refs_begin) collected.push_back(event);
    }
    return collected;
}

Ported<CutoffDate> event_cutoff_date(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t day_span) {
    const auto span = static_cast<std::int16_t>(day_span);
    // For example, 0xffff is -1. Today's date is not read in this case.
    if (span < 0) return CutoffDate{UNSET_DATE_YEAR, 1};
    const std::uint16_t year = TRY(read_u16(
        source, details::global_address(module_base, details::TODAY_YEAR_RVA), "G 0x57ca3ba (year)"));
    const std::uint16_t day = TRY(
        read_u16(source, details::global_address(module_base, details::TODAY_DAY_RVA), "G 0x57ca3b8 (day)"));
    // The game computes in 16 bits; with a span of at most 32767 the value stays inside them.
    std::int32_t left = (day & GAME_DAY_MASK) - span - 1;
    if (left >= 0) return details::cutoff_from(year, day, left);
    for (int i = 0; i <= details::MAX_BORROWED_YEARS; ++i) {
        const auto borrowed = static_cast<std::uint16_t>(year - 1 - i);
        // Day 10 less a span of 15 gives -6; a borrowed year of 365 days makes it 359, which is
        // day 360 of the year before. The length added is that of the borrowed year, not of the
        // current one.
        left += game_year_length(borrowed);
        if (left >= 0) return details::cutoff_from(borrowed, day, left);
    }
    return refuse("0x30de0b0 cut-off loop");
}

Ported<bool> event_matches(const reader::MemorySource& source, std::uint64_t event,
                           const staff_select::ManagerLinkRecord& record) {
    // A wanted kind of 0 accepts any kind, and a wanted type of 0 any type; the event's field is
    // then not read.
    if (record.wanted_event_kind != 0 &&
        TRY(read_u8(source, event + 0x70, "event +0x70")) != record.wanted_event_kind)
        return false;
    if (record.wanted_event_type != 0 &&
        static_cast<std::int16_t>(TRY(read_u16(source, event + 0x6c, "event type"))) !=
            record.wanted_event_type)
        return false;
    const GameVector refs = TRY(read_vector(source, event + 0x50, 8, "event refs"));
    if (refs.count == 0) return false;
    std::uint8_t acc = 0;
    bool matched = false;
    for (std::uint64_t i = 0; i < refs.count && !matched; ++i) {
        const std::uint64_t q = TRY(read_u64(source, refs.begin + 8 * i, "event ref"));
        if (q == 0) continue;
        const std::uint64_t target = TRY(read_u64(source, q, "event ref target"));
        if (target == 0) continue;
        const std::uint8_t f = TRY(read_u8(source, q + 9, "event ref +9"));
        // g is 1 when this reference, or an earlier non-null one passed over without a match, has
        // bit 2 of its +9 byte set. Being 0 or 1, it tests only the lowest bit of the record's
        // mask below. If the first reference has 0x04 and fails, a second with 0x01 still has g =
        // 1 and is barred when mask is 1.
        const auto g = static_cast<std::uint8_t>(((f >> 2) & 1) | acc);
        // A wanted reference of -1 accepts any target. A target that does not fit still passes its
        // bit on through acc.
        if (record.wanted_reference != -1 &&
            static_cast<std::int32_t>(TRY(read_u32(source, target + 0xb0, "event ref +0xb0"))) !=
                record.wanted_reference) {
            acc = g;
            continue;
        }
        // With no wanted byte the target alone is enough, and neither bit 0 nor the mask is looked
        // at.
        if (record.wanted_reference_byte == 0) {
            matched = true;
        } else if ((f & 1) != 0) {
            acc = 1;
            if ((g & record.mask) == 0 &&
                TRY(read_u8(source, q + 8, "event ref +8")) == record.wanted_reference_byte)
                matched = true;
            else
                acc = g;
        } else {
            acc = g;
        }
    }
    if (!matched) return false;
    // Tested only after a match, so an event that fails the checks above gives a plain false even
    // when these fields are set.
    if (record.person_sub_object != 0 || record.manager_base != 0 || record.reserved != 0)
        return refuse("0xd9bc10 reference resolution (registry) not ported");
    return true;
}

Ported<std::int32_t> manager_details(const reader::MemorySource& source, EvalContext context,
                                     std::int32_t s) {
    const std::uint64_t base = context.module_base;
    const std::uint8_t mode =
        TRY(read_u8(source, details::global_address(base, details::DATE_MODE_RVA), "G 0x581c351"));
    if (mode == 1 || mode == 2) return s;
    const std::uint8_t details_mode =
        TRY(read_u8(source, details::global_address(base, details::DETAILS_MODE_RVA), "G 0x581c350"));
    if (details_mode < 1 || details_mode > 3) return s;
    const std::uint64_t team = TRY(details::first_team(source, context.club));
    if (team == 0) return s;
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team0 +0x80"));
    if (manager == 0) return s;
    const std::uint64_t m = TRY(virtual_base(source, manager, 0, 4, "manager vbtable"));
    // Both virtual functions must be the ones this calculation stands in for; a manager whose
    // table points elsewhere is refused.
    TRY_VOID(expect_virtual_target(source, m, 0x1a8, base, 0xf6e340, "manager vt+0x1a8"));
    TRY_VOID(expect_virtual_target(source, m, 0x698, base, 0xf706a0, "manager vt+0x698"));
    const std::uint64_t human = TRY(manager_human_object(source, m));
    if (human == 0) return s;
    // With mode 1 a standing below 250 refuses instead of giving 2, so the level here is 0 or 3 to
    // 6, and 0 leaves the score alone.
    const std::uint8_t level = TRY(manager_job_club(source, context, context.person, human, 1));
    if (level < 2 || level > 6) return s;
    // The table is indexed from level 2, so levels 3 to 6 use entries 1 to 4. Which adjustment a
    // level gets is read from the game's table, not fixed here.
    const std::uint64_t target = TRY(jump_table_case(source, base, details::DETAILS_JUMP_TABLE_RVA,
                                                     std::uint32_t{level} - 2, "jump table 0x504668c"));
    switch (target) {
    case 0x3755203:
        return details::wrapping_add(s, -1000);
    case 0x375520a:
        return details::wrapping_add(s, 5000);
    case 0x3755211:
        return details::wrapping_add(s, 1000);
    case 0x375521c:
        // A lower bound, not an addition: 12000 becomes 30000, while 45000 stays.
        return s < 30000 ? 30000 : s;
    case 0x3755232:
        return s;
    default:
        return refuse("jump table 0x504668c: unknown target");
    }
}

Ported<std::uint64_t> manager_human_object(const reader::MemorySource& source, std::uint64_t manager_base) {
    // The result is 0 when the adjusted address is exactly 0x440, which manager_details takes as
    // no human manager.
    return TRY(vtordisp_back(source, manager_base)) - 0x440;
}

Ported<std::uint8_t> manager_job_club(const reader::MemorySource& source, EvalContext context,
                                      std::uint64_t person, std::uint64_t object, std::uint8_t mode) {
    const std::uint64_t x = TRY(virtual_base(source, object, 0, 4, "x vbtable"));
    TRY_VOID(expect_virtual_target(source, x, 0x6a0, context.module_base, 0xf706b0, "x vt+0x6a0"));
    const std::uint64_t adjusted = TRY(vtordisp_back(source, x));
    if (adjusted == 0x440) return refuse("G 0x581e9f0 vt+0xa8 not ported");
    // Same place as +0x388 from the human object, since 0x440 - 0xb8 = 0x388.
    const std::uint64_t y = TRY(read_u64(source, adjusted - 0xb8, "y +0x388"));
    const std::uint64_t person_base = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]"));
    const auto key = static_cast<std::int32_t>(TRY(read_u32(source, person_base + 0x14, "person key")));

    const std::uint64_t begin = TRY(read_u64(source, y + 0xfd0, "items begin"));
    const std::uint64_t end = TRY(read_u64(source, y + 0xfd8, "items end"));
    if (end < begin || (end - begin) % details::STAFF_ITEM_SIZE != 0 ||
        (end - begin) / details::STAFF_ITEM_SIZE > details::MAX_STAFF_ITEMS)
        return refuse("items bounds");
    const std::uint64_t n = (end - begin) / details::STAFF_ITEM_SIZE;
    std::uint64_t first = 0;
    // Lower-bound search, which needs the items in ascending order of their signed keys. With keys
    // 10, 20, 30, 40 and key 30 it probes 30, then 20, and ends with first = 2. Among equal keys
    // it lands on the first.
    for (std::uint64_t count = n; count > 0;) {
        const std::uint64_t step = count / 2;
        const std::uint64_t middle = first + step;
        const auto middle_key = static_cast<std::int32_t>(
            TRY(read_u32(source, begin + middle * details::STAFF_ITEM_SIZE, "item key")));
        if (middle_key < key) {
            first = middle + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    // Comes before the key is read again, since first == n (no items, or all keys smaller) would
    // point past the last item.
    if (first == n) return std::uint8_t{0};
    const std::uint64_t item = begin + first * details::STAFF_ITEM_SIZE;
    if (static_cast<std::int32_t>(TRY(read_u32(source, item, "item key"))) != key) return std::uint8_t{0};
    const auto standing = static_cast<std::int16_t>(TRY(read_u16(source, item + 0x3c, "item +0x3c")));
    // The bounds are inclusive and tested from the top down: 850 gives 5, 849 gives 4. A negative
    // standing falls through to the last two lines.
    if (standing >= 1250) return std::uint8_t{6};
    if (standing >= 850) return std::uint8_t{5};
    if (standing >= 500) return std::uint8_t{4};
    if (standing >= 250) return std::uint8_t{3};
    if (mode != 0) return refuse("0x30578b0 below 250: 0x1677ca0 / person vt+0x240 not ported");
    return std::uint8_t{2};
}

} // namespace tessary::interest27::native
