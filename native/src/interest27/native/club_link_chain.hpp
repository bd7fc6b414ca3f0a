#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The contract that ties a person to a club, found as the game's routine 0x1960ab0 finds it for the
// interest evaluators: through the person's contract holder (the main contract and four further slots)
// and, club by club, along the club links that tie a club to another (a link object both clubs share, of
// type 4 to 8 or 20). A club with +0xba set ends the chain; a club with bit 0x10 of +0x163 set takes no part
// in club links. The score's own port of the routine (club_link_walk) reads with labels of its own.
namespace tessary::interest27::native {

// The most hops of a chain; one more refuses with "0x1960ab0: club link chain did not end".
inline constexpr int MAX_CLUB_LINK_HOPS = 64;

// The club's own link: the first link of its vector at +0x118 that the club owns (+0x8) and whose type
// (+0x30) is 4 to 8 or 20; none when it has no such link.
Ported<std::optional<std::uint64_t>> club_link_to_self(const reader::MemorySource& source,
                                                       std::uint64_t club);

// Whether club `b` shares club `a`'s link object (or is `a`), with `a`'s link object: `linked` false for a
// club that takes no part in links or has no link object; `object` is 0 then, and `a`'s link object once
// both objects are read.
struct ClubLinkPair {
    bool linked = false;
    std::uint64_t object = 0;
    bool operator==(const ClubLinkPair&) const = default;
};
Ported<ClubLinkPair> club_link_pair(const reader::MemorySource& source, std::uint64_t a, std::uint64_t b);

// How a contract stands to a target club: held with it, linked to it through the target's link object
// (`object`, the target the chain goes on with), or neither.
enum class LinkMatch : std::uint8_t { Held, Linked, Neither };
struct ContractLinkMatch {
    LinkMatch match = LinkMatch::Neither;
    std::uint64_t object = 0; // the link object of a linked contract, 0 otherwise
    bool operator==(const ContractLinkMatch&) const = default;
};
Ported<ContractLinkMatch> contract_link_match(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t contract, std::uint64_t target);

// The person's contract held with `club`, or 0: `b8` is the person's base at byte 4 of his virtual-base
// table plus 8, whose slot 0x3b8 tells where his contract holder lies.
Ported<std::uint64_t> club_link_chain(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t b8, std::uint64_t club);

// club_link_chain from the context's person.
Ported<std::uint64_t> person_vbase_path(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t club);

// contract_vt88 on the context's module.
Ported<std::uint8_t> contract_kind_entry(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t contract);

} // namespace tessary::interest27::native
