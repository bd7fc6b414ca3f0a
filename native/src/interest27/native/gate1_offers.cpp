/*
 * Replays offer, lookup and date checks of the game on raw memory, going on only along paths it
 * can follow and otherwise returning a refusal whose label tells where it stopped. The offer scan
 * first validates a person's offer-index list against the offer singleton's table, then walks the
 * person's own offers and reports the one that leads to a club. The history check turns an entry's
 * key into a person through the binary search, follows that person's contract to its club and then
 * weighs the entry's age. The dated lookup either yields the unset date or refuses. Pointers and
 * list ends are reread where the steps do so, and the order of tests decides which label a caller
 * gets.
 */
#include "interest27/native/gate1_offers.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_objects.hpp"

namespace tessary::interest27::native {

// File-local names live apart from the other Gate 1 sources': the sanitizer build compiles sources in
// batches, where anonymous namespaces of one namespace merge.
namespace gate1_offers_steps {
namespace {

// The offer singleton and its vector of offer pointers (inline at +0x8 and +0x10).
constexpr std::uint64_t OFFER_SINGLETON_RVA = 0x580ff30;
constexpr std::uint64_t OFFER_SINGLETON_SLOT = 0x88;
// A reference-build RVA, so it can be compared only with a slot target that has been translated
// back by to_reference_rva, not with a raw address from the running module.
constexpr std::uint64_t OFFER_SINGLETON_IMPLEMENTATION = 0xc047d0;
constexpr std::uint64_t OFFER_TABLE_BEGIN = 0x8;
constexpr std::uint64_t OFFER_TABLE_END = 0x10;

// The person slot whose implementation tells the two person layouts apart for the offer-index list.
constexpr std::uint64_t PERSON_LAYOUT_SLOT = 0x438;
constexpr std::uint64_t LAYOUT_A_438 = 0x166bc20;
constexpr std::uint64_t LAYOUT_B_438 = 0x3b56f50;
// The same two distances as G1_LAYOUT_A_VBPTR and G1_LAYOUT_B_VBPTR in gate1_objects.hpp; a change
// to one pair has to be made in the other.
constexpr std::uint64_t LAYOUT_A_CONSTANT = 0x280;
constexpr std::uint64_t LAYOUT_B_CONSTANT = 0x378;

// Fields of the person's second virtual base VB2.
constexpr std::uint64_t VB2_OFFER_INDICES = 0x70;
constexpr std::uint64_t VB2_OFFERS = 0x78;
constexpr std::uint64_t VB2_CONTRACT = 0x80;

// An offer.
constexpr std::uint64_t OFFER_COUNT = 0x0;
constexpr std::uint64_t OFFER_VALUE = 0x8;
constexpr std::uint64_t OFFER_LINK = 0x10;
constexpr std::uint64_t OFFER_TYPE = 0x3e;
constexpr std::uint8_t CLUB_OFFER_TYPE = 2;
constexpr std::uint8_t UNCOVERED_OFFER_KIND = 9;

// The search tables: the (begin, end) record's pointer, the flag byte, an entry's id and value.
constexpr std::uint64_t SEARCH_RECORD = 0x80;
// Only bit 0 of this byte is tested; a set bit makes the search refuse.
constexpr std::uint64_t SEARCH_FLAGS = 0x5c;
constexpr std::uint64_t ENTRY_ID = 0xc;
constexpr std::uint64_t ENTRY_VALUE = 0x10;

// History entries, the persons' search table and the person's contract behind its full object.
constexpr std::uint64_t PERSON_TABLE_RVA = 0x5820778;
constexpr std::uint64_t HISTORY_KEY = 0x8;
constexpr std::uint64_t HISTORY_DAY = 0x18;
constexpr std::uint64_t HISTORY_YEAR = 0x1a;
constexpr std::uint64_t HISTORY_PERSON_SLOT = 0x508;
constexpr std::uint64_t HISTORY_PERSON_IMPLEMENTATION = 0x166c0a0;
constexpr std::uint64_t FULL_OBJECT_SLOT = 0x680;
constexpr std::uint64_t FULL_CONTRACT = 0x88;
constexpr std::uint64_t CONTRACT_TEAM = 0x18;
constexpr std::uint64_t TEAM_NOT_CLUB = 0x2f;
constexpr std::uint64_t TEAM_CLUB = 0x30;
// A history entry counts as recent below this many days (every year counted as 365 days).
constexpr int RECENT_DAYS = 181;
constexpr int DAYS_PER_YEAR = 365;

// The dated table the slot-0x660 object is looked up in (16-byte entries, the id first).
constexpr std::uint64_t DATED_TABLE_RVA = 0x5820f58;
constexpr std::uint64_t DATED_ENTRY_SIZE = 16;
// Two 8-byte words of the persons' table that must be equal for the dated lookup to go on; they
// are compared again at each entry.
constexpr std::uint64_t PERSON_TABLE_MARK_A = 0x8;
constexpr std::uint64_t PERSON_TABLE_MARK_B = 0x10;

constexpr Refusal SINGLETON_UNTRANSCRIBED{"G1 singleton 0x580ff30 vt 0x88: untranscribed"};
constexpr Refusal PERSON_438_UNTRANSCRIBED{"G1 person vt 0x438: untranscribed class"};
constexpr Refusal PERSON_508_UNTRANSCRIBED{"G1 person vt 0x508: untranscribed class"};

// The first two belong to the offer-index check, the rest to the offer scan. Each one marks a
// single test there, so the label alone identifies which condition ended the call.
constexpr Refusal UNCOVERED_1D8D6A0{"G1 uncovered block 0x1d8d6a0"};
constexpr Refusal UNCOVERED_1D8D6B7{"G1 uncovered block 0x1d8d6b7"};
constexpr Refusal UNCOVERED_FCBF2A{"G1 uncovered block 0xfcbf2a"};
constexpr Refusal UNCOVERED_FCBF6A{"G1 uncovered block 0xfcbf6a"};
constexpr Refusal UNCOVERED_FCBFC4{"G1 uncovered block 0xfcbfc4"};
constexpr Refusal UNCOVERED_FCBFF4{"G1 uncovered block 0xfcbff4"};
constexpr Refusal UNCOVERED_FCC058{"G1 uncovered block 0xfcc058"};
constexpr Refusal UNCOVERED_FCC076{"G1 uncovered block 0xfcc076"};
constexpr Refusal UNCOVERED_FCC1B6{"G1 uncovered block 0xfcc1b6"};

// Labels of the binary search. Two are shared: 0xd2c2f6 covers both an empty table and an id that
// is not positive, and 0xd2c399 covers both a count that is not positive and a wanted id found to
// lie below the remaining range.
constexpr Refusal UNCOVERED_D2C2F1{"G1 uncovered block 0xd2c2f1"};
constexpr Refusal UNCOVERED_D2C2F6{"G1 uncovered block 0xd2c2f6"};
constexpr Refusal UNCOVERED_D2C2FD{"G1 uncovered block 0xd2c2fd"};
constexpr Refusal UNCOVERED_D2C399{"G1 uncovered block 0xd2c399"};
constexpr Refusal UNCOVERED_D2C3DE{"G1 uncovered block 0xd2c3de"};

// Labels of the history check; 0x1d257c1 covers both a null person and a null full object.
constexpr Refusal UNCOVERED_1D256EE{"G1 uncovered block 0x1d256ee"};
constexpr Refusal UNCOVERED_1D256F0{"G1 uncovered block 0x1d256f0"};
constexpr Refusal UNCOVERED_1D25752{"G1 uncovered block 0x1d25752"};
constexpr Refusal UNCOVERED_1D257C1{"G1 uncovered block 0x1d257c1"};
constexpr Refusal UNCOVERED_1D257D1{"G1 uncovered block 0x1d257d1"};

constexpr Refusal UNCOVERED_18184AE{"G1 uncovered block 0x18184ae"};
constexpr Refusal UNCOVERED_18184F2{"G1 uncovered block 0x18184f2"};

// Reinterprets the bits as signed, so 0xffffffff becomes -1. Ids, list indices and displacements
// all depend on this, as their sign is tested or extended later.
std::int32_t as_i32(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

// The 8-byte game global at reference RVA `rva` ("G1 read").
Ported<std::uint64_t> g1_global_u64(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t rva) {
    // Globals go the opposite way from slot targets: the reference RVA is translated to the
    // running build before the module base is added.
    return read_u64(source, module_base + to_build_rva(rva), G1_READ);
}

// The reference-build RVA of the function in the object's slot, read as Gate 1 reads every slot.
Ported<std::uint64_t> g1_slot_target(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t slot_offset, std::uint64_t module_base) {
    // Unqualified calls in this namespace reach this function, which hides the one of the same
    // name declared in gate1_objects.hpp.
    auto table = TRY(read_u64(source, object, G1_VTABLE));
    auto target = TRY(read_u64(source, table + slot_offset, G1_VTABLE_SLOT));
    return to_reference_rva(target - module_base);
}

// VB2 of a person sub-object whose layout constant is known: S less its vtordisp and the constant gives
// VB, and VB's table places the second virtual base at its byte 8.
Ported<std::uint64_t> vbase2_of_layout(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t layout_constant) {
    // The adjustment is a signed word just below the sub-object. With S = 0x10000, a vtordisp of
    // 0x20 and layout constant 0x280, VB is 0x10000 - 0x20 - 0x280 = 0xfd60.
    auto vtordisp = as_i32(TRY(read_u32(source, sub_object - 4, G1_READ)));
    std::uint64_t vbase = sub_object - static_cast<std::uint64_t>(std::int64_t{vtordisp}) - layout_constant;
    auto table = TRY(read_u64(source, vbase, G1_READ));
    auto displacement = as_i32(TRY(read_u32(source, table + 8, G1_READ)));
    // The displacement is widened as a signed value before the unsigned addition, so a negative
    // one moves the address down by wrapping. A displacement of 0x300 from 0xfd60 gives 0x10060.
    return vbase + static_cast<std::uint64_t>(std::int64_t{displacement});
}

// The offer singleton's pointer, read afresh.
Ported<std::uint64_t> offer_singleton(const reader::MemorySource& source, std::uint64_t module_base) {
    return g1_global_u64(source, module_base, OFFER_SINGLETON_RVA);
}

// Step through the offer-index list: every index that names a present entry of the singleton's table
// must lead to an offer of a covered kind with a non-zero value.
Ported<void> check_offer_indices(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t vbase2) {
    // This check yields no data: a null or empty list passes, and the singleton is not read for
    // it.
    auto list = TRY(read_u64(source, vbase2 + VB2_OFFER_INDICES, G1_READ));
    if (list == 0) return {};
    auto position = TRY(read_u64(source, list, G1_READ));
    auto end = TRY(read_u64(source, list + 8, G1_READ));
    if (position == end) return {};
    auto singleton = TRY(offer_singleton(source, module_base));
    std::uint64_t seen = 0;
    while (position != end) {
        // Up to 1,000,000 indices are accepted and the next one refuses. The loop tests for
        // inequality, so this cap is also what ends a walk whose position never lands exactly on
        // the end.
        if (seen == G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);
        ++seen;
        auto index = as_i32(TRY(read_u32(source, position, G1_READ)));
        // Negative indices and those past the table name no entry and are skipped without
        // refusing.
        if (index >= 0) {
            auto table_end = TRY(read_u64(source, singleton + OFFER_TABLE_END, G1_READ));
            auto table_begin = TRY(read_u64(source, singleton + OFFER_TABLE_BEGIN, G1_READ));
            // Pointers are 8 bytes, so a table from 0x1000 to 0x1018 holds 3 entries: index 2 is
            // read at 0x1010 and index 3 is skipped. The shift is signed, so an end below the
            // beginning gives a negative count that no index can satisfy.
            auto count = static_cast<std::int64_t>(table_end - table_begin) >> 3;
            if (std::int64_t{index} < count) {
                auto entry =
                    TRY(read_u64(source, table_begin + 8 * static_cast<std::uint64_t>(index), G1_READ));
                if (entry != 0) {
                    auto value = TRY(read_u32(source, entry + OFFER_VALUE, G1_READ));
                    auto kind = TRY(g1_offer_kind(source, entry, module_base));
                    // The kind is judged before the value, so an entry with kind 9 and value 0
                    // refuses with the kind's label, although its value was read first.
                    if (kind == UNCOVERED_OFFER_KIND) return refuse(UNCOVERED_1D8D6A0);
                    if (value == 0) return refuse(UNCOVERED_1D8D6B7);
                }
            }
        }
        position += 4;
        // The end is reread after each step, so the loop follows a list whose end moves during the
        // walk.
        end = TRY(read_u64(source, list + 8, G1_READ));
    }
    return {};
}

// The club at the end of a type-2 offer's chain (+0x10, +0x10, +0x30), or 0 where the chain breaks.
Ported<std::uint64_t> offer_club(const reader::MemorySource& source, std::uint64_t offer) {
    // A null link gives 0 and not a refusal, which the scan treats like an offer of another type.
    // A failed read still refuses.
    auto first = TRY(read_u64(source, offer + OFFER_LINK, G1_READ));
    if (first == 0) return 0;
    auto second = TRY(read_u64(source, first + 0x10, G1_READ));
    if (second == 0) return 0;
    return read_u64(source, second + 0x30, G1_READ);
}

} // namespace

// Returns a default result when the person has no VB2, no offer list or an empty one. Otherwise
// the whole list is walked even after a match, because a later offer can still turn the result
// into a refusal.
Ported<G1OfferScan> offer_scan(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t sub_object, bool joining_own_club) {
    auto own = TRY(g1_person_vbase2(source, sub_object, module_base));
    if (own == 0) return G1OfferScan{};

    auto singleton = TRY(offer_singleton(source, module_base));
    // The singleton's class is confirmed before its table is used, since the offsets of that table
    // hold only for the recognised implementation.
    if (TRY(g1_slot_target(source, singleton, OFFER_SINGLETON_SLOT, module_base)) !=
        OFFER_SINGLETON_IMPLEMENTATION)
        return refuse(SINGLETON_UNTRANSCRIBED);

    // The function in this slot serves only to identify the layout. A wrong constant would place
    // VB, and so VB2, at an unrelated address, hence the refusal for a third implementation.
    auto layout = TRY(g1_slot_target(source, sub_object, PERSON_LAYOUT_SLOT, module_base));
    std::uint64_t layout_constant = 0;
    if (layout == LAYOUT_A_438)
        layout_constant = LAYOUT_A_CONSTANT;
    else if (layout == LAYOUT_B_438)
        layout_constant = LAYOUT_B_CONSTANT;
    else
        return refuse(PERSON_438_UNTRANSCRIBED);
    auto vbase2 = TRY(vbase2_of_layout(source, sub_object, layout_constant));
    TRY_VOID(check_offer_indices(source, module_base, vbase2));

    // VB2 is resolved anew for the offer list, while the contract test inside the loop uses the
    // address obtained at the start.
    auto again = TRY(g1_person_vbase2(source, sub_object, module_base));
    auto list = TRY(read_u64(source, again + VB2_OFFERS, G1_READ));
    if (list == 0) return G1OfferScan{};
    auto end = TRY(read_u64(source, list + 8, G1_READ));
    auto begin = TRY(read_u64(source, list, G1_READ));
    if (begin == end) return G1OfferScan{};
    auto count = static_cast<std::int64_t>(end - begin) >> 3;
    // The unsigned comparison also catches an end below the beginning: a count of -1 becomes a
    // huge number and refuses.
    if (static_cast<std::uint64_t>(count) > G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);

    G1OfferScan scan;
    // Runs from the last offer to the first. The count is fixed before the loop, but the beginning
    // is reread each time, so index i is applied to the current array.
    for (std::int64_t i = count - 1; i >= 0; --i) {
        begin = TRY(read_u64(source, list, G1_READ));
        auto offer = TRY(read_u64(source, begin + 8 * static_cast<std::uint64_t>(i), G1_READ));
        if (offer == 0) return refuse(UNCOVERED_FCBF2A);
        auto offers_counted = TRY(read_u32(source, offer + OFFER_COUNT, G1_READ));
        auto type = TRY(read_u8(source, offer + OFFER_TYPE, G1_READ));
        // The chain is followed only for type 2, so the link fields of other offers are not read.
        // A club of 0 leaves the offer on the ordinary path.
        if (type == CLUB_OFFER_TYPE && TRY(offer_club(source, offer)) != 0) {
            if (joining_own_club) return refuse(UNCOVERED_FCBF6A);
            if (TRY(read_u64(source, own + VB2_CONTRACT, G1_READ)) != 0) return refuse(UNCOVERED_FCBFC4);
            // The person calls expect a person sub-object, so one is reached through a virtual
            // base starting at VB2 + 8.
            auto second = TRY(virtual_base(source, own + 8, 0, 4, G1_VBTABLE));
            if (TRY(g1_person_team(source, second, module_base)) != 0) return refuse(UNCOVERED_FCBFF4);
            if (TRY(g1_person_slot_3f0(source, second, module_base)) != 0) return refuse(UNCOVERED_FCC058);
            // Since the walk goes on after a match, this is where a second qualifying offer
            // refuses; a returned scan therefore names at most one.
            if (scan.found) return refuse(UNCOVERED_FCC076);
            // Raises the local copy only, so the matching offer passes the zero test below even
            // when its stored count is 0. Other offers need a stored count above 0.
            ++offers_counted;
            scan = G1OfferScan{.found = true, .offer = offer};
        }
        if (offers_counted == 0) return refuse(UNCOVERED_FCC1B6);
    }
    return scan;
}

// Finds the entry whose id equals the first word of the key and checks it against the second word.
// Entries must be sorted by ascending signed id. A missing id is a refusal, not a null result, so
// callers get either a matched entry or a label.
Ported<std::uint64_t> binary_search(const reader::MemorySource& source, std::uint64_t table,
                                    std::uint64_t key) {
    auto record = TRY(read_u64(source, table + SEARCH_RECORD, G1_READ));
    auto begin = TRY(read_u64(source, record, G1_READ));
    auto end = TRY(read_u64(source, record + 8, G1_READ));
    if (begin == end) return refuse(UNCOVERED_D2C2F6);
    auto wanted = as_i32(TRY(read_u32(source, key, G1_READ)));
    if (wanted <= 0) return refuse(UNCOVERED_D2C2F6);
    if ((TRY(read_u8(source, table + SEARCH_FLAGS, G1_READ)) & 1) != 0) return refuse(UNCOVERED_D2C2FD);
    // The game keeps the element count in 32 bits.
    auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>((end - begin) >> 3));
    if (count <= 0) return refuse(UNCOVERED_D2C399);

    std::int32_t low = 0;
    std::int32_t high = count - 1;
    // With ids 3, 7 and 9 and 9 wanted, the first probe reads 7 and moves low to 2, and the second
    // finds 9. The probe limit bounds the loop independently of the table's contents.
    for (int probe = 0; probe < G1_MAX_SEARCH_PROBES; ++probe) {
        std::uint32_t middle = (static_cast<std::uint32_t>(low) + static_cast<std::uint32_t>(high)) >> 1;
        auto entry = TRY(read_u64(source, begin + 8 * std::uint64_t{middle}, G1_READ));
        auto id = as_i32(TRY(read_u32(source, entry + ENTRY_ID, G1_READ)));
        auto mid = static_cast<std::int32_t>(middle);
        if (id > wanted) {
            // With ids 3 and 7 and 5 wanted, 3 moves low to 1, then 7 is too large while low
            // equals the middle, so the search ends here. If 8 were wanted, low would pass high
            // and the other label would apply.
            if (low >= mid) return refuse(UNCOVERED_D2C399);
            high = mid - 1;
        } else if (id < wanted) {
            low = mid + 1;
            if (low > high) return refuse(UNCOVERED_D2C2F1);
        } else {
            auto value = as_i32(TRY(read_u32(source, entry + ENTRY_VALUE, G1_READ)));
            auto expected = as_i32(TRY(read_u32(source, key + 4, G1_READ)));
            // A stored value of 0 stands for the id itself: for id 9 and value 0 the key's second
            // word must be 9, while for value 12 it must be 12.
            if ((value != 0 ? value : wanted) != expected) return refuse(UNCOVERED_D2C3DE);
            return entry;
        }
    }
    return refuse(G1_IMPLAUSIBLE_SEARCH);
}

// Answers whether the entry's person now has a plain contract at the given club and the entry is
// recent. The club tests come before the dates, so an entry of another club gives false even when
// its date lies in the future.
Ported<bool> recent_history_item(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t entry, std::uint64_t club) {
    auto persons = TRY(g1_global_u64(source, module_base, PERSON_TABLE_RVA));
    auto person = TRY(binary_search(source, persons, entry + HISTORY_KEY));
    if (person == 0) return refuse(UNCOVERED_1D257C1);
    TRY_VOID(g1_expect_virtual_target(source, person, HISTORY_PERSON_SLOT, module_base,
                                      HISTORY_PERSON_IMPLEMENTATION, PERSON_508_UNTRANSCRIBED));
    auto full = TRY(g1_person_full_object(source, person, module_base, FULL_OBJECT_SLOT));
    if (full == 0) return refuse(UNCOVERED_1D257C1);
    auto base = TRY(virtual_base(source, full, 8, 8, G1_VBTABLE));
    auto contract = TRY(read_u64(source, base + FULL_CONTRACT, G1_READ));
    if (contract == 0) return refuse(UNCOVERED_1D256EE);
    // Only contracts of kind 0 are followed; another kind refuses before its team field is read.
    if (TRY(g1_contract_kind(source, contract, module_base)) != 0) return refuse(UNCOVERED_1D256F0);
    auto team = TRY(read_u64(source, contract + CONTRACT_TEAM, G1_READ));
    if (team == 0) return refuse(UNCOVERED_1D25752);
    // A non-zero byte here ends with false, without comparing the club pointer.
    if (TRY(read_u8(source, team + TEAM_NOT_CLUB, G1_READ)) != 0) return false;
    if (TRY(read_u64(source, team + TEAM_CLUB, G1_READ)) != club) return false;

    int today_day = TRY(g1_today_day(source, module_base));
    // The entry's day is masked to its day bits before comparing, as higher bits of the word would
    // distort the difference.
    int day = TRY(read_u16(source, entry + HISTORY_DAY, G1_READ)) & GAME_DAY_MASK;
    int today_year = TRY(g1_today_year(source, module_base));
    int year = TRY(read_u16(source, entry + HISTORY_YEAR, G1_READ));
    // On day 10 of 2027, an entry of day 200 of 2026 is (10 - 200) + 365 = 175 days old and
    // recent; one of day 194 is 181 days old and is not. An entry dated today counts as recent,
    // and a later one refuses.
    if (today_year > year || (today_year == year && today_day >= day))
        return (today_day - day) + DAYS_PER_YEAR * (today_year - year) < RECENT_DAYS;
    return refuse(UNCOVERED_1D257D1);
}

// The only date returned is the unset one, given when no table entry carries the object's id. A
// match refuses.
Ported<GameDate> person_660_date(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t object) {
    constexpr GameDate unset{.day = 1, .year = UNSET_DATE_YEAR};
    auto base = TRY(virtual_base(source, object, 0, 4, G1_VBTABLE));
    auto id = as_i32(TRY(read_u32(source, base + ENTRY_ID, G1_READ)));
    // Only the success of this read matters: an unreadable word here ends the call with a refusal.
    TRY_VOID(read_u32(source, base + 0x10, G1_READ));

    auto table = TRY(g1_global_u64(source, module_base, DATED_TABLE_RVA));
    auto position = TRY(read_u64(source, table, G1_READ));
    auto end = TRY(read_u64(source, table + 8, G1_READ));
    // An empty table answers at once, before the persons' table is touched.
    if (position == end) return unset;
    auto persons = TRY(g1_global_u64(source, module_base, PERSON_TABLE_RVA));
    std::uint64_t seen = 0;
    while (position != end) {
        if (seen == G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);
        ++seen;
        auto mark_a = TRY(read_u64(source, persons + PERSON_TABLE_MARK_A, G1_READ));
        auto mark_b = TRY(read_u64(source, persons + PERSON_TABLE_MARK_B, G1_READ));
        // Tested before the entry's id, so unequal marks refuse with their own label even when
        // this entry would match.
        if (mark_a != mark_b) return refuse(UNCOVERED_18184AE);
        if (as_i32(TRY(read_u32(source, position, G1_READ))) == id) return refuse(UNCOVERED_18184F2);
        position += DATED_ENTRY_SIZE;
        end = TRY(read_u64(source, table + 8, G1_READ));
    }
    return unset;
}

} // namespace gate1_offers_steps

// This function and the three after it only forward, giving the steps names that are visible in
// the enclosing namespace.
Ported<G1OfferScan> g1_offer_scan(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t sub_object, bool joining_own_club) {
    return gate1_offers_steps::offer_scan(source, module_base, sub_object, joining_own_club);
}

Ported<std::uint64_t> gate1_binary_search(const reader::MemorySource& source, std::uint64_t table,
                                          std::uint64_t key) {
    return gate1_offers_steps::binary_search(source, table, key);
}

Ported<bool> g1_recent_history_item(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t entry, std::uint64_t club) {
    return gate1_offers_steps::recent_history_item(source, module_base, entry, club);
}

Ported<GameDate> g1_person_660_date(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t object) {
    return gate1_offers_steps::person_660_date(source, module_base, object);
}

} // namespace tessary::interest27::native
