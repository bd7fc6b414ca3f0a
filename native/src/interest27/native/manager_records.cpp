#include "interest27/native/manager_records.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/score_person_club.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace records {

constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;

// The oldest a record may be, in days, and still hold.
constexpr std::int64_t MAX_RECORD_AGE = 89;
constexpr std::uint16_t DAY_BITS = 0x1ff;

std::uint64_t global_address(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// The person-table or club-table entry of the 32-bit id at `address`, 0 when the table holds none.
Ported<std::uint64_t> entry_of_id(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t table_rva, std::uint64_t address, Refusal label) {
    auto id = TRY(read_u32(source, address, label));
    auto entry = TRY(object_table_entry(source, module_base, table_rva, static_cast<std::int32_t>(id)));
    return entry.value_or(0);
}

// The pointer at index `id` of the vector whose begin and end are given, when the id lies inside it.
Ported<std::optional<std::uint64_t>> vector_entry(const reader::MemorySource& source, std::uint64_t begin,
                                                  std::uint64_t end, std::int32_t id) {
    if (static_cast<std::uint64_t>(id) >= (end - begin) / 8) return std::optional<std::uint64_t>{};
    auto entry = TRY(read_u64(source, begin + 8 * static_cast<std::uint64_t>(id), "table entry"));
    return std::optional<std::uint64_t>{entry};
}

} // namespace records
} // namespace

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
        if (entry) return entry;
    }
    auto alternative = TRY(read_u64(source, table + 0x80, "table +0x80"));
    auto begin = TRY(read_u64(source, alternative, "table alt begin"));
    auto end = TRY(read_u64(source, alternative + 8, "table alt end"));
    if (begin == end) return std::optional<std::uint64_t>{};
    return records::vector_entry(source, begin, end, id);
}

Ported<bool> record_is_current(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t record) {
    auto entry =
        TRY(records::entry_of_id(source, module_base, PERSON_TABLE_RVA, record + 0x1bc, "record +0x1bc"));
    if (entry == 0) return false;
    auto family = TRY(virtual_target(source, entry, 0x508, module_base, "entry vt+0x508"));
    if (family != 0x166c0a0 && family != 0x3b57510) return refuse("entry vt+0x508: untranscribed class");
    auto full = TRY(virtual_target(source, entry, 0x680, module_base, "entry vt+0x680"));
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
    if (current_club != record_club) return false;

    auto base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    auto linked = TRY(read_u64(source, base + 0xf0, "person +0xf0"));
    if (linked == 0) return false;
    auto id = TRY(read_u32(source, record + 0x1b8, "record +0x1b8"));
    auto named =
        TRY(object_table_entry(source, module_base, PERSON_TABLE_RVA, static_cast<std::int32_t>(id)));
    if (!named || *named != linked + 0xc0) return false;

    auto today_day =
        TRY(read_u16(source, records::global_address(module_base, records::TODAY_DAY_RVA), "date day"));
    auto today_year =
        TRY(read_u16(source, records::global_address(module_base, records::TODAY_YEAR_RVA), "date year"));
    auto record_day = TRY(read_u16(source, record + 0x1f0, "record day"));
    auto record_year = TRY(read_u16(source, record + 0x1f2, "record year"));
    std::int64_t day_now = today_day & records::DAY_BITS;
    std::int64_t day_then = record_day & records::DAY_BITS;
    bool later = today_year > record_year || (today_year == record_year && day_now >= day_then);
    std::int64_t years = today_year > record_year ? today_year - record_year : record_year - today_year;
    std::int64_t age = day_now - day_then + (later ? 365 : -365) * years;
    if (age > records::MAX_RECORD_AGE) return false;

    auto contract = TRY(read_u64(source, base + 0x88, "person contract"));
    if (contract == 0) return true;
    if (TRY(contract_kind(source, module_base, contract)) != 0) return true;
    auto start_day = TRY(read_u16(source, contract + 0x44, "contract start day"));
    auto start_year = TRY(read_u16(source, contract + 0x46, "contract start year"));
    if (start_year > record_year) return false;
    if (start_year < record_year) return true;
    auto day_again = TRY(read_u16(source, record + 0x1f0, "record day"));
    return (day_again & records::DAY_BITS) >= (start_day & records::DAY_BITS);
}

Ported<std::optional<std::uint64_t>> find_person_record(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint64_t holder,
                                                        std::uint64_t sub_object, std::uint64_t team) {
    if (TRY(read_u8(source, team + 0x2f, "TEAM +0x2f")) != 0) return std::optional<std::uint64_t>{};
    if (TRY(read_u64(source, team + 0x30, "TEAM +0x30")) == 0) return std::optional<std::uint64_t>{};
    auto begin = TRY(read_u64(source, holder + 0xf0, "records begin"));
    auto end = TRY(read_u64(source, holder + 0xf8, "records end"));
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
    auto area = TRY(read_u64(source, adjusted - 0xb8, "human +0x388"));
    auto person_sub_object = TRY(person_vbase4(source, person));
    return find_person_record(source, module_base, area + list_offset, person_sub_object, team);
}

} // namespace tessary::interest27::native
