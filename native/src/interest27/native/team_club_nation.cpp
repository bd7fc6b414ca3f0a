#include "interest27/native/team_club_nation.hpp"

#include <utility>

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_nation {

TeamClubNationAnswer& thread_answer() {
    thread_local TeamClubNationAnswer answer;
    return answer;
}

} // namespace club_nation
} // namespace

Ported<std::uint64_t> team_club_nation(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    const TeamClubNationAnswer& answer = club_nation::thread_answer();
    if (!answer) return refuse("0xfa37c0 not ported");
    return answer(source, sub_object, module_base);
}

ScopedTeamClubNation::ScopedTeamClubNation(TeamClubNationAnswer answer)
    : previous_(std::exchange(club_nation::thread_answer(), std::move(answer))) {}

ScopedTeamClubNation::~ScopedTeamClubNation() {
    club_nation::thread_answer() = std::move(previous_);
}

} // namespace tessary::interest27::native
