/*
 * Finds the contract that ties a person to a club, and the club he belongs to, by following
 * pointers in game memory. person_contract_at_club works out where the person's contract slots lie
 * and hands them to club_link_walk, which tries them for one club and then for the club it is
 * linked to. person_contract_team starts from the person's contract and falls back on a field of
 * his own. Classes are told apart by the targets of their virtual slots, and where a class decides
 * the path an unknown one is refused, because its layout would be a guess.
 */
#include "interest27/native/score_person_club.hpp"

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace person_club {

// The contract classes, by their slot 0x88.
constexpr std::uint64_t CONTRACT_PLAIN = 0x319a50;
// A contract of this kind is matched by its club alone, like a plain one; kind 3 can also redirect
// the walk to a linked club.
constexpr std::uint64_t CONTRACT_KIND_2 = 0xc29f40;
constexpr std::uint64_t CONTRACT_KIND_3 = 0x38b3f50;
constexpr Refusal CONTRACT_UNKNOWN{"contract vt+0x88: untranscribed class"};

// A club's links vector spans at most this many bytes (100,000 link pointers).
constexpr std::uint64_t MAX_LINK_BYTES = 800'000;
// The flag of a club's byte +0x163 that keeps its links from being followed.
constexpr std::uint8_t LINKS_NOT_FOLLOWED = 0x10;

// Types 4 to 8 and 20 pass; 3, 9 and 19, for instance, do not.
constexpr bool followed_link_type(std::uint8_t type) {
    return (type >= 4 && type <= 8) || type == 20;
}

Ported<std::int64_t> read_i32(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    // Widened with its sign, so that adding it to an address can also move backward: 0xfffffff0
    // becomes -16.
    auto value = TRY(read_u32(source, address, label));
    return static_cast<std::int64_t>(static_cast<std::int32_t>(value));
}

// The club's link pointers: where they lie and how many.
Ported<GameVector> club_links(const reader::MemorySource& source, std::uint64_t club) {
    auto begin = TRY(read_u64(source, club + 0x118, "club links begin"));
    auto end = TRY(read_u64(source, club + 0x120, "club links end"));
    // The order test comes first, as end - begin would wrap if end were lower. Equal ends are
    // valid and give 0 links; 0x20 bytes give 4.
    if (end < begin || end - begin > MAX_LINK_BYTES || (end - begin) % 8 != 0)
        return refuse("club links bounds");
    return GameVector{begin, (end - begin) / 8};
}

// The first of the club's links that it owns and whose type is followed, or none.
Ported<std::optional<std::uint64_t>> first_followed_link(const reader::MemorySource& source,
                                                         std::uint64_t club) {
    auto links = TRY(club_links(source, club));
    for (std::uint64_t i = 0; i < links.count; ++i) {
        auto link = TRY(read_u64(source, links.begin + 8 * i, "club link"));
        auto owner = TRY(read_u64(source, link + 8, "club link +8"));
        // A link in the list may name another club at +8; such a link is passed over before its
        // type is read.
        if (owner != club) continue;
        auto type = TRY(read_u8(source, link + 0x30, "club link type"));
        if (followed_link_type(type)) return std::optional<std::uint64_t>{link};
    }
    return std::optional<std::uint64_t>{};
}

// What one contract slot decides in a pass of the walk.
struct SlotStep {
    // Next leaves the decision to the following slot, Found ends the whole walk, and Restart
    // begins a new pass at the club in value.
    enum class Kind : std::uint8_t { Next, Found, Restart } kind = Kind::Next;
    std::uint64_t value = 0; // the contract found, or the club the next pass starts at
};

// Decides one non-null contract. Most cases come down to match(), which compares the club of the
// contract's team with the club sought. Just a kind 3 contract can ask for a restart, and just
// when both clubs may follow their links and both have a linked club.
Ported<SlotStep> walk_slot(const reader::MemorySource& source, std::uint64_t module_base,
                           std::uint64_t contract, std::uint64_t club) {
    auto team = TRY(read_u64(source, contract + 0x10, "contract team"));
    // Without a team the club stays 0, which does not match, as the walk does not run for club 0.
    std::uint64_t contract_club = 0;
    if (team != 0) contract_club = TRY(read_u64(source, team + 0x30, "contract team club"));
    auto match = [&]() {
        return contract_club == club ? SlotStep{SlotStep::Kind::Found, contract} : SlotStep{};
    };

    // A set byte here settles for the plain comparison before the class is read, so an unknown
    // class is not refused on this path.
    if (TRY(read_u8(source, club + 0xba, "club +0xba")) != 0) return match();
    auto kind = TRY(virtual_target(source, contract, 0x88, module_base, "contract vt+0x88"));
    if (kind == CONTRACT_PLAIN || kind == CONTRACT_KIND_2) return match();
    if (kind != CONTRACT_KIND_3) return refuse(CONTRACT_UNKNOWN);

    if (contract_club == 0 || TRY(read_u8(source, contract_club + 0xba, "club +0xba")) != 0) return match();
    std::uint64_t parent = 0;
    if ((TRY(read_u8(source, club + 0x163, "club +0x163")) & LINKS_NOT_FOLLOWED) == 0)
        parent = TRY(linked_club(source, club)).value_or(0);
    if ((TRY(read_u8(source, contract_club + 0x163, "club +0x163")) & LINKS_NOT_FOLLOWED) != 0)
        return match();
    auto link = TRY(first_followed_link(source, contract_club));
    if (!link || parent == 0) return match();
    auto target = TRY(read_u64(source, *link, "club link target"));
    if (target == 0) return match();
    // The walk moves to the parent if the contract is at the sought club itself or at one linked
    // to the same parent. If A and B both link to P, a search for A that meets a kind 3 contract
    // at B starts again at P.
    if (contract_club == club || target == parent) return SlotStep{SlotStep::Kind::Restart, parent};
    return match();
}

} // namespace person_club
} // namespace

Ported<std::optional<std::uint64_t>> hybrid_job_team(const reader::MemorySource& source,
                                                     std::uint64_t module_base, std::uint64_t q) {
    // There is no path here that yields a team: a recognised class gives none, and a job that is
    // set is refused.
    auto target = TRY(virtual_target(source, q, 0x3f0, module_base, "person vt+0x3f0"));
    if (target == 0x5ff2e0) return std::optional<std::uint64_t>{};
    if (target != 0x1811c30) return refuse("person vt+0x3f0: untranscribed class");
    auto adjusted = TRY(vtordisp_back(source, q));
    auto vbptr = TRY(read_u64(source, adjusted - 0x100, "hybrid vbptr"));
    // The displacement comes from the object's own table, so the place of the job field is not
    // fixed by the class alone.
    auto displacement = TRY(person_club::read_i32(source, vbptr + 8, "hybrid vbtable[8]"));
    auto job =
        TRY(read_u64(source, adjusted + static_cast<std::uint64_t>(displacement) - 0x80, "hybrid job"));
    if (job != 0) return refuse("0x1811c30: job vt+0x50 not transcribed");
    return std::optional<std::uint64_t>{};
}

Ported<std::optional<std::uint64_t>> person_contract_team(const reader::MemorySource& source,
                                                          std::uint64_t module_base, std::uint64_t person) {
    // The result is the club of the team that is found, not the team itself.
    auto base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    auto contract = TRY(read_u64(source, base + 0x88, "person contract"));
    std::uint64_t team = 0;
    bool from_contract = false;
    if (contract != 0) {
        auto kind = TRY(virtual_target(source, contract, 0x88, module_base, "contract vt+0x88"));
        if (kind == person_club::CONTRACT_PLAIN) {
            team = TRY(read_u64(source, contract + 0x18, "contract +0x18 team"));
            // A plain contract is final even when its team is null; the result is then none and
            // the fallback is not tried.
            from_contract = true;
        } else if (kind != person_club::CONTRACT_KIND_2 && kind != person_club::CONTRACT_KIND_3) {
            return refuse(person_club::CONTRACT_UNKNOWN);
        }
    }
    if (!from_contract) {
        auto q = TRY(virtual_base(source, base + 0x10, 0, 4, "person +0x10 vbtable[4]"));
        auto slot = TRY(virtual_target(source, q, 0x228, module_base, "person vt+0x228"));
        // The slot target tells the layout, and with it how far before the adjusted address the
        // field lies.
        std::uint64_t offset = 0;
        if (slot == 0x166ab70)
            offset = 0x158;
        else if (slot == 0x3b55d30)
            offset = 0x250;
        else
            return refuse("person vt+0x228: untranscribed class");
        auto own_team =
            TRY(read_u64(source, TRY(vtordisp_back(source, q)) - offset, "person vt+0x228 field"));
        // The field counts just when the person has no contract at +0x88 and the block at +0x90 is
        // null or holds four null slots. A contract of kind 2 or 3 therefore leads to
        // hybrid_job_team.
        bool own = false;
        if (own_team != 0) {
            auto held = TRY(read_u64(source, base + 0x88, "person +0x88"));
            auto block = TRY(read_u64(source, base + 0x90, "person +0x90"));
            if (held == 0 && block == 0) {
                own = true;
            } else if (held == 0) {
                own = true;
                for (std::uint64_t i = 0; i < 4 && own; ++i)
                    own = TRY(read_u64(source, block + 8 * i, "person +0x90 block")) == 0;
            }
        }
        if (own)
            team = own_team;
        else
            team = TRY(hybrid_job_team(source, module_base, q)).value_or(0);
    }
    // A null team, a team with a non-zero +0x2f byte and a team without a club all give none, not
    // a refusal.
    if (team == 0) return std::optional<std::uint64_t>{};
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0) return std::optional<std::uint64_t>{};
    auto club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    if (club == 0) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>{club};
}

Ported<std::uint8_t> contract_kind(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t contract) {
    // Callers that drop the number still depend on this call, since it refuses a class outside the
    // three.
    auto kind = TRY(virtual_target(source, contract, 0x88, module_base, "contract vt+0x88"));
    if (kind == person_club::CONTRACT_PLAIN) return std::uint8_t{0};
    if (kind == person_club::CONTRACT_KIND_2) return std::uint8_t{2};
    if (kind == person_club::CONTRACT_KIND_3) return std::uint8_t{3};
    return refuse(person_club::CONTRACT_UNKNOWN);
}

Ported<std::optional<std::uint64_t>> person_contract_at_club(const reader::MemorySource& source,
                                                             std::uint64_t module_base, std::uint64_t person,
                                                             std::uint64_t club) {
    auto sub_object = TRY(person_vbase4(source, person));
    auto slot = TRY(virtual_target(source, sub_object, 0x3b8, module_base, "person vt+0x3b8"));
    // Both offsets must come from the same class, as each is subtracted from the same adjusted
    // address.
    std::uint64_t vbptr_offset = 0;
    std::uint64_t holder_offset = 0;
    if (slot == 0x166b870) {
        vbptr_offset = 0x280;
        holder_offset = 0x160;
    } else if (slot == 0x3b56b80) {
        vbptr_offset = 0x378;
        holder_offset = 0x258;
    } else {
        return refuse("person vt+0x3b8: untranscribed class");
    }
    auto adjusted = TRY(vtordisp_back(source, sub_object));
    auto vbptr = TRY(read_u64(source, adjusted - vbptr_offset, "person vbptr"));
    auto displacement = TRY(person_club::read_i32(source, vbptr + 8, "person vbtable[8]"));
    // The sum is unsigned and wraps, so a negative displacement works: with 0x160 and -0x10 the
    // holder lies at adjusted - 0x170.
    auto holder = adjusted - holder_offset + static_cast<std::uint64_t>(displacement);
    return club_link_walk(source, module_base, holder, club);
}

Ported<std::optional<std::uint64_t>> club_link_walk(const reader::MemorySource& source,
                                                    std::uint64_t module_base, std::uint64_t holder,
                                                    std::uint64_t club) {
    using person_club::SlotStep;
    // Later passes keep the club non-zero too, because a parent of 0 ends the walk or does not
    // restart it.
    if (club == 0) return std::optional<std::uint64_t>{};
    for (int pass = 1;; ++pass) {
        // Clubs whose links form a ring would keep the walk going for ever. Running out of passes
        // is a refusal, not a finding of no contract.
        if (pass > CLUB_LINK_MAX_PASSES) return refuse("0x1960ab0: more than 64 club-link restarts");
        // Declared inside the loop so that a restart asked for in one pass does not carry over
        // into the next.
        std::optional<std::uint64_t> restart_at;
        // The first slot, then the four of the array, while no slot has decided the pass.
        auto visit = [&](std::uint64_t contract) -> Ported<std::optional<std::uint64_t>> {
            if (contract == 0) return std::optional<std::uint64_t>{};
            auto step = TRY(person_club::walk_slot(source, module_base, contract, club));
            if (step.kind == SlotStep::Kind::Restart) restart_at = step.value;
            if (step.kind == SlotStep::Kind::Found) return std::optional<std::uint64_t>{step.value};
            return std::optional<std::uint64_t>{};
        };
        auto found = TRY(visit(TRY(read_u64(source, holder - 0xa0, "contract slot \u22120xa0"))));
        if (found) return found;
        if (!restart_at) {
            // The array is left unread once the first slot has asked for a restart, and a null
            // array counts as four empty slots.
            auto slots = TRY(read_u64(source, holder - 0x98, "contract slots \u22120x98"));
            for (std::uint64_t i = 0; slots != 0 && i < 4 && !restart_at; ++i) {
                found = TRY(visit(TRY(read_u64(source, slots + 8 * i, "contract slot"))));
                if (found) return found;
            }
        }
        // The new pass looks at the same slots again, from the first one, but for the parent club.
        if (restart_at) {
            club = *restart_at;
            continue;
        }
        // No slot has decided the pass, so the walk goes up one link unless this byte or the links
        // flag stops it. A contract at a linked club can thus answer for the club first asked
        // about.
        if (TRY(read_u8(source, club + 0xba, "club +0xba")) != 0) return std::optional<std::uint64_t>{};
        if ((TRY(read_u8(source, club + 0x163, "club +0x163")) & person_club::LINKS_NOT_FOLLOWED) != 0)
            return std::optional<std::uint64_t>{};
        auto parent = TRY(linked_club(source, club));
        if (!parent || *parent == 0) return std::optional<std::uint64_t>{};
        club = *parent;
    }
}

// The flag at +0x163 is not tested here; score_club_entry, walk_slot and club_link_walk test it
// before they call. The result can also hold 0, when the link has no target, and callers must
// treat that like none.
Ported<std::optional<std::uint64_t>> linked_club(const reader::MemorySource& source, std::uint64_t club) {
    auto link = TRY(person_club::first_followed_link(source, club));
    if (!link) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>{TRY(read_u64(source, *link, "club link target"))};
}

} // namespace tessary::interest27::native
