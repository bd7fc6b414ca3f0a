/*
 * Decides a yes-or-no question about a person's contract by a fixed sequence of reads and tests.
 * oracle_contract_inputs goes through the global state, the person, his contract and its club,
 * where most steps can end in false; then the contract's ring and its expiry can give true, and
 * what remains goes to contract_club_gate. That gate itself answers only false or a refusal. The
 * order of steps matters, because one step may answer false where a later one would refuse, and
 * moving them would change the result.
 */
#include "interest27/native/oracle_contract_inputs.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_relations_form.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_expiry.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/human_manager.hpp"
#include "interest27/native/person_item_lists.hpp"

namespace tessary::interest27::native {

namespace {
namespace oracle_contract_inputs_impl {

// These are reference-build addresses; the read_global helpers convert them and add the module
// base.
constexpr std::uint64_t SEASON_FLAG_RVA = 0x581c387;
constexpr std::uint64_t SEASON_STATE_RVA = 0x581c357;
constexpr std::uint64_t GAME_PHASE_RVA = 0x581c350;
constexpr std::uint64_t LIVE_COMPETITION_RVA = 0x58234e0;
constexpr std::uint64_t ENTRY_TABLE_RVA = 0x580ff30;
constexpr std::uint64_t CLUB_TABLE_HOLDER_RVA = 0x5820720;
constexpr std::uint64_t CLUB_TABLE_READY_RVA = 0x5820e20;
constexpr std::uint64_t KIND_BYTE_TABLE_RVA = 0x5046294;
// The table covers kinds 1 to 22, with kind 1 at its first byte.
constexpr std::uint8_t KIND_BYTE_TABLE_LENGTH = 22;

// Both ages are inclusive lower bounds: 18 passes the main check and 24 passes the gate.
constexpr std::uint8_t ADULT_AGE = 18;
constexpr std::uint8_t GATE_AGE = 24;
constexpr std::uint8_t EXCLUDED_CONTRACT_KIND = 12;

// The person's club-table indices are 4 bytes each; a list of more than 100,000 is not believed.
constexpr std::uint64_t INDEX_SIZE = 4;
constexpr std::uint64_t MAX_INDEX_BYTES = 400'000;
// A club table of more than 1,000,000 entries is not believed.
constexpr std::uint64_t MAX_CLUB_TABLE_ENTRIES = 1'000'000;

constexpr std::uint64_t RING_SLOTS = 10;
constexpr std::array<std::uint8_t, 12> MATCHING_RING_TYPES = {3, 9, 10, 11, 13, 22, 24, 25, 31, 36, 41, 43};
constexpr std::int8_t RING_GRADE_LIMIT = 4;

Ported<std::uint8_t> read_global_u8(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t rva, Refusal label) {
    return read_u8(source, module_base + to_build_rva(rva), label);
}

Ported<std::uint64_t> read_global_u64(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t rva, Refusal label) {
    return read_u64(source, module_base + to_build_rva(rva), label);
}

// Step 1: the three game-state bytes.
Ported<bool> game_state_allows(const reader::MemorySource& source, std::uint64_t module_base) {
    // Both bytes must be exactly 1; any other non-zero value also ends in false.
    if (TRY(read_global_u8(source, module_base, SEASON_FLAG_RVA, "G 0x581c387")) != 1) return false;
    if (TRY(read_global_u8(source, module_base, SEASON_STATE_RVA, "G 0x581c357")) != 1) return false;
    const std::uint8_t phase = TRY(read_global_u8(source, module_base, GAME_PHASE_RVA, "G 0x581c350"));
    // Phases 1, 2 and 3 stop the check; 0 and everything from 4 up let it go on.
    return phase < 1 || phase > 3;
}

// Step 15: whether a club named by the person's club-table indices holds the person back.
Ported<bool> indexed_club_holds(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t p) {
    const std::uint64_t list = TRY(read_u64(source, p + 0x98, "P +0x98"));
    if (list == 0) return false;
    const std::uint64_t begin = TRY(read_u64(source, list, "P +0x98 begin"));
    const std::uint64_t end = TRY(read_u64(source, list + 8, "P +0x98 end"));
    // The order test comes first because the subtraction is unsigned. A remainder would mean that
    // the range does not hold whole 4-byte indices.
    if (end < begin || (end - begin) % INDEX_SIZE != 0 || end - begin > MAX_INDEX_BYTES)
        return refuse("P +0x98 bounds");
    if (end == begin) return false;

    std::uint64_t holder = TRY(read_global_u64(source, module_base, CLUB_TABLE_HOLDER_RVA, "G 0x5820720"));
    // A null holder ends the walk, and the answer is then false even if indices are left.
    for (std::uint64_t entry = begin; entry < end && holder != 0; entry += INDEX_SIZE) {
        // The index is signed, so 0xffffffff is -1 and names no club.
        const auto index = static_cast<std::int32_t>(TRY(read_u32(source, entry, "P +0x98 index")));
        if (index < 0) continue;
        // Tested only once a non-negative index turns up, so a list of negative indices gives
        // false whatever this byte holds.
        if (TRY(read_global_u8(source, module_base, CLUB_TABLE_READY_RVA, "G 0x5820e20")) == 0)
            return refuse("0x3747310 @0x37478c9 not executed");
        const std::uint64_t table = TRY(read_u64(source, holder + 0x80, "G 0x5820720 +0x80"));
        const std::uint64_t table_begin = TRY(read_u64(source, table, "club table begin"));
        const std::uint64_t table_end = TRY(read_u64(source, table + 8, "club table end"));
        // The table's bounds are read afresh for each index, so they are checked each time before
        // an entry is addressed.
        if (table_end < table_begin || (table_end - table_begin) / 8 > MAX_CLUB_TABLE_ENTRIES)
            return refuse("club table bounds");
        // An index past the end is skipped and not refused: a table of three clubs takes 0, 1 and
        // 2.
        if (static_cast<std::uint64_t>(index) >= (table_end - table_begin) / 8) continue;
        const std::uint64_t club =
            TRY(read_u64(source, table_begin + 8 * static_cast<std::uint64_t>(index), "club table entry"));
        if (club == 0) continue;
        if (TRY(club_human_manager_check(source, module_base, club, p + 8))) return true;
        // The holder is read again after each club that was tested, and the loop condition checks
        // the new value; skipped indices keep the old one.
        holder = TRY(read_global_u64(source, module_base, CLUB_TABLE_HOLDER_RVA, "G 0x5820720"));
    }
    return false;
}

// Step 16.2: whether an item dated on the null date matches by its type, code or grade.
Ported<bool> ring_item_matches(const reader::MemorySource& source, std::uint64_t item) {
    // The null date is a gate: both its year and its masked day must match before type, code or
    // grade is looked at.
    if (TRY(read_u16(source, item + 6, "ring item +6")) != UNSET_DATE_YEAR) return false;
    if ((TRY(read_u16(source, item + 4, "ring item +4")) & GAME_DAY_MASK) != 1) return false;
    const std::uint8_t type = TRY(read_u8(source, item + 0x19, "ring item +0x19"));
    if (std::ranges::find(MATCHING_RING_TYPES, type) != MATCHING_RING_TYPES.end()) return true;
    if (TRY(read_u16(source, item + 0x16, "ring item +0x16")) == CONTRACT_RING_MATCH_CODE) return true;
    // The grade is a signed byte and the limit is exclusive: 5 matches, while 4 and 0x80 (-128) do
    // not.
    return static_cast<std::int8_t>(TRY(read_u8(source, item + 0x18, "ring item +0x18"))) > RING_GRADE_LIMIT;
}

// Step 16: whether an item of the contract's history ring matches, from the last item back to the first,
// the slot index wrapping once after slot 9 (as the game's walk, a count above ten or a start past slot 9
// reads past the ten slots).
Ported<bool> ring_matches(const reader::MemorySource& source, std::uint64_t contract) {
    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract ring"));
    if (ring == 0) return false;
    const std::uint8_t count = TRY(read_u8(source, ring, "ring count"));
    if (count == 0) return false;
    const std::uint8_t start = TRY(read_u8(source, ring + 0x58, "ring start"));
    // Counting down to 1, not 0, keeps the unsigned counter from wrapping; the slot index
    // subtracts the 1 again.
    for (std::uint64_t i = count; i >= 1; --i) {
        // With start 8 and count 4 the slots are 1, 0, 9 and 8. With start 0 the -1 wraps for a
        // moment, but adding i brings it back into range.
        std::uint64_t j = std::uint64_t{start} - 1 + i;
        if (j >= RING_SLOTS) j -= RING_SLOTS;
        // The ten slots fill ring +8 to +0x57, directly before the start byte at +0x58. Empty
        // slots are skipped and do not end the walk.
        const std::uint64_t item = TRY(read_u64(source, ring + 8 + 8 * j, "ring item"));
        if (item == 0) continue;
        if (TRY(ring_item_matches(source, item))) return true;
    }
    return false;
}

// The person's contract when it is a plain one, none otherwise.
Ported<std::optional<std::uint64_t>> plain_contract(const reader::MemorySource& source,
                                                    std::uint64_t module_base, std::uint64_t p) {
    // A person without a contract and one with another kind of contract both give an empty result,
    // so callers cannot tell them apart.
    const std::uint64_t contract = TRY(read_u64(source, p + 0x88, "person contract"));
    if (contract == 0) return std::optional<std::uint64_t>{};
    if (TRY(contract_vt88(source, module_base, contract)) != CONTRACT_KIND_PLAIN)
        return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>{contract};
}

} // namespace oracle_contract_inputs_impl
} // namespace

Ported<std::optional<std::uint64_t>> contract_team_club(const reader::MemorySource& source,
                                                        std::uint64_t contract) {
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract team"));
    if (team == 0) return std::optional<std::uint64_t>{};
    const std::uint8_t untied = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
    // The team counts only when its +0x2f byte is zero and it has a club. Both fields are read
    // before either is tested, so a failed club read refuses even when the byte alone would settle
    // it.
    if (untied != 0 || club == 0) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>{club};
}

Ported<void> c_f8_pair_check(const reader::MemorySource& source, std::uint64_t person) {
    const std::uint64_t pair = TRY(read_u64(source, person + 0xf8, "C +0xf8"));
    if (pair == 0) return {};
    const std::uint64_t second = TRY(read_u64(source, pair + 8, "C +0xf8 [+8]"));
    const std::uint64_t first = TRY(read_u64(source, pair, "C +0xf8 [+0]"));
    // Differing pointers refuse here, whereas oracle_contract_inputs answers false for the same
    // pair; on the way from there they were already found equal.
    if (first != second) return refuse("0x160aa90 @0x160aabd not executed");
    return {};
}

Ported<bool> contract_club_gate(const reader::MemorySource& source, const EvalContext& context,
                                std::uint64_t person, std::uint8_t v,
                                const ContractWindowCheck& window_check) {
    using namespace oracle_contract_inputs_impl;
    const std::uint64_t base = context.module_base;
    const std::uint64_t p = TRY(virtual_base(source, person, 0x8, 8, "person vbtable[8]"));
    // Contract, club and manager are looked up anew, so the gate does not depend on its caller
    // having tested them.
    const std::optional<std::uint64_t> contract = TRY(plain_contract(source, base, p));
    if (!contract) return false;
    const std::optional<std::uint64_t> club = TRY(contract_team_club(source, *contract));
    if (!club) return false;
    // A manager found here gives false, while the same finding in oracle_contract_inputs refuses.
    if (TRY(club_team0_manager(source, base, *club)) != 0) return false;
    if (TRY(read_u8(source, *contract + 0x58, "contract +0x58")) == EXCLUDED_CONTRACT_KIND) return false;
    const auto age =
        static_cast<std::int8_t>(TRY(person_age(source, person, base, context.day, context.year)));
    // The age is compared as a signed byte, so 128 and above would count as negative and fail.
    if (age < static_cast<std::int8_t>(GATE_AGE)) return false;
    const std::uint8_t b = TRY(evaluator_contract_byte_57(source, base, *contract));
    // The caller's v and the low bit of the contract byte lead to the same refusal, and either is
    // enough; it comes before the pair and window checks.
    if (v == 1 || (b & 1) != 0) return refuse("0x1641330 @0x16414a6 (tail jump 0x1ac7a30) not executed");
    TRY_VOID(c_f8_pair_check(source, person));
    // The injected check sees the contract's club and the person; when it answers true the gate
    // refuses, otherwise the answer is false.
    if (TRY(window_check(source, context, *club, person, 0)))
        return refuse("0x1641330 @0x1641493 (0x27b47a0) not executed");
    return false;
}

Ported<bool> oracle_contract_inputs(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t person, const ContractWindowCheck& window_check) {
    using namespace oracle_contract_inputs_impl;
    const std::uint64_t base = context.module_base;
    if (!TRY(game_state_allows(source, base))) return false;

    // b4 and p are two virtual bases of the same person. Fields are read from whichever holds
    // them, and other objects refer to the person as b4 + 8 or p + 8, so the two must not be
    // swapped.
    const std::uint64_t b4 = TRY(virtual_base(source, person, 0x8, 4, "person vbtable[4]"));
    if (TRY(read_u32(source, b4 + 0x14, "person +0x14")) == 0xffffffff) return false;
    const auto age =
        static_cast<std::int8_t>(TRY(person_age(source, person, base, context.day, context.year)));
    if (age < static_cast<std::int8_t>(ADULT_AGE)) return false;

    const std::uint64_t p = TRY(virtual_base(source, person, 0x8, 8, "person vbtable[8]"));
    // These three checks yield no value: they either let the walk go on or refuse, so they can
    // never produce false.
    TRY_VOID(id_refs_release_check(source, base, p + 0x128));
    TRY_VOID(person_f8_items_check(source, base, person));
    TRY_VOID(global_f8_items_check(source, base, person));

    if ((TRY(read_u8(source, b4 + 0x20, "person +0x20")) & 1) != 0) return false;

    const std::uint64_t link = TRY(read_u64(source, p + 0x58, "P +0x58"));
    // A null link or a zero byte at +0x4b passes; anything else refuses.
    if (link != 0 && TRY(read_u8(source, link + 0x4b, "P +0x58 +0x4b")) != 0)
        return refuse("0x3747310 @0x3747450 (P +0x58 link loop) not executed");

    const std::uint64_t live = TRY(read_global_u64(source, base, LIVE_COMPETITION_RVA, "G 0x58234e0"));
    if (live != 0 && TRY(competition_live(source, live, base))) {
        const std::uint64_t current = TRY(read_u64(source, live + 0x798, "G 0x58234e0 +0x798"));
        // The person is recognised by address, as b4 + 8; if the live competition's current object
        // points to him, the answer is false.
        if (current != 0 && TRY(read_u64(source, current + 0x30, "+0x798 +0x30")) == b4 + 8) return false;
    }

    const std::uint64_t pair = TRY(read_u64(source, person + 0xf8, "C +0xf8"));
    if (pair != 0) {
        const std::uint64_t first = TRY(read_u64(source, pair, "C +0xf8 [+0]"));
        const std::uint64_t second = TRY(read_u64(source, pair + 8, "C +0xf8 [+8]"));
        // Equal pointers pass as well as a null pair; only a difference ends the check.
        if (first != second) return false;
    }

    const std::uint64_t pending = TRY(read_u64(source, p + 0x90, "P +0x90"));
    // Both the pointer and the slot it leads to must be non-null to cause the refusal.
    if (pending != 0 && TRY(read_u64(source, pending, "P +0x90 slot")) != 0)
        return refuse("0x3747310 @0x3747528 (P +0x90 contract) not executed");

    const std::optional<std::uint64_t> plain = TRY(plain_contract(source, base, p));
    if (!plain) return false;
    const std::uint64_t contract = *plain;
    const std::optional<std::uint64_t> club = TRY(contract_team_club(source, contract));
    if (!club) return false;

    const std::uint64_t state = TRY(read_u64(source, *club + 0x150, "club +0x150"));
    // Only bit 0x4 of the byte matters, and a club without a state object passes.
    if (state != 0 && (TRY(read_u8(source, state + 0x33, "club +0x150 +0x33")) & 4) != 0)
        return refuse("0x3747310 @0x374761b not executed");
    if (TRY(club_team0_manager(source, base, *club)) != 0)
        return refuse("0x3747310 @0x37476d5 (human manager) not executed");

    const std::uint64_t entries = TRY(read_global_u64(source, base, ENTRY_TABLE_RVA, "G 0x580ff30"));
    // Both list checks can still answer false, so they must run before the ring and expiry tests,
    // which answer true.
    if (TRY(person_438_entries_check(source, base, entries, b4 + 8))) return false;
    if (TRY(indexed_club_holds(source, base, p))) return false;

    if (TRY(ring_matches(source, contract))) return true;
    // The expiry is worked out only when bit 0 of contract +0x28 is set; without it the contract
    // cannot give true on this path.
    if ((TRY(read_u8(source, contract + 0x28, "contract +0x28")) & 1) != 0 &&
        TRY(contract_expiry_near(source, base, contract)))
        return true;

    // The contract pointer is read again here and its kind tested anew; if it is no longer a plain
    // contract, the byte tests are skipped. The steps after this block go on with the first
    // pointer.
    const std::uint64_t again = TRY(read_u64(source, p + 0x88, "person contract"));
    if (again != 0 && TRY(contract_vt88(source, base, again)) == CONTRACT_KIND_PLAIN) {
        const std::uint8_t b = TRY(evaluator_contract_byte_57(source, base, again));
        const std::uint8_t x = TRY(read_u8(source, again + 0x57, "contract +0x57"));
        // Bit 0 of the evaluator's byte or bit 3 of the raw byte at +0x57 is enough to refuse.
        if ((b & 1) != 0 || (x & 8) != 0)
            return refuse("0x1149ea0 → 0x1774100 → 0x1769fb0: thread-local read @0x176a174 not ported");
    }

    const std::uint8_t kind = TRY(contract_byte_54(source, base, contract));
    std::uint8_t v = 0;
    // Kind 22 reads the last byte, at table +21. Kind 0 and kinds above 22 have no entry and keep
    // v at 0, which the gate does not treat as the refusing value 1.
    if (kind >= 1 && kind <= KIND_BYTE_TABLE_LENGTH)
        v = TRY(read_u8(source, base + to_build_rva(KIND_BYTE_TABLE_RVA) + (kind - 1), "G 0x5046294"));
    return contract_club_gate(source, context, person, v, window_check);
}

} // namespace tessary::interest27::native
