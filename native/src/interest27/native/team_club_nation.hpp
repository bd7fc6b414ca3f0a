#pragma once

#include <cstdint>
#include <functional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The nation entry through which the club of a person's current team belongs to its nation (the entry at
// the club's index in its nation's entries), or else the person's own nation entry; 0 when there is none.
// The person's team, contract and nation slots are carried out for the classes known by the reference-build
// RVA of the slot's target; any other class refuses. Tests of the routines above it may hand the calling
// thread the answers to give instead.
namespace tessary::interest27::native {

// (source, person sub-object, module base) -> the nation entry or 0.
using TeamClubNationAnswer = std::function<Ported<std::uint64_t>(
    const reader::MemorySource&, std::uint64_t sub_object, std::uint64_t module_base)>;

Ported<std::uint64_t> team_club_nation(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);

// Makes team_club_nation on the calling thread give what `answer` gives, for as long as this lives; the
// previous answer (or the routine's own) is back when the scope is left. Create and destroy it on one thread.
class ScopedTeamClubNation {
public:
    explicit ScopedTeamClubNation(TeamClubNationAnswer answer);
    ~ScopedTeamClubNation();
    ScopedTeamClubNation(const ScopedTeamClubNation&) = delete;
    ScopedTeamClubNation& operator=(const ScopedTeamClubNation&) = delete;

private:
    TeamClubNationAnswer previous_;
};

} // namespace tessary::interest27::native
