/*
 * Finds what a club's first-team manager holds about a person and turns it into points on a
 * running score. manager_records locates the manager, has find_manager_record pick the first
 * matching record that manager_record_current accepts, and hands its flags to
 * jump_table_float_constant; club_teams_manager adds points from two of the manager's attributes
 * instead. A second chain, from first_team_manager_record through find_person_record to
 * record_is_current, ends with the record itself and applies the same rules of club, link, age and
 * contract. Classes are recognised by the targets in their virtual tables, and one that the code
 * does not cover ends in a Refusal.
 */
#include "interest27/native/manager_records.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/native/score_person_club.hpp"
#include "interest27/native/shared_queries.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace records {

constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;

// The oldest a record may be, in days, and still hold.
constexpr std::int64_t MAX_RECORD_AGE = 89;
// The day of the year sits in the low nine bits, enough for 0 to 511; both days have to be masked
// before they are compared or subtracted.
constexpr std::uint16_t DAY_BITS = 0x1ff;

std::uint64_t global_address(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// The person-table or club-table entry of the 32-bit id at `address`, 0 when the table holds none.
Ported<std::uint64_t> entry_of_id(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t table_rva, std::uint64_t address, Refusal label) {
    // The id is read unsigned but looked up as signed, so one with the top bit set is negative and
    // gives 0. An entry that holds a null pointer gives 0 as well, and callers cannot tell the two
    // apart.
    auto id = TRY(read_u32(source, address, label));
    auto entry = TRY(object_table_entry(source, module_base, table_rva, static_cast<std::int32_t>(id)));
    return entry.value_or(0);
}

// The pointer at index `id` of the vector whose begin and end are given, when the id lies inside it.
Ported<std::optional<std::uint64_t>> vector_entry(const reader::MemorySource& source, std::uint64_t begin,
                                                  std::uint64_t end, std::int32_t id) {
    // A range from 0x1000 to 0x1040 holds 0x40 / 8 = 8 pointers, so id 7 is read and id 8 gives
    // nothing. The result can be present and still be 0, since the pointer itself is not tested.
    if (static_cast<std::uint64_t>(id) >= (end - begin) / 8) return std::optional<std::uint64_t>{};
    auto entry = TRY(read_u64(source, begin + 8 * static_cast<std::uint64_t>(id), "table entry"));
    return std::optional<std::uint64_t>{entry};
}

} // namespace records

namespace manager_terms {

constexpr std::uint64_t ATTRIBUTE_SERVICE_RVA = 0x581f308;
constexpr std::uint64_t VALUE_TABLE_RVA = 0x504681c;
constexpr std::uint64_t NON_HUMAN_MANAGER = 0x5ff820;
constexpr std::uint64_t HUMAN_MANAGER = 0xf706b0;

// Sums and products are formed in 64 bits and cut to the low 32, so 2147483647 + 1 becomes
// −2147483648 without signed overflow.
std::int32_t wrapping(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The processor's conversion of (float f) times the game's float constant at `rva`.
Ported<std::int32_t> scaled(const reader::MemorySource& source, std::uint64_t module_base, std::int32_t f,
                            std::uint64_t rva) {
    const float constant = TRY(read_f32(source, records::global_address(module_base, rva), "float constant"));
    return truncating_to_i32(static_cast<float>(f) * constant);
}

// The last steps of the record value: scaled by 0x4d8b628 when flag 0x10000000 asks for it.
Ported<std::optional<std::int32_t>> final_value(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint32_t flags, std::int32_t f) {
    const std::int32_t y = TRY(scaled(source, module_base, f, 0x4d8b628));
    return std::optional<std::int32_t>{(flags & 0x10000000) != 0 ? y : f};
}

// The object pointer of table entry `id` of the table at `table_rva` ("person slot" or "club slot"), 0 for
// no entry.
Ported<std::optional<std::uint64_t>> slot_of(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t table_rva, std::uint32_t id, Refusal label) {
    const std::optional<std::uint64_t> entry =
        TRY(global_table_lookup(source, module_base, table_rva, static_cast<std::int32_t>(id)));
    // An id without an entry gives nothing, while an entry holding a null pointer gives 0, so
    // callers have to allow for both.
    if (!entry) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>{TRY(read_u64(source, *entry, label))};
}

} // namespace manager_terms
} // namespace

// Looks first in the vector at table +0x60 and, when the id lies beyond it, in the alternative one
// reached through +0x80. A non-zero switch byte skips the first vector altogether, and a null
// table or a negative id gives nothing.
Ported<std::optional<std::uint64_t>> object_table_entry(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint64_t table_rva,
                                                        std::int32_t id) {
    if (id < 0) return std::optional<std::uint64_t>{};
    auto table = TRY(read_u64(source, records::global_address(module_base, table_rva), "object table"));
    if (table == 0) return std::optional<std::uint64_t>{};
    auto alternative_only =
        TRY(read_u8(source, records::global_address(module_base, OBJECT_TABLE_SWITCH_RVA), "G 0x5820e20"));
    if (alternative_only == 0) {
        auto begin = TRY(read_u64(source, table + 0x60, "table +0x60"));
        auto end = TRY(read_u64(source, table + 0x68, "table +0x68"));
        auto entry = TRY(records::vector_entry(source, begin, end, id));
        // An id inside the main vector is final even when its pointer is 0; the alternative is
        // tried only for an id out of range.
        if (entry) return entry;
    }
    auto alternative = TRY(read_u64(source, table + 0x80, "table +0x80"));
    auto begin = TRY(read_u64(source, alternative, "table alt begin"));
    auto end = TRY(read_u64(source, alternative + 8, "table alt end"));
    if (begin == end) return std::optional<std::uint64_t>{};
    return records::vector_entry(source, begin, end, id);
}

// Resolves the record's ids to objects and checks them against the person's present state: same
// club, same linked object, at most 89 days old, and not older than the contract where its kind
// calls for that. The checks run in order and the first that fails gives false. An unknown class
// refuses instead, because the distance to the person would not be known.
Ported<bool> record_is_current(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t record) {
    auto entry =
        TRY(records::entry_of_id(source, module_base, PERSON_TABLE_RVA, record + 0x1bc, "record +0x1bc"));
    if (entry == 0) return false;
    auto family = TRY(virtual_target(source, entry, 0x508, module_base, "entry vt+0x508"));
    if (family != 0x166c0a0 && family != 0x3b57510) return refuse("entry vt+0x508: untranscribed class");
    auto full = TRY(virtual_target(source, entry, 0x680, module_base, "entry vt+0x680"));
    // The target in slot 0x680 tells how far the table's entry lies inside the person: 0x288 or
    // 0x380 bytes, taken off once the vtordisp is undone.
    std::uint64_t distance = 0;
    if (full == 0x166cb30)
        distance = 0x288;
    else if (full == 0x3b58210)
        distance = 0x380;
    else
        return refuse("entry vt+0x680: untranscribed class");
    auto person = TRY(vtordisp_back(source, entry)) - distance;
    if (person == 0) return false;

    auto current_club = TRY(person_contract_team(source, module_base, person)).value_or(0);
    auto record_club =
        TRY(records::entry_of_id(source, module_base, CLUB_TABLE_RVA, record + 0x1c0, "record +0x1c0"));
    // A person without a team and a record whose club id finds no entry both give 0 and therefore
    // agree.
    if (current_club != record_club) return false;

    auto base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    auto linked = TRY(read_u64(source, base + 0xf0, "person +0xf0"));
    if (linked == 0) return false;
    auto id = TRY(read_u32(source, record + 0x1b8, "record +0x1b8"));
    auto named =
        TRY(object_table_entry(source, module_base, PERSON_TABLE_RVA, static_cast<std::int32_t>(id)));
    // The table entry points 0xc0 bytes into the linked object, so the link has to be moved by
    // that much before the two are compared.
    if (!named || *named != linked + 0xc0) return false;

    auto today_day =
        TRY(read_u16(source, records::global_address(module_base, records::TODAY_DAY_RVA), "date day"));
    auto today_year =
        TRY(read_u16(source, records::global_address(module_base, records::TODAY_YEAR_RVA), "date year"));
    auto record_day = TRY(read_u16(source, record + 0x1f0, "record day"));
    auto record_year = TRY(read_u16(source, record + 0x1f2, "record year"));
    std::int64_t day_now = today_day & records::DAY_BITS;
    std::int64_t day_then = record_day & records::DAY_BITS;
    // From day 330 of one year to day 10 of the next, `later` holds, `years` is 1 and the age is
    // 10 − 330 + 365 = 45. A record dated after today gets a negative age and passes the limit
    // test.
    bool later = today_year > record_year || (today_year == record_year && day_now >= day_then);
    std::int64_t years = today_year > record_year ? today_year - record_year : record_year - today_year;
    std::int64_t age = day_now - day_then + (later ? 365 : -365) * years;
    if (age > records::MAX_RECORD_AGE) return false;

    auto contract = TRY(read_u64(source, base + 0x88, "person contract"));
    if (contract == 0) return true;
    // A non-zero contract kind, like no contract at all, accepts the record without comparing
    // dates; only kind 0 needs the start date.
    if (TRY(contract_kind(source, module_base, contract)) != 0) return true;
    auto start_day = TRY(read_u16(source, contract + 0x44, "contract start day"));
    auto start_year = TRY(read_u16(source, contract + 0x46, "contract start year"));
    // Years decide first, and days only within the same year. The record may date from the very
    // day the contract starts: start day 120 accepts record day 120 and rejects 119.
    if (start_year > record_year) return false;
    if (start_year < record_year) return true;
    auto day_again = TRY(read_u16(source, record + 0x1f0, "record day"));
    return (day_again & records::DAY_BITS) >= (start_day & records::DAY_BITS);
}

// Walks the pointer list at holder +0xf0 and returns the first record that names the person and is
// current. An outdated match does not end the walk, so a later record on the same person can still
// be found. The team has to pass its two tests before the list is read.
Ported<std::optional<std::uint64_t>> find_person_record(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint64_t holder,
                                                        std::uint64_t sub_object, std::uint64_t team) {
    if (TRY(read_u8(source, team + 0x2f, "TEAM +0x2f")) != 0) return std::optional<std::uint64_t>{};
    if (TRY(read_u64(source, team + 0x30, "TEAM +0x30")) == 0) return std::optional<std::uint64_t>{};
    auto begin = TRY(read_u64(source, holder + 0xf0, "records begin"));
    auto end = TRY(read_u64(source, holder + 0xf8, "records end"));
    // Has to come before the walk, which stops only when `slot` equals `end`: a range that runs
    // backwards or is not a multiple of 8 would step past it.
    if (end < begin || (end - begin) % 8 != 0 || end - begin > MAX_RECORD_LIST_BYTES)
        return refuse("records bounds");
    for (std::uint64_t slot = begin; slot != end; slot += 8) {
        auto record = TRY(read_u64(source, slot, "record"));
        if (record == 0) continue;
        auto entry =
            TRY(records::entry_of_id(source, module_base, PERSON_TABLE_RVA, record + 0x1bc, "record +0x1bc"));
        if (entry == 0 || entry != sub_object) continue;
        if (TRY(record_is_current(source, module_base, record))) return std::optional<std::uint64_t>{record};
    }
    return std::optional<std::uint64_t>{};
}

Ported<std::optional<std::uint64_t>> first_team_manager_record(const reader::MemorySource& source,
                                                               std::uint64_t module_base,
                                                               std::uint64_t person, std::uint64_t team,
                                                               std::uint64_t club) {
    auto first_team = TRY(read_pair(source, club + 0x18, "club teams")).value_or(0);
    if (first_team == 0) return std::optional<std::uint64_t>{};
    auto manager = TRY(read_u64(source, first_team + 0x80, "team0 +0x80"));
    if (manager == 0) return std::optional<std::uint64_t>{};
    auto sub_object = TRY(virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    if (TRY(virtual_target(source, sub_object, 0x1a8, module_base, "manager vt+0x1a8")) != 0xf6e340)
        return refuse("manager vt+0x1a8: untranscribed class");
    if (TRY(virtual_target(source, sub_object, 0x698, module_base, "manager vt+0x698")) != 0xf706a0)
        return refuse("manager vt+0x698: untranscribed class");
    auto adjusted = TRY(vtordisp_back(source, sub_object));
    if (adjusted == 0x440) return std::optional<std::uint64_t>{};
    auto list_offset = TRY(read_u8(source, team + 0x2f, "TEAM +0x2f")) == 0 ? 0xbd8 : 0xdb8;
    // The label counts from the start of the complete object, which lies 0x440 below the adjusted
    // address: 0x440 − 0xb8 = 0x388.
    auto area = TRY(read_u64(source, adjusted - 0xb8, "human +0x388"));
    auto person_sub_object = TRY(person_vbase4(source, person));
    return find_person_record(source, module_base, area + list_offset, person_sub_object, team);
}

// Turns the record's flags into a value based on `c`, testing three groups of bits in order of
// precedence; the first that applies decides. A value of 0 becomes nothing before the last
// scaling, and manager_records takes nothing as no change.
Ported<std::optional<std::int32_t>> jump_table_float_constant(const reader::MemorySource& source,
                                                              std::uint64_t module_base, std::uint32_t flags,
                                                              std::uint8_t a, std::uint8_t b,
                                                              std::int32_t c) {
    using manager_terms::wrapping;
    const std::optional<std::int32_t> nothing;
    // 0x1c0000 joins the bits 0x100000, 0x80000 and 0x40000. With c = 120 they give −360, −240 and
    // 120, the higher bit winning when several are set. When `a` is not 1 these bits are ignored
    // and the next group is tried.
    if (a == 1 && (flags & 0x1c0000) != 0) {
        std::int32_t f = c;
        if ((flags & 0x100000) != 0)
            f = wrapping(-3 * std::int64_t{c});
        else if ((flags & 0x80000) != 0)
            f = wrapping(-2 * std::int64_t{c});
        if (f == 0) return nothing;
        return manager_terms::final_value(source, module_base, flags, f);
    }
    if ((flags & 0x200000) != 0) {
        const std::int32_t f = TRY(manager_terms::scaled(source, module_base, c, 0x4c643e0));
        if (f == 0) return nothing;
        return manager_terms::final_value(source, module_base, flags, f);
    }
    if ((flags & 0x8000000) == 0) return nothing;
    // Integer division drops the remainder toward zero: 119 gives 5, and anything from −19 to 19
    // gives 0.
    std::int32_t f = c / 20;
    // Only `b` from 1 to 4 has a table entry, picked as b − 1; with another `b`, or an `a` other
    // than 1, this step is left out.
    if (a == 1 && b >= 1 && b <= 4) {
        switch (TRY(jump_table_case(source, module_base, manager_terms::VALUE_TABLE_RVA, b - 1u))) {
        case 0x37649c1:
            f = wrapping(2 * std::int64_t{f});
            break;
        case 0x3764a58:
            f = TRY(manager_terms::scaled(source, module_base, f, 0x4c00150));
            break;
        case 0x3764a67:
            f = TRY(manager_terms::scaled(source, module_base, f, 0x4c074f4));
            break;
        case 0x3764a7b: {
            const std::int32_t g = TRY(manager_terms::scaled(source, module_base, f, 0x4c2a5f0));
            f = wrapping(std::int64_t{f} * g);
            break;
        }
        default:
            return refuse("0x3764810 jump table: unexpected target");
        }
    }
    if ((flags & 0x20000000) != 0) f = TRY(manager_terms::scaled(source, module_base, f, 0x4d8e5d8));
    if (f == 0) return nothing;
    return manager_terms::final_value(source, module_base, flags, f);
}

// The service is read only to confirm that its slot holds the expected routine; the attribute
// comes from the manager's own data. `index` is not checked against a limit, so the caller has to
// pass a valid one.
Ported<std::uint16_t> human_attribute(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t manager, std::uint32_t index) {
    const std::uint64_t service = TRY(read_u64(
        source, records::global_address(module_base, manager_terms::ATTRIBUTE_SERVICE_RVA), "G 0x581f308"));
    TRY_VOID(expect_virtual_target(source, service, 0xa0, module_base, 0x389ece0, "G 0x581f308 vt+0xa0"));
    const std::uint64_t m = TRY(virtual_base(source, manager, 0, 4, "manager vbtable"));
    const std::uint64_t kind = TRY(virtual_slot_rva(source, m, 0x6a0, module_base, "manager vt+0x6a0"));
    if (kind == manager_terms::NON_HUMAN_MANAGER)
        return refuse("0x389ece0 non-human attribute branch not ported");
    if (kind != manager_terms::HUMAN_MANAGER) return refuse("manager vt+0x6a0: untranscribed class");
    const std::uint64_t adjusted = TRY(vtordisp_back(source, m));
    if (adjusted == 0x440) return refuse("0x389ece0 non-human attribute branch not ported");
    const std::uint64_t data = TRY(read_u64(source, adjusted - 0xb8, "human +0x388"));
    return read_u16(source, data + 0x111a + 2 * std::uint64_t{index}, "human attribute");
}

// Adds up to two gains to the score. A missing first team or manager leaves it as it is, but a
// manager for whom human_attribute refuses makes the whole call refuse, because attribute 22 is
// needed on every path past those exits.
Ported<std::int32_t> club_teams_manager(const reader::MemorySource& source, EvalContext context,
                                        std::int32_t s) {
    using manager_terms::wrapping;
    if (s < -99'999) return s;
    const std::uint64_t team = TRY(read_pair(source, context.club + 0x18, "club teams")).value_or(0);
    if (team == 0) return s;
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team0 +0x80"));
    if (manager == 0) return s;
    const std::uint64_t base = context.module_base;
    TRY_VOID(expect_virtual_target(source, context.person, 0x348, base, 0x1669020, "person vt+0x348"));
    if (static_cast<std::int8_t>(TRY(read_u8(source, context.person + 0x150, "C +0x150"))) >= 15) {
        const std::uint16_t a39 = TRY(human_attribute(source, base, manager, 39));
        // Attribute 39 has to be at least 700 as a signed number, so taking 500 off cannot go
        // below zero: 820 adds 320.
        if (static_cast<std::int16_t>(a39) >= 700 &&
            static_cast<std::int8_t>(TRY(read_u8(source, manager + 0x2b, "manager +0x2b"))) >= 73)
            s = wrapping(std::int64_t{s} + static_cast<std::uint16_t>(a39 - 500));
    }
    const std::uint16_t a22 = TRY(human_attribute(source, base, manager, 22));
    // This exit keeps a gain from attribute 39, already in `s`.
    if (static_cast<std::int16_t>(a22) < 700) return s;
    const std::uint64_t v = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint8_t age = TRY(person_age(source, context.person, base, context.day, context.year));
    // 700 gives 20 and 755 gives 25, the remainder being dropped.
    const std::int64_t g = static_cast<std::uint16_t>(a22 - 500) / 10;
    // Under 24 the byte at +0x51 is the factor: 12 with g = 25 adds 300.
    if (age < 24) {
        const std::uint8_t w = TRY(read_u8(source, v + 0x51, "person +0x51"));
        return wrapping(std::int64_t{s} + std::int64_t{w} * g);
    }
    if (context.fifth_argument() > 7) return s;
    const std::uint64_t y = TRY(virtual_base(source, v + 0x10, 0, 4, "person +0x10 vbtable"));
    // Only 0 to 6 lead on, so as long as the second call agrees the factor runs from 20 down to
    // 14: an answer of 4 with g = 25 adds 16 × 25 = 400.
    if (TRY(person_vcall_5a0(source, y, base)) > 6) return s;
    const std::uint8_t r2 = TRY(person_vcall_5a0(source, y, base));
    return wrapping(std::int64_t{s} + (20 - std::int64_t{r2}) * g);
}

// Applies the rules of record_is_current, but takes persons and clubs through slot_of and the
// person's present club through contract_vcall_slots. A rule changed in one has to be changed in
// the other for the two to keep agreeing.
Ported<bool> manager_record_current(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t record) {
    const std::uint32_t id = TRY(read_u32(source, record + 0x1bc, "record +0x1bc"));
    const std::optional<std::uint64_t> person =
        TRY(manager_terms::slot_of(source, module_base, PERSON_TABLE_RVA, id, "person slot"));
    if (!person || *person == 0) return false;
    const std::uint64_t family =
        TRY(virtual_slot_rva(source, *person, 0x508, module_base, "person vt+0x508"));
    if (family != 0x166c0a0 && family != 0x3b57510) return refuse("person vt+0x508: untranscribed class");
    const std::uint64_t full = TRY(person_vcall_680(source, *person, module_base));
    if (full == 0) return false;
    const std::uint64_t v = TRY(virtual_base(source, full, 8, 8, "person vbtable"));
    const std::uint64_t current_club =
        TRY(read_team_club(source, TRY(contract_vcall_slots(source, v + 8, module_base))));
    const std::uint32_t club_id = TRY(read_u32(source, record + 0x1c0, "record +0x1c0"));
    const std::uint64_t record_club =
        TRY(manager_terms::slot_of(source, module_base, CLUB_TABLE_RVA, club_id, "club slot")).value_or(0);
    if (current_club != record_club) return false;

    const std::uint64_t linked = TRY(read_u64(source, v + 0xf0, "person +0xf0"));
    if (linked == 0) return false;
    const std::uint32_t linked_id = TRY(read_u32(source, record + 0x1b8, "record +0x1b8"));
    const std::optional<std::uint64_t> named =
        TRY(manager_terms::slot_of(source, module_base, PERSON_TABLE_RVA, linked_id, "person slot"));
    if (!named || *named != linked + 0xc0) return false;

    const std::uint16_t today_day =
        TRY(read_u16(source, records::global_address(module_base, records::TODAY_DAY_RVA), "today day"));
    const std::uint16_t today_year =
        TRY(read_u16(source, records::global_address(module_base, records::TODAY_YEAR_RVA), "today year"));
    const std::uint16_t record_day = TRY(read_u16(source, record + 0x1f0, "record day"));
    const std::uint16_t record_year = TRY(read_u16(source, record + 0x1f2, "record year"));
    // The signed difference in years covers both directions: day 300 of last year seen on day 20
    // gives 365 + 20 − 300 = 85, which holds, while day 290 gives 95 and does not.
    const std::int64_t age = (std::int64_t{today_year} - record_year) * 365 +
                             (today_day & records::DAY_BITS) - (record_day & records::DAY_BITS);
    if (age > records::MAX_RECORD_AGE) return false;

    const std::uint64_t contract = TRY(read_u64(source, v + 0x88, "person contract"));
    if (contract == 0) return true;
    if (TRY(contract_vcall_88(source, contract, module_base))) return true;
    const std::uint16_t start_year = TRY(read_u16(source, contract + 0x46, "contract start year"));
    const std::uint16_t year_again = TRY(read_u16(source, record + 0x1f2, "record year"));
    if (start_year > year_again) return false;
    if (start_year < year_again) return true;
    const std::uint16_t start_day = TRY(read_u16(source, contract + 0x44, "contract start day"));
    const std::uint16_t day_again = TRY(read_u16(source, record + 0x1f0, "record day"));
    return (start_day & records::DAY_BITS) <= (day_again & records::DAY_BITS);
}

// Expects `person` as the pointer that the person table's slot holds, here the result of
// person_vbase4 and not the evaluator's own person address, because the two are compared directly.
Ported<std::optional<std::uint64_t>> find_manager_record(const reader::MemorySource& source,
                                                         std::uint64_t module_base, std::uint64_t container,
                                                         std::uint64_t person, std::uint64_t first_team) {
    const std::optional<std::uint64_t> none;
    if (TRY(read_u8(source, first_team + 0x2f, "team0 +0x2f")) != 0) return none;
    if (TRY(read_u64(source, first_team + 0x30, "team0 club")) == 0) return none;
    const std::uint64_t begin = TRY(read_u64(source, container + 0xf0, "records begin"));
    const std::uint64_t end = TRY(read_u64(source, container + 0xf8, "records end"));
    if (end < begin || (end - begin) % 8 != 0 || end - begin > MAX_RECORD_LIST_BYTES)
        return refuse("manager records bounds");
    for (std::uint64_t slot = begin; slot != end; slot += 8) {
        const std::uint64_t record = TRY(read_u64(source, slot, "record"));
        if (record == 0) continue;
        const std::uint32_t id = TRY(read_u32(source, record + 0x1bc, "record +0x1bc"));
        const std::optional<std::uint64_t> named =
            TRY(manager_terms::slot_of(source, module_base, PERSON_TABLE_RVA, id, "person slot"));
        if (!named || *named != person) continue;
        if (TRY(manager_record_current(source, module_base, record)))
            return std::optional<std::uint64_t>{record};
    }
    return none;
}

// Adds the value of the manager's current record on the person, if there is one. The limit is one
// lower than in club_teams_manager: at −100000 this still runs, while that one already returns.
Ported<std::int32_t> manager_records(const reader::MemorySource& source, EvalContext context,
                                     std::int32_t s) {
    if ((context.flags & 0x400) != 0 || s < -100'000) return s;
    const std::uint64_t base = context.module_base;
    const std::uint64_t team = TRY(read_pair(source, context.club + 0x18, "club teams")).value_or(0);
    if (team == 0) return s;
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team0 +0x80"));
    if (manager == 0) return s;
    const std::uint64_t m = TRY(virtual_base(source, manager, 0, 4, "manager vbtable"));
    const std::uint64_t slot_1a8 = TRY(virtual_slot_rva(source, m, 0x1a8, base, "manager vt+0x1a8"));
    // Here and at slot 0x698 one other target is known and simply leaves the score alone. Any
    // further one refuses, since the reads below are meant for a single class.
    if (slot_1a8 == 0xfd0190) return s;
    if (slot_1a8 != 0xf6e340) return refuse("manager vt+0x1a8: untranscribed class");
    const std::uint64_t slot_698 = TRY(virtual_slot_rva(source, m, 0x698, base, "manager vt+0x698"));
    if (slot_698 == 0x5ff810) return s;
    if (slot_698 != 0xf706a0) return refuse("manager vt+0x698: untranscribed class");
    const std::uint64_t adjusted = TRY(vtordisp_back(source, m));
    if (adjusted == 0x440) return s;

    const std::uint64_t again = TRY(read_pair(source, context.club + 0x18, "club teams")).value_or(0);
    if (again == 0) return s;
    const std::uint64_t person = TRY(person_vbase4(source, context.person));
    const std::uint8_t other_kind = TRY(read_u8(source, again + 0x2f, "team0 +0x2f"));
    const std::uint64_t data = TRY(read_u64(source, adjusted - 0xb8, "manager +0x388"));
    const std::optional<std::uint64_t> record =
        TRY(find_manager_record(source, base, data + (other_kind == 0 ? 0xbd8 : 0xdb8), person, again));
    if (!record) return s;
    const std::uint32_t flags = TRY(read_u32(source, *record + 0x1ec, "record +0x1ec"));
    const std::uint8_t a = TRY(read_u8(source, *record + 0x206, "record +0x206"));
    const std::uint8_t b = TRY(read_u8(source, *record + 0x208, "record +0x208"));
    const auto c = static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x260, "C +0x260")));
    const std::optional<std::int32_t> value = TRY(jump_table_float_constant(source, base, flags, a, b, c));
    if (!value) return s;
    return manager_terms::wrapping(std::int64_t{s} + *value);
}

} // namespace tessary::interest27::native
