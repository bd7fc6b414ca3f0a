#include "interest27/native/contract_ring.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_expiry.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace ring_choices {

// Every choice point of the ring offers false, then true.
constexpr std::array<std::uint64_t, 2> CHOICES{0, 1};

// Item types the clause check passes over; codes that send it on; the clause types it looks for.
constexpr std::array<std::uint8_t, 4> PASSED_TYPES{8, 19, 20, 37};
constexpr std::array<std::uint16_t, 8> GOING_ON_CODES{2, 18, 39, 42, 60, 238, 239, 240};
constexpr std::uint8_t CLAUSE_38 = 0x38;
constexpr std::uint8_t CLAUSE_37 = 0x37;

// The lowest grade an item is asked about at; the clause check passes an item of that grade over after
// its point.
constexpr std::int8_t LOWEST_GRADE = -2;

constexpr std::uint8_t KIND_3 = 3;
constexpr std::uint8_t KIND_4 = 4;
constexpr std::uint8_t KIND_2 = 2;
constexpr std::uint8_t KIND_16 = 16;
constexpr std::int32_t RECENT_DAYS = 61;
constexpr std::int32_t DATE_GAP_CAP = 30000;
constexpr std::int32_t FAR_DAYS = 300;
constexpr std::uint8_t FLAG_57_BIT_3 = 0x08;

template <class T, std::size_t N> bool among(const std::array<T, N>& set, T value) {
    return std::ranges::find(set, value) != set.end();
}

// The oracle's answer at this point of the walk.
Ported<bool> choose() {
    return TRY(oracle::oracle_choose(oracle::thread_oracle_state(), CHOICES)) != 0;
}

Ported<std::uint64_t> slot_item(const reader::MemorySource& source, std::uint64_t slot) {
    return read_u64(source, slot, "ring item");
}

Ported<std::int8_t> item_grade(const reader::MemorySource& source, std::uint64_t item) {
    return static_cast<std::int8_t>(TRY(read_u8(source, item + 0x18, "ring item +0x18")));
}

Ported<std::uint8_t> item_type(const reader::MemorySource& source, std::uint64_t item) {
    return read_u8(source, item + 0x19, "ring item +0x19");
}

// The grade of a slot's item when it is undated and of grade -2 or more and its choice is false; nothing
// when it is passed over before or at the point.
Ported<std::optional<std::int8_t>> asked_grade(const reader::MemorySource& source, std::uint64_t item) {
    if (item == 0) return std::optional<std::int8_t>{};
    if (!TRY(ring_item_undated(source, item))) return std::optional<std::int8_t>{};
    const std::int8_t grade = TRY(item_grade(source, item));
    if (grade < LOWEST_GRADE) return std::optional<std::int8_t>{};
    if (TRY(choose())) return std::optional<std::int8_t>{};
    return std::optional<std::int8_t>{grade};
}

// Steps 2 and 3 of the clause check: whether the ring sends it on to the contract's own tests.
Ported<bool> ring_goes_on(const reader::MemorySource& source, const RingSlots& slots) {
    bool triggered = false;
    for (std::uint64_t slot : slots) {
        const std::uint64_t item = TRY(slot_item(source, slot));
        const std::optional<std::int8_t> grade = TRY(asked_grade(source, item));
        if (!grade) continue;
        const std::uint8_t type = TRY(item_type(source, item));
        if (*grade == LOWEST_GRADE || among(PASSED_TYPES, type)) continue;
        triggered = true;
        break;
    }
    if (!triggered) return true;
    for (std::uint64_t slot : slots) {
        const std::uint64_t item = TRY(slot_item(source, slot));
        if (item == 0 || !TRY(ring_item_undated(source, item))) continue;
        if (among(GOING_ON_CODES, TRY(read_u16(source, item + 0x14, "ring item +0x14")))) return true;
    }
    return false;
}

} // namespace ring_choices
} // namespace

Ported<std::optional<RingSlots>> contract_ring_slots(const reader::MemorySource& source,
                                                     std::uint64_t contract) {
    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract ring"));
    if (ring == 0) return std::optional<RingSlots>{};
    const std::uint8_t count = TRY(read_u8(source, ring, "ring count"));
    if (count == 0) return std::optional<RingSlots>{};
    const std::uint8_t head = TRY(read_u8(source, ring + 0x58, "ring head"));
    RingSlots slots;
    for (std::uint64_t i = count; i >= 1; --i) {
        std::uint64_t j = std::uint64_t{head} - 1 + i;
        if (j >= CONTRACT_RING_SLOTS) j -= CONTRACT_RING_SLOTS;
        slots.push_back(ring + 8 + 8 * j);
    }
    return std::optional<RingSlots>{slots};
}

Ported<bool> ring_item_undated(const reader::MemorySource& source, std::uint64_t item) {
    if (TRY(read_u16(source, item + 6, "ring item year")) != UNSET_DATE_YEAR) return false;
    return (TRY(read_u16(source, item + 4, "ring item day")) & GAME_DAY_MASK) == 1;
}

Ported<bool> contract_ring_clause_check(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t person, std::uint64_t contract) {
    using namespace ring_choices;
    const std::optional<RingSlots> slots = TRY(contract_ring_slots(source, contract));
    if (slots && !TRY(ring_goes_on(source, *slots))) return false;

    if (TRY(contract_clause_present(source, contract, CLAUSE_38))) return false;
    if (TRY(contract_clause_present(source, contract, CLAUSE_37))) return false;
    if (TRY(evaluator_contract_byte_c3(source, module_base, contract)) == KIND_3) return false;

    const std::uint64_t base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    const GameDate stored = TRY(read_game_date(source, base + 0xfc));
    if (TRY(days_since_game_date(source, module_base, stored.day, stored.year)) < RECENT_DAYS) return true;

    const std::uint8_t kind = TRY(evaluator_contract_byte_c3(source, module_base, contract));
    if (kind == KIND_4) return false;
    if (kind == KIND_2 || kind == KIND_16) return true;

    const GameDate day_2 = TRY(contract_date(source, module_base, contract));
    if ((day_2.day & GAME_DAY_MASK) == 2 && day_2.year == UNSET_DATE_YEAR) return false;
    if (TRY(contract_date_unset(source, contract))) return true;

    const GameDate end = TRY(contract_date(source, module_base, contract));
    const GameDate today = TRY(read_today_date(source, module_base));
    const std::int32_t gap =
        365 * (std::int32_t{end.year} - std::int32_t{today.year}) +
        (std::int32_t{end.day & GAME_DAY_MASK} - std::int32_t{today.day & GAME_DAY_MASK});
    // The game keeps the capped gap in 16 bits: a gap far in the past wraps to a positive one.
    const auto days = static_cast<std::int16_t>(std::min(gap, DATE_GAP_CAP));
    return days >= FAR_DAYS;
}

Ported<bool> contract_ring_best_item(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t contract) {
    using namespace ring_choices;
    if (TRY(choose())) return true;
    if ((TRY(evaluator_contract_byte_57(source, module_base, contract)) & FLAG_57_BIT_3) != 0) return true;
    const std::optional<RingSlots> slots = TRY(contract_ring_slots(source, contract));
    if (!slots) return false;

    std::optional<std::uint64_t> best;
    std::int8_t best_grade = -1;
    for (std::uint64_t slot : *slots) {
        const std::uint64_t item = TRY(slot_item(source, slot));
        const std::optional<std::int8_t> grade = TRY(asked_grade(source, item));
        if (!grade) continue;
        const std::uint8_t type = TRY(item_type(source, item));
        if (type != 19 && type != 20 && *grade >= best_grade) {
            best = item;
            best_grade = *grade;
        }
    }
    if (!best) return false;
    const std::int8_t grade = TRY(item_grade(source, *best));
    const std::uint8_t type = TRY(item_type(source, *best));
    if (grade > 4) return type != 12 && type != 37;
    if (grade == 3 || grade == 4) return type == 11 || type == 31;
    return false;
}

} // namespace tessary::interest27::native
