/*
 * Reads single facts from a contract at fixed offsets, standing in for the virtual getters the
 * game would call. Where a getter is replaced, the object's virtual slot is first compared with
 * the one known function, because the offset is only established for that class. The clause search
 * and the unset-date test read the fields without such a check. id_refs_release_check works on a
 * different structure: it walks a list of ids through the shared entry table, then looks at one
 * contract slot, and changes nothing on the way.
 */
#include "interest27/native/contract_accessors.hpp"

#include <algorithm>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

namespace {
namespace contract_accessors {

// These are the functions the checked virtual slots must hold. Each belongs to one slot and one
// field, so the function, the slot offset and the field offset have to change together.
constexpr std::uint64_t BYTE_54_FUNCTION = 0x319ad0;
constexpr std::uint64_t BYTE_57_FUNCTION = 0x319b20;
constexpr std::uint64_t BYTE_C3_FUNCTION = 0x319ab0;
constexpr std::uint64_t DATE_FUNCTION = 0x23ca7e0;
constexpr std::uint64_t TODAY_RVA = 0x57ca3b8;
// The flag of +0x2b that dates the contract a year from today.
constexpr std::uint8_t DATED_FROM_TODAY = 0x08;

// The game's shared entry table, and the class of a contract slot whose release releases nothing more.
constexpr std::uint64_t ENTRY_TABLE_RVA = 0x580ff30;
constexpr std::uint64_t RELEASED_SLOT_FUNCTION = 0x319a60;
constexpr std::uint8_t UNPORTED_ENTRY_TYPE = 0x13;

// Types outside the list keep their first match, whatever later clauses hold.
bool replaces_earlier(std::uint8_t type) {
    return std::ranges::find(CLAUSE_REPLACEMENT_TYPES, type) != CLAUSE_REPLACEMENT_TYPES.end();
}

} // namespace contract_accessors
} // namespace

// Once set, `match` is never cleared, so the answer is simply whether a clause of the type exists;
// replacement only moves which clause is held. Returning at the first match would give the same
// answer but skip the later reads, and with them any failure they would report.
Ported<bool> contract_clause_present(const reader::MemorySource& source, std::uint64_t contract,
                                     std::uint8_t type) {
    const GameVector clauses = TRY(read_vector(source, contract + 0x68, 8, "contract clauses"));
    std::optional<std::uint64_t> match;
    for (std::uint64_t i = 0; i < clauses.count; ++i) {
        const std::uint64_t clause = clauses.begin + 8 * i;
        if (TRY(read_u8(source, clause + 6, "clause type")) != type) continue;
        if (!match) {
            // The +4 word is read only for a replacement type that turns up again. It is signed:
            // 0xffff is -1 and keeps the earlier match, while 0 lets the later clause take over.
            match = clause;
        } else if (contract_accessors::replaces_earlier(type) &&
                   static_cast<std::int16_t>(TRY(read_u16(source, *match + 4, "clause +4"))) >= 0) {
            match = clause;
        }
    }
    return match.has_value();
}

Ported<std::uint8_t> contract_byte_54(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t contract) {
    // The check has to precede the read: in another class, +0x54 need not be the byte that the
    // getter returns.
    TRY_VOID(expect_virtual_target(source, contract, 0xf8, module_base, contract_accessors::BYTE_54_FUNCTION,
                                   "contract vt+0xf8: untranscribed class"));
    return read_u8(source, contract + 0x54, "contract +0x54");
}

Ported<std::uint8_t> evaluator_contract_byte_57(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t contract) {
    TRY_VOID(expect_virtual_target(source, contract, 0x120, module_base, contract_accessors::BYTE_57_FUNCTION,
                                   "contract vt+0x120: untranscribed class"));
    return read_u8(source, contract + 0x57, "contract +0x57");
}

Ported<std::uint8_t> evaluator_contract_byte_c3(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t contract) {
    TRY_VOID(expect_virtual_target(source, contract, 0xd0, module_base, contract_accessors::BYTE_C3_FUNCTION,
                                   "contract vt+0xd0: untranscribed class"));
    return read_u8(source, contract + 0xc3, "contract +0xc3");
}

Ported<GameDate> contract_date(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t contract) {
    return contract_date_labelled(source, module_base, contract, "G 0x57ca3b8");
}

// The label changes only how a failed read of today's word is named, so a caller can report it in
// its own terms; the date is worked out the same way for each label.
Ported<GameDate> contract_date_labelled(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract, Refusal today_label) {
    TRY_VOID(expect_virtual_target(source, contract, 0xe8, module_base, contract_accessors::DATE_FUNCTION,
                                   "contract vt+0xe8: untranscribed class"));
    const std::uint8_t flags = TRY(read_u8(source, contract + 0x2b, "contract +0x2b"));
    if ((flags & contract_accessors::DATED_FROM_TODAY) == 0) return read_game_date(source, contract + 0x48);
    // One read supplies both halves, the day word in the low 16 bits and the year in the high 16,
    // so they cannot come from different moments.
    const std::uint32_t today =
        TRY(read_u32(source, module_base + to_build_rva(contract_accessors::TODAY_RVA), today_label));
    const auto word = static_cast<std::uint16_t>(today);
    const auto year = static_cast<std::uint16_t>((today >> 16) + 1);
    // Days count from 1. Day 366 of 2024 moves to 2025 with length 365; 366 - 1 equals 365, so the
    // day becomes 365. Day 365 fails the test and stays as it is.
    const std::uint16_t length = game_year_length(year);
    // A day past the next year's end (the leap day of a leap year followed by a common one) becomes its
    // last day; the word's upper bits stay.
    if ((word & GAME_DAY_MASK) - 1 == length)
        return GameDate{.day = static_cast<std::uint16_t>((word & ~GAME_DAY_MASK) | length), .year = year};
    return GameDate{.day = word, .year = year};
}

// Looks at the stored date alone and ignores the flag at +0x2b, so a contract dated from today can
// still count as unset here. The day is read only when the year matches, and its upper bits are
// masked off: 0x201 counts as day 1.
Ported<bool> contract_date_unset(const reader::MemorySource& source, std::uint64_t contract) {
    if (TRY(read_u16(source, contract + 0x4a, "contract +0x4a")) != UNSET_DATE_YEAR) return false;
    return (TRY(read_u16(source, contract + 0x48, "contract +0x48")) & GAME_DAY_MASK) == 1;
}

Ported<void> id_refs_release_check(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t s) {
    using namespace contract_accessors;
    // A null id vector releases no ids; the contract slot below is released all the same.
    const std::uint64_t ids = TRY(read_u64(source, s - 0xb0, "S−0xb0"));
    // `ids` is the address of a vector, not its first element, so null and empty are separate
    // cases. The entry table is read only when there is at least one id.
    if (ids != 0) {
        const GameVector listed = TRY(read_vector(source, ids, 4, "S−0xb0 ids"));
        if (listed.count != 0) {
            const std::uint64_t table =
                TRY(read_u64(source, module_base + to_build_rva(ENTRY_TABLE_RVA), "G 0x580ff30"));
            for (std::uint64_t i = 0; i < listed.count; ++i) {
                const auto id = static_cast<std::int32_t>(TRY(read_u32(source, listed.begin + 4 * i, "id")));
                // Negative ids, ids past the table's end and null entries refer to nothing and are
                // skipped, not refused. The sign test must come before the cast to unsigned below.
                if (id < 0) continue;
                const std::uint64_t begin = TRY(read_u64(source, table + 8, "table begin"));
                const std::uint64_t end = TRY(read_u64(source, table + 0x10, "table end"));
                if (static_cast<std::uint64_t>(id) >= (end - begin) / 8) continue;
                const std::uint64_t entry =
                    TRY(read_u64(source, begin + 8 * static_cast<std::uint64_t>(id), "table entry"));
                if (entry == 0) continue;
                const auto refcount =
                    static_cast<std::int32_t>(TRY(read_u32(source, entry + 8, "entry refcount")));
                // The type is tested before the count, so an entry of type 0x13 is refused
                // whatever its refcount.
                const std::uint8_t type = TRY(read_u8(source, entry + 0x8d, "entry type"));
                if (type == UNPORTED_ENTRY_TYPE)
                    return refuse("0x1964390: type-0x13 entry (0x1964458) not ported");
                if (refcount == 0) return refuse("0x1964390: refcount reaches 0, destructor (0x1964797)");
            }
        }
    }
    // Two pointers lead to the contract: S−0x98 holds the address of a slot, and the slot holds
    // the object. Null at either step leaves nothing to release and passes.
    const std::uint64_t slots = TRY(read_u64(source, s - 0x98, "S−0x98"));
    if (slots == 0) return {};
    const std::uint64_t slot = TRY(read_u64(source, slots, "S−0x98 slot"));
    if (slot == 0) return {};
    if (TRY(virtual_target(source, slot, 0x90, module_base, "contract vt+0x90")) != RELEASED_SLOT_FUNCTION)
        return refuse("0x1964390: contract vt+0x90 untranscribed class");
    return {};
}

} // namespace tessary::interest27::native
