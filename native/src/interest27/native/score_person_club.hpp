#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Which club a person's current team belongs to, whether he holds a contract with a given club (directly
// or through the clubs' parent links), and of which kind a contract is, as the game's score routines ask
// it. Classes are recognised by the reference-build RVA of a table slot; any other class is refused.
namespace tessary::interest27::native {

// The most passes the club-link walk makes before it gives up on a cycle in the parent links.
inline constexpr int CLUB_LINK_MAX_PASSES = 64;

// The club of the person's current team (through his contract, his own team field or his job), or none
// when he has no club team.
Ported<std::optional<std::uint64_t>> person_contract_team(const reader::MemorySource& source,
                                                          std::uint64_t module_base, std::uint64_t person);

// The person's contract that ties him to `club`, directly or through the clubs' parent links, or none.
Ported<std::optional<std::uint64_t>> person_contract_at_club(const reader::MemorySource& source,
                                                             std::uint64_t module_base, std::uint64_t person,
                                                             std::uint64_t club);

// The walk of the contract slots of holder `holder` (the contract-slot holder of a person) against `club`,
// moving to parent clubs through their links; refuses a 65th pass.
Ported<std::optional<std::uint64_t>> club_link_walk(const reader::MemorySource& source,
                                                    std::uint64_t module_base, std::uint64_t holder,
                                                    std::uint64_t club);

// The target of the club's first followed link (owned by the club, of type 4 to 8 or 20), or none.
Ported<std::optional<std::uint64_t>> linked_club(const reader::MemorySource& source, std::uint64_t club);

// A contract's kind by its class: 0, 2 or 3.
Ported<std::uint8_t> contract_kind(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t contract);

// The team of the job of a hybrid person whose team-holding sub-object is `q`: none without a job; a job
// is refused, its team is not followed.
Ported<std::optional<std::uint64_t>> hybrid_job_team(const reader::MemorySource& source,
                                                     std::uint64_t module_base, std::uint64_t q);

} // namespace tessary::interest27::native
