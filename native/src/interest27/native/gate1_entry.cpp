/*
 * Runs the tests on a person and a club that come before the club walk, and answers 0, 1 or a
 * refusal. The person's address is first turned into a sub-object address, which the checks then
 * share. They run in a fixed order, and the first one that decides ends the run; if none does,
 * gate1_walk gives the answer. A refusal marks a branch not handled here or a read that failed,
 * and is passed to the interpreter for a second attempt before the caller sees it.
 */
#include "interest27/native/gate1_entry.hpp"

#include "core/result.hpp"
#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "interest27/native/gate1_offers.hpp"
#include "interest27/native/gate1_walk.hpp"

namespace tessary::interest27::native {

namespace {
namespace entry_steps {

constexpr std::uint64_t GATE1_SWITCH_RVA = 0x581c37d;
// Holds the address of the table, not the table itself, so it is read once more before the search.
constexpr std::uint64_t HISTORY_TABLE_RVA = 0x5820778;
constexpr std::uint64_t HISTORY_KIND_TRANSFER = 11;
// Kept as unsigned bits so that it compares directly with what u32 reads.
constexpr std::uint32_t OFFER_NO_FEE = 0xff676981; // -9,999,999

constexpr bool is_special_nation(std::uint32_t id) {
    return id == 791 || id == 215446;
}

// Gate 1's own steps over the person sub-object S, before the walk.
class Entry {
public:
    // Source and input are held by reference and must outlive the object; gate1_entry uses it as a
    // temporary within one call.
    Entry(const reader::MemorySource& source, const Gate1Input& input, std::uint64_t sub_object)
        : source_(source), input_(input), base_(input.module_base), club_(input.club), s_(sub_object) {}

    Ported<std::uint8_t> run();

private:
    Ported<std::uint64_t> u64(std::uint64_t address) const { return read_u64(source_, address, G1_READ); }
    Ported<std::uint8_t> u8(std::uint64_t address) const { return read_u8(source_, address, G1_READ); }
    Ported<std::uint32_t> u32(std::uint64_t address) const { return read_u32(source_, address, G1_READ); }

    Ported<void> history_scan(std::uint64_t club);
    Ported<bool> offers_decide(std::uint8_t& answer);

    const reader::MemorySource& source_;
    const Gate1Input& input_;
    std::uint64_t base_;
    std::uint64_t club_;
    std::uint64_t s_;
};

// Recent transfers in the history of the person's club that the game's table ties to this person.
Ported<void> Entry::history_scan(std::uint64_t club) {
    std::uint64_t history = TRY(u64(club + 0xb0));
    std::uint64_t end = TRY(u64(history + 8));
    std::uint64_t begin = TRY(u64(history));
    // The shift turns bytes into 8-byte entries, 24 bytes giving 3. An end below begin becomes a
    // huge unsigned count and is refused by the limit.
    auto count = static_cast<std::uint64_t>(static_cast<std::int64_t>(end - begin) >> 3);
    if (count == 0) return {};
    if (count > G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);
    // Goes from the last item to the first. Testing before the decrement lets index 0 be visited
    // without the unsigned counter wrapping.
    for (std::uint64_t i = count; i-- > 0;) {
        // The list address is fetched afresh on each pass, while the count stays as it was at the
        // start.
        std::uint64_t record = TRY(u64(club + 0xb0));
        std::uint64_t first = TRY(u64(record));
        std::uint64_t item = TRY(u64(first + 8 * i));
        if (TRY(g1_history_kind(source_, item, base_)) != HISTORY_KIND_TRANSFER) continue;
        if (!TRY(g1_recent_history_item(source_, base_, item, club))) continue;
        std::uint64_t table = TRY(u64(base_ + to_build_rva(HISTORY_TABLE_RVA)));
        if (TRY(gate1_binary_search(source_, table, item + 8)) == s_)
            return refuse("G1 uncovered block 0xb21066");
    }
    return {};
}

Ported<std::uint8_t> Entry::run() {
    // Nothing to test answers 1, as do an empty team list and a zero first team. Later on, a
    // missing owner, nation or person club answers 0 instead.
    if (s_ == 0 || club_ == 0) return std::uint8_t{1};
    std::uint64_t begin = TRY(u64(club_ + 0x18));
    std::uint64_t end = TRY(u64(club_ + 0x20));
    if (begin == end) return std::uint8_t{1};
    std::uint64_t team0 = TRY(u64(begin));
    if (team0 == 0) return std::uint8_t{1};
    if (TRY(g1_global_u8(source_, base_, GATE1_SWITCH_RVA)) != 1) return std::uint8_t{0};

    std::uint64_t person_club = TRY(g1_person_slot_1c8(source_, s_, base_));
    if (person_club == 0) return std::uint8_t{0};
    std::uint64_t owner = TRY(u64(team0 + 0x30));
    if (owner == 0) return std::uint8_t{0};
    // The same choice of nation field that gate1_clauses makes for a team.
    std::uint64_t nation = TRY(u64(owner + (TRY(u8(team0 + 0x2f)) != 0 ? 0x170 : 0xd8)));
    if (nation == 0) return std::uint8_t{0};

    std::uint64_t second_base = TRY(g1_person_vbase2(source_, s_, base_));
    if (second_base == 0) return std::uint8_t{0};
    std::uint64_t block = TRY(virtual_base(source_, second_base, 8, 4, G1_VBTABLE));
    std::uint64_t bits = TRY(u64(block + 0x20));
    constexpr std::uint64_t UNCOVERED_BITS = (std::uint64_t{1} << 12) | (std::uint64_t{1} << 35);
    // Both bits must be set. Bit 12 alone leaves the masked value different from UNCOVERED_BITS,
    // and the run continues.
    if ((bits & UNCOVERED_BITS) == UNCOVERED_BITS) return refuse("G1 uncovered block 0xb20b24");

    if (TRY(u64(nation + 0xf8)) == 0) return std::uint8_t{0};
    std::uint32_t nation_id = TRY(u32(nation + 0xc));
    if (is_special_nation(nation_id)) return refuse("G1 uncovered block 0xb20b52");
    // One-directional: the person's club has the special id and the nation is 800. A nation that
    // is itself special was refused just above.
    if (is_special_nation(TRY(u32(person_club + 0xc))) && nation_id == 800) return std::uint8_t{1};

    std::uint64_t x3 = TRY(g1_person_club(source_, s_, base_));
    if (TRY(u32(s_ + 0xc)) == 28121564) return refuse("G1 uncovered block 0xb20be5");
    if (TRY(u32(nation + 0xc)) == 129) return refuse("G1 uncovered block 0xb20c5e");
    // Takes bit 4 alone, so 0x35 gives 1 and 0x25 gives 0. It is compared with the club's whole
    // byte, and a mismatch answers 1.
    std::uint8_t person_side = (TRY(u8(s_ + 0x19)) >> 4) & 1;
    if (person_side != TRY(u8(club_ + 0xb9))) return std::uint8_t{1};

    if (x3 != 0) {
        // An object of another class may have a different routine in this slot, so the class is
        // checked before its +0xd8 field is relied on.
        TRY_VOID(g1_expect_virtual_target(source_, x3, 0x130, base_, 0x10da260,
                                          "G1 club vt 0x130: untranscribed class"));
        std::uint64_t other_nation = TRY(u64(x3 + 0xd8));
        if (other_nation != 0) {
            std::uint32_t nation_again = TRY(u32(nation + 0xc));
            if (is_special_nation(nation_again)) return refuse("G1 uncovered block 0xb20ef4");
            // The pairing with nation 800 again, this time through the +0xd8 object of x3 instead
            // of the person's club.
            if (is_special_nation(TRY(u32(other_nation + 0xc))) && nation_again == 800)
                return std::uint8_t{1};
        }
        // Either byte being set skips the history scan and the id 133 test together.
        if (TRY(u8(club_ + 0xba)) == 0 && TRY(u8(x3 + 0xba)) == 0) {
            TRY_VOID(history_scan(x3));
            if (x3 != club_) {
                std::uint64_t record = TRY(u64(x3 + 0xd8));
                if (record != 0 && TRY(u32(record + 0xc)) == 133)
                    return refuse("G1 uncovered block 0xb21187");
            }
        }
    }

    G1OfferScan scan = TRY(g1_offer_scan(source_, base_, s_, x3 == club_));
    if (scan.found) {
        // A found offer always ends the run: a non-zero first word answers 1, a zero one refuses.
        if (TRY(u32(scan.offer)) != 0) return std::uint8_t{1};
        return refuse("G1 uncovered block 0xb21535");
    }

    if (TRY(g1_person_vbase2(source_, s_, base_)) != 0) {
        std::uint64_t again = TRY(g1_person_vbase2(source_, s_, base_));
        std::uint64_t list = TRY(u64(again + 0x78));
        if (list != 0) {
            GameVector offers = TRY(read_vector(source_, list, 8, "G1 offer list"));
            for (std::uint64_t i = 0; i < offers.count; ++i) {
                std::uint64_t offer = TRY(u64(offers.begin + 8 * i));
                // Offers failing either condition are passed over; a single one meeting both
                // refuses the run.
                if (TRY(u8(offer + 0x3e)) == 1 && TRY(u32(offer + 0x2c)) != OFFER_NO_FEE)
                    return refuse("G1 uncovered block 0xb20e4e");
            }
        }
    }

    // The plain contract only opens this block; the types are read from the one g1_person_contract
    // returns, which may be 0 even so.
    if (TRY(g1_plain_contract(source_, s_, base_)) != 0) {
        std::uint64_t contract = TRY(g1_person_contract(source_, s_, base_));
        if (contract != 0) {
            if (g1_listed_contract_type(TRY(u8(contract + 0x26)))) return std::uint8_t{1};
            TRY_VOID(g1_expect_virtual_target(source_, contract, 0x68, base_, 0x319a10,
                                              "G1 contract vt 0x68: untranscribed class"));
            // A listed type in this second field refuses, whereas the same type at +0x26 answered
            // 1.
            if (g1_listed_contract_type(TRY(u8(contract + 0xc2))))
                return refuse("G1 uncovered block 0xb21311");
        }
    }

    std::uint64_t dated = TRY(g1_person_slot_660(source_, s_, base_));
    if (dated != 0) {
        GameDate date = TRY(g1_person_660_date(source_, base_, dated));
        // Only a date that is really set decides; an unset one lets the person go on to the walk.
        if (!is_unset_date(date.day, date.year)) return std::uint8_t{1};
    }

    Gate1Context context{.source = &source_, .module_base = base_, .day = input_.day, .year = input_.year};
    return gate1_walk(context, club_, s_);
}

} // namespace entry_steps
} // namespace

Ported<std::uint8_t> gate1_entry(const reader::MemorySource& source, const Gate1Input& input) {
    auto base = virtual_base(source, input.person, 8, 4, "person vbtable[4]");
    // Returned directly, since without the base there is no sub-object address to give the
    // interpreter.
    if (!base) return refuse(base.error());
    std::uint64_t sub_object = *base + 8;
    Ported<std::uint8_t> result = entry_steps::Entry(source, input, sub_object).run();
    if (result) return result;
    return gate1_after_refusal(source, input, sub_object, result.error());
}

Ported<std::uint8_t> gate1_after_refusal(const reader::MemorySource& source, const Gate1Input& input,
                                         std::uint64_t sub_object, Refusal refusal) {
    // This refusal goes straight back and is never retried by interpretation.
    if (refusal == oracle::ORACLE_UNKNOWN_POINT) return refuse(refusal);
    if (auto interpreted = interp::interpreted_gate1(source, input, sub_object)) return *interpreted;
    // If the interpreter fails too, its own error is dropped and the first refusal returned, so
    // the label still names the place where the native steps stopped.
    return refuse(refusal);
}

} // namespace tessary::interest27::native
