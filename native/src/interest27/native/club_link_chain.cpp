/*
 * Looks for the person's contract held with a given club, moving the target from club to club when
 * links tie them. club_link_chain locates the contract holder, then on each hop puts the main
 * contract and the further slots to contract_link_match. A held contract is the answer, a linked
 * one supplies the next target, and when no contract decides, the target's own link object is
 * taken instead. club_link_pair and club_link_to_self find the link objects behind both steps. The
 * only state carried between hops is the current target; the contracts are read again on each one.
 */
#include "interest27/native/club_link_chain.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace link_chain {

constexpr std::array<std::uint8_t, 6> LINK_TYPES = {4, 5, 6, 7, 8, 20};
constexpr std::uint8_t NO_CLUB_LINKS = 0x10; // bit of a club's +0x163
constexpr std::uint8_t LINKED_KIND = 3;      // the contract kind whose club may be tied by links

// The person classes of slot 0x3b8 and where each keeps the contract holder's table and the holder
// itself, both below the object the vtordisp steps back to.
struct HolderClass {
    std::uint64_t rva;
    std::uint64_t table_below;
    std::uint64_t holder_below;
};
// These offsets hold only for the class whose slot resolves to the paired address, so
// club_link_chain refuses a person of another class instead of reading at a guessed place.
constexpr std::array<HolderClass, 2> HOLDER_CLASSES = {
    {{0x166b870, 0x280, 0x160}, {0x3b56b80, 0x378, 0x258}}};

// Widens through the signed type so that a negative displacement still moves backwards in 64-bit
// arithmetic: 0xfffffff8 becomes 0xfffffffffffffff8, and adding that steps back 8 bytes.
constexpr std::uint64_t sign_extended(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// The plain comparison used where links play no part. A contract without a club arrives here as
// club 0, which cannot equal the non-zero targets that club_link_chain passes.
ContractLinkMatch held_or_neither(std::uint64_t club, std::uint64_t target) {
    return {club == target ? LinkMatch::Held : LinkMatch::Neither, 0};
}

// What one contract of the holder does to the chain: answer it, go on with a new target, or neither.
struct HopStep {
    std::optional<std::uint64_t> answer;
    std::optional<std::uint64_t> next_target;
};

// Both fields empty means that this contract decides nothing and the caller should try the next
// one. A linked contract's object is never 0, because club_link_pair reports `linked` only after
// both objects were found non-zero.
Ported<HopStep> match_step(const reader::MemorySource& source, std::uint64_t module_base,
                           std::uint64_t contract, std::uint64_t target) {
    const ContractLinkMatch match = TRY(contract_link_match(source, module_base, contract, target));
    if (match.match == LinkMatch::Held) return HopStep{contract, std::nullopt};
    if (match.match == LinkMatch::Linked) return HopStep{std::nullopt, match.object};
    return HopStep{};
}

} // namespace link_chain
} // namespace

Ported<std::optional<std::uint64_t>> club_link_to_self(const reader::MemorySource& source,
                                                       std::uint64_t club) {
    const GameVector links = TRY(read_vector(source, club + 0x118, 8, "club links"));
    for (std::uint64_t i = 0; i < links.count; ++i) {
        const std::uint64_t link = TRY(read_u64(source, links.begin + 8 * i, "club link"));
        // A link that merely points at this club is owned by another one and is skipped before its
        // type is read.
        if (TRY(read_u64(source, link + 0x8, "club link owner")) != club) continue;
        const std::uint8_t type = TRY(read_u8(source, link + 0x30, "club link type"));
        if (std::ranges::find(link_chain::LINK_TYPES, type) != link_chain::LINK_TYPES.end())
            return std::optional<std::uint64_t>{link};
    }
    return std::optional<std::uint64_t>{};
}

// Callers must test `linked` before using `object`: two clubs with different link objects give
// `linked` false together with a's object.
Ported<ClubLinkPair> club_link_pair(const reader::MemorySource& source, std::uint64_t a, std::uint64_t b) {
    std::uint64_t object_a = 0;
    if ((TRY(read_u8(source, a + 0x163, "club +0x163")) & link_chain::NO_CLUB_LINKS) == 0) {
        const std::optional<std::uint64_t> link = TRY(club_link_to_self(source, a));
        if (link) object_a = TRY(read_u64(source, *link, "club link object"));
    }
    if ((TRY(read_u8(source, b + 0x163, "club +0x163")) & link_chain::NO_CLUB_LINKS) != 0)
        return ClubLinkPair{};
    const std::optional<std::uint64_t> link_b = TRY(club_link_to_self(source, b));
    // The test on a's object comes after b's flag and links have been read, so a failing read on
    // b's side is reported even when a has no link object.
    if (!link_b || object_a == 0) return ClubLinkPair{};
    const std::uint64_t object_b = TRY(read_u64(source, *link_b, "club link object"));
    if (object_b == 0) return ClubLinkPair{};
    return ClubLinkPair{object_b == object_a || b == a, object_a};
}

Ported<ContractLinkMatch> contract_link_match(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t contract, std::uint64_t target) {
    using link_chain::held_or_neither;
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract team"));
    std::uint64_t club = 0;
    if (team != 0) club = TRY(read_u64(source, team + 0x30, "contract team club"));
    // A set byte at +0xba of the target rules out links, and the contract's kind is then not asked
    // for.
    if (TRY(read_u8(source, target + 0xba, "target +0xba")) != 0) return held_or_neither(club, target);
    if (TRY(contract_vt88(source, module_base, contract)) != link_chain::LINKED_KIND)
        return held_or_neither(club, target);
    if (club == 0) return held_or_neither(club, target);
    if (TRY(read_u8(source, club + 0xba, "contract club +0xba")) != 0) return held_or_neither(club, target);
    const ClubLinkPair pair = TRY(club_link_pair(source, target, club));
    // Linked is tested before the plain comparison. A kind 3 contract with the target club itself
    // therefore gives Linked, not Held, when that club has a link object and neither flag stops
    // it.
    if (pair.linked) return ContractLinkMatch{LinkMatch::Linked, pair.object};
    return held_or_neither(club, target);
}

Ported<std::uint64_t> club_link_chain(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t b8, std::uint64_t club) {
    const std::uint64_t rva = TRY(virtual_target(source, b8, 0x3b8, module_base, "person vt+0x3b8"));
    const auto known = std::ranges::find(link_chain::HOLDER_CLASSES, rva, &link_chain::HolderClass::rva);
    if (known == link_chain::HOLDER_CLASSES.end()) return refuse("person vt+0x3b8: untranscribed class");
    const std::uint64_t adjusted = TRY(vtordisp_back(source, b8));
    const std::uint64_t table =
        TRY(read_u64(source, adjusted - known->table_below, "contract holder vbtable"));
    const std::uint32_t displacement = TRY(read_u32(source, table + 8, "contract holder vbtable"));
    // The holder lies at a fixed distance below the adjusted object, shifted by the signed
    // displacement stored 8 bytes into the table.
    const std::uint64_t holder = adjusted - known->holder_below + link_chain::sign_extended(displacement);
    // Comes after the holder has been located, so a person of an unknown class is refused even for
    // club 0.
    if (club == 0) return 0;

    std::uint64_t target = club;
    for (int hop = 1;; ++hop) {
        // Link objects can lead back to a club already visited, which would loop forever. Hops 1
        // to 64 are worked through and the 65th refuses.
        if (hop > MAX_CLUB_LINK_HOPS) return refuse("0x1960ab0: club link chain did not end");
        std::optional<std::uint64_t> next_target;
        const std::uint64_t main = TRY(read_u64(source, holder - 0xa0, "main contract"));
        if (main != 0) {
            const link_chain::HopStep step = TRY(link_chain::match_step(source, module_base, main, target));
            if (step.answer) return *step.answer;
            next_target = step.next_target;
        }
        if (!next_target) {
            const std::uint64_t slots = TRY(read_u64(source, holder - 0x98, "contract slots"));
            // Runs only when the main contract gave no next target. The first linked slot ends the
            // loop, so a held contract in a later slot is not seen on this hop.
            for (std::uint64_t i = 0; slots != 0 && i < 4 && !next_target; ++i) {
                const std::uint64_t contract = TRY(read_u64(source, slots + 8 * i, "contract slot"));
                // An empty slot is passed over, not taken as the end: with slots {0, X, 0, Y} both
                // X and Y are tried.
                if (contract == 0) continue;
                const link_chain::HopStep step =
                    TRY(link_chain::match_step(source, module_base, contract, target));
                if (step.answer) return *step.answer;
                next_target = step.next_target;
            }
        }
        // No contract matched or was linked, so the chain goes on through the target's own link
        // object. Without one, no contract is tied to the club and the answer is 0.
        if (!next_target) {
            if (TRY(read_u8(source, target + 0xba, "target +0xba")) != 0) return 0;
            if ((TRY(read_u8(source, target + 0x163, "club +0x163")) & link_chain::NO_CLUB_LINKS) != 0)
                return 0;
            const std::optional<std::uint64_t> link = TRY(club_link_to_self(source, target));
            if (!link) return 0;
            const std::uint64_t object = TRY(read_u64(source, *link, "club link object"));
            if (object == 0) return 0;
            next_target = object;
        }
        target = *next_target;
    }
}

Ported<std::uint64_t> person_vbase_path(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t club) {
    // club_link_chain expects the address 8 bytes past this base, hence the addition in the call
    // below.
    const std::uint64_t base = TRY(virtual_base(source, context.person, 0x8, 4, "person vbtable[4]"));
    return club_link_chain(source, context.module_base, base + 8, club);
}

Ported<std::uint8_t> contract_kind_entry(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t contract) {
    return contract_vt88(source, context.module_base, contract);
}

} // namespace tessary::interest27::native
