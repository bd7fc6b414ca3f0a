#include "interest27/native/person_item_lists.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_record_lookup.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

namespace {
namespace person_item_lists {

// The slot-0x438 classes and where each keeps its vbptr and its list, below the sub-object less its
// vtordisp.
struct ListClass {
    std::uint64_t rva;
    std::uint64_t vbptr_below;
    std::uint64_t list_below;
};
constexpr std::array<ListClass, 2> LIST_CLASSES = {{{0x166bc20, 0x280, 0x210}, {0x3b56f50, 0x378, 0x308}}};

// Entry types whose record kind is not asked.
constexpr std::array<std::uint8_t, 7> UNCOUNTED_TYPES = {2, 3, 4, 15, 16, 20, 25};

// The record kind the game treats like the uncounted types.
constexpr std::uint8_t UNCOUNTED_KIND = 7;

constexpr std::uint64_t ITEMS_CHECK_OBJECT_RVA = 0x581f370;
constexpr std::uint64_t PERSON_ITEMS_CLASS_RVA = 0x162b200;
constexpr std::uint64_t GLOBAL_ITEMS_CLASS_RVA = 0x377a860;

// The person's item list at +0xf8: where its items begin and how many there are (none for a null list).
struct ItemList {
    std::uint64_t begin = 0;
    std::uint64_t count = 0;
};

Ported<ItemList> read_item_list(const reader::MemorySource& source, std::uint64_t person) {
    const std::uint64_t list = TRY(read_u64(source, person + 0xf8, "C +0xf8"));
    if (list == 0) return ItemList{};
    const std::uint64_t begin = TRY(read_u64(source, list + 0x18, "C +0xf8 list begin"));
    const std::uint64_t end = TRY(read_u64(source, list + 0x20, "C +0xf8 list end"));
    // An end below the begin counts as more items than any list holds.
    const std::uint64_t count = (end - begin) / 8;
    if (count > MAX_TABLE_ENTRIES) return refuse("C +0xf8 list bounds");
    return ItemList{begin, count};
}

// What one entry number decides: nothing (go on), or the answer.
Ported<std::optional<bool>> check_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t table, std::int32_t number) {
    if (number < 0) return std::nullopt;
    const std::uint64_t begin = TRY(read_u64(source, table + 0x8, "table begin"));
    const std::uint64_t end = TRY(read_u64(source, table + 0x10, "table end"));
    // An end below the begin counts as more entries than any table holds.
    const std::uint64_t count = (end - begin) / 8;
    if (count > MAX_TABLE_ENTRIES) return refuse("table bounds");
    const auto index = static_cast<std::uint64_t>(number);
    if (index >= count) return std::nullopt;
    const std::uint64_t entry = TRY(read_u64(source, begin + 8 * index, "table entry"));
    if (entry == 0) return std::nullopt;
    const auto references = static_cast<std::int32_t>(TRY(read_u32(source, entry + 0x8, "entry refcount")));
    const std::uint8_t type = TRY(read_u8(source, entry + 0x8d, "entry +0x8d"));
    bool counted = std::ranges::find(UNCOUNTED_TYPES, type) == UNCOUNTED_TYPES.end();
    // The table's records are known by the five classes of the manager records' form.
    if (counted)
        counted = TRY(record_kind(source, module_base, RecordLookupForm::Manager, entry)) != UNCOUNTED_KIND;
    if (counted) {
        if (references != 0) return true;
        return refuse("0x1a8a9d0: refcount reaches 0, destructor (0x1a8aa98)");
    }
    if (references == 0) return refuse("0x1a8a9d0: refcount reaches 0, destructor (0x1a8aa6b)");
    return std::nullopt;
}

} // namespace person_item_lists
} // namespace

Ported<bool> person_438_entries_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t table, std::uint64_t sub_object) {
    using namespace person_item_lists;
    const std::uint64_t rva = TRY(virtual_target(source, sub_object, 0x438, module_base, "person vt+0x438"));
    const auto known = std::ranges::find(LIST_CLASSES, rva, &ListClass::rva);
    if (known == LIST_CLASSES.end()) return refuse("person vt+0x438: untranscribed class");

    const std::uint64_t adjusted = TRY(vtordisp_back(source, sub_object));
    const std::uint64_t vbtable =
        TRY(read_u64(source, adjusted - known->vbptr_below, "person vt+0x438 vbtable"));
    const auto displacement =
        static_cast<std::int32_t>(TRY(read_u32(source, vbtable + 8, "person vt+0x438 vbtable[8]")));
    const std::uint64_t list = TRY(read_u64(
        source, adjusted - known->list_below + static_cast<std::uint64_t>(std::int64_t{displacement}),
        "person vt+0x438 value"));
    if (list == 0) return false;

    const std::uint64_t begin = TRY(read_u64(source, list, "vt+0x438 list begin"));
    std::uint64_t end = TRY(read_u64(source, list + 8, "vt+0x438 list end"));
    if (begin == end) return false;
    // The list is walked until the next entry lies at its end, read afresh after each entry; a list that
    // ends before its begin or between two entries runs into the bound.
    for (std::uint64_t at = begin, walked = 0;; at += 4, ++walked) {
        if (walked == MAX_PERSON_LIST_ENTRIES) return refuse("vt+0x438 list bounds");
        const auto number = static_cast<std::int32_t>(TRY(read_u32(source, at, "vt+0x438 index")));
        const std::optional<bool> answer = TRY(check_entry(source, module_base, table, number));
        if (answer) return *answer;
        end = TRY(read_u64(source, list + 8, "vt+0x438 list end"));
        if (at + 4 == end) return false;
    }
}

Ported<void> person_f8_items_check(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person) {
    using namespace person_item_lists;
    TRY_VOID(expect_virtual_target(source, person, 0x248, module_base, PERSON_ITEMS_CLASS_RVA,
                                   "person vt+0x248: untranscribed class"));
    const ItemList items = TRY(read_item_list(source, person));
    for (std::uint64_t k = items.count; k-- > 0;) {
        const std::uint64_t item = TRY(read_u64(source, items.begin + 8 * k, "C +0xf8 list item"));
        // The game reads the type of a null item too, which cannot be read.
        if (item == 0) return refuse("list item +5");
        if (TRY(read_u8(source, item + 5, "list item +5")) == 0x19)
            return refuse("0x162b200 @0x162b519: type-0x19 item not executed");
    }
    return {};
}

Ported<void> global_f8_items_check(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person) {
    using namespace person_item_lists;
    const std::uint64_t object =
        TRY(read_u64(source, module_base + to_build_rva(ITEMS_CHECK_OBJECT_RVA), "G 0x581f370"));
    TRY_VOID(expect_virtual_target(source, object, 0x260, module_base, GLOBAL_ITEMS_CLASS_RVA,
                                   "G 0x581f370 vt+0x260: untranscribed class"));
    const ItemList items = TRY(read_item_list(source, person));
    if (items.count == 0) return {};
    if (TRY(read_u64(source, items.begin, "C +0xf8 list [0]")) == 0) return {};
    for (std::uint64_t k = items.count; k-- > 0;) {
        const ItemList again = TRY(read_item_list(source, person));
        if (k >= again.count) continue;
        const std::uint64_t item = TRY(read_u64(source, again.begin + 8 * k, "C +0xf8 list item"));
        if (item == 0) continue;
        const auto type = static_cast<std::int8_t>(TRY(read_u8(source, item + 5, "list item +5")));
        if (type >= 0x1a) return refuse("0x377a860 @0x377a9c3: item type ≥ 0x1a not executed");
    }
    return {};
}

} // namespace tessary::interest27::native
