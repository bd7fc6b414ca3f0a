/*
 * Finds the people connected with a team's selection: the holder of job 162 and the rater. For the
 * rater, a team is chosen from the club's list, the holder of job 150 for it is looked up, and a
 * further step turns that holder into a person. If the check is on and that person answers true at
 * slot 0x1a8, the best-scoring staff member of the club's senior team takes his place. The
 * rater_ops routines are thin entries into the same path with fixed arguments.
 */
#include "interest27/staff_select/staff_select.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/staff_select/manager_link.hpp"
#include "interest27/staff_select/role_holder.hpp"
#include "interest27/staff_select/staff_pick.hpp"

namespace tessary::interest27::staff_select {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace selection {

using native::read_u64;
using native::read_u8;
using native::Refusal;
using native::refuse;

constexpr Refusal NO_RATER{"0x116f2b0 (0x10e5b10 fallback) not transcribed"};

// The jobs whose holders the selection asks for.
constexpr std::uint8_t SEARCH_JOB = 162;
// Asked for the chosen team, while SEARCH_JOB is asked for the team the caller named.
constexpr std::uint8_t RATER_JOB = 150;

// The one class of a club's slot 0xf0 the rater pick follows.
constexpr std::uint64_t CLUB_SLOT_F0 = 0x114a320;

// The senior team's switch and the case it takes.
constexpr std::uint64_t SENIOR_TEAM_TABLE = 0x4de20b4;
constexpr std::uint64_t SENIOR_TEAM_CASE = 0x117534e;

// Team types 9 to 13, 17, 18, 21, 29 and 33: what choices 3 and 4 look for from the last team back.
constexpr std::uint64_t CHOSEN_TEAM_TYPES = 0x220263e00;

// The classes of a selected person's slot 0x660 and how far below the person less its vtordisp its
// context lies.
constexpr std::array<native::KnownCast, 2> CTX_CLASSES{{{0xf70650, 0x440}, {0x1830ce0, 0x100}}};

// Shared ending for the steps of the rater pick that come up empty, so that they all treat
// must_find alike.
Ported<std::uint64_t> no_rater(bool must_find) {
    if (must_find) return refuse(NO_RATER);
    return std::uint64_t{0};
}

// The team the rater pick asks about.
Ported<std::uint64_t> chosen_team(const reader::MemorySource& source, const native::GameVector& teams,
                                  std::uint8_t choice) {
    // With no teams the answer is 0, which the role holder search takes as any team.
    if (teams.count == 0) return std::uint64_t{0};
    if (choice == 3 || choice == 4) {
        // For teams of types 0, 9, 18 and 5 in that order, choice 3 skips 5 and takes 18. If no
        // type fits, the first team is used, as for the other choices.
        for (std::uint64_t i = teams.count; i-- > 0;) {
            const std::uint64_t team = TRY(read_u64(source, teams.begin + 8 * i, "team"));
            const std::uint8_t type = TRY(read_u8(source, team + 0x28, "team +0x28"));
            // Testing the type against 34 first keeps the shift valid, since the byte can be as
            // high as 255.
            if (type < 34 && ((CHOSEN_TEAM_TYPES >> type) & 1U) != 0) return team;
        }
    }
    return read_u64(source, teams.begin, "team");
}

} // namespace selection
} // namespace

// Fills the result in two independent parts, so a holder can come back with a rater of 0. A null
// team gives an empty result without reading memory.
Ported<TeamRater> staff_select_team_rater(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t team) {
    using namespace selection;
    if (team == 0) return TeamRater{};
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    TeamRater found;
    if (club != 0)
        found.holder = TRY(staff_select_role_holder(source, module_base, club, SEARCH_JOB, team, true, true));
    // A nonzero byte at team +0x2f leaves the rater at 0 but keeps the holder already found.
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0 || club == 0) return found;
    // The manager check's answer becomes the pick's check argument: false takes the person behind
    // job 150 as he is.
    const bool check = TRY(first_team_manager_check(source, module_base, club));
    const std::uint64_t rater =
        TRY(staff_select_rater_pick(source, module_base, club, RATER_CHOICE_FIRST_TEAM, check, true));
    if (rater != 0) found.rater = TRY(native::virtual_base(source, rater, 0, 4, "rater vbtable[4]"));
    return found;
}

// The person's class at slot 0x660 selects the offset from CTX_CLASSES; a class outside that table
// refuses, and a null person gives 0.
Ported<std::uint64_t> staff_select_ctx_field(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t person) {
    if (person == 0) return 0;
    return native::known_class_cast(source, module_base, person, 0x660, "ctx field vt+0x660",
                                    "ctx field vt+0x660: untranscribed class", selection::CTX_CLASSES);
}

// With must_find set the answer is never 0: it is a person or a refusal.
Ported<std::uint64_t> rater_ops_club_rater(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t club) {
    return staff_select_rater_pick(source, module_base, club, RATER_CHOICE_FIRST_TEAM, true, true);
}

Ported<bool> rater_ops_first_team_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t club) {
    return first_team_manager_check(source, module_base, club);
}

Ported<std::uint64_t> staff_select_rater_pick(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t club, std::uint8_t choice, bool check,
                                              bool must_find) {
    using namespace selection;
    if (TRY(native::virtual_slot_rva(source, club, 0xf0, module_base, "club vt+0xf0")) != CLUB_SLOT_F0)
        return refuse("club vt+0xf0: untranscribed class");
    const native::GameVector teams = TRY(native::read_vector(source, club + 0x18, 8, "club teams"));
    const std::uint64_t team = TRY(chosen_team(source, teams, choice));
    // Asked with must_find set whatever the caller passed, so the caller's own flag governs only
    // the steps after this one.
    const std::uint64_t holder =
        TRY(staff_select_role_holder(source, module_base, club, RATER_JOB, team, true, true));
    if (holder == 0) return no_rater(must_find);
    const std::uint64_t person = TRY(native::person_vcall_658(source, module_base, holder));
    if (person == 0) return no_rater(must_find);
    // Without the check the person is given untested, and neither the senior team nor the staff
    // list is read.
    if (!check) return person;
    const std::uint64_t base = TRY(native::virtual_base(source, person, 0, 4, "rater vbtable[4]"));
    // Only a person who answers true here is replaced; one who answers false is the rater.
    if (!TRY(native::person_vcall_1a8(source, module_base, base))) return person;
    if (teams.count == 0) return no_rater(must_find);
    // The replacement comes from the first team of type 0, which need not be the team chosen
    // above.
    const std::uint64_t senior = TRY(club_senior_team(source, module_base, club));
    if (senior == 0) return no_rater(must_find);
    const std::uint64_t picked = TRY(staff_pick_by_score(source, module_base, senior));
    if (picked == 0) return no_rater(must_find);
    return picked;
}

// Entry 0 of the switch must lead to the known case before the search starts. The first team of
// type 0 in list order wins, and a club without one gives 0.
Ported<std::uint64_t> club_senior_team(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t club) {
    using namespace selection;
    if (TRY(native::jump_table_case(source, module_base, SENIOR_TEAM_TABLE, 0)) != SENIOR_TEAM_CASE)
        return refuse("0x11752f0 jump table: unknown target");
    const native::GameVector teams = TRY(native::read_vector(source, club + 0x18, 8, "club teams"));
    for (std::uint64_t i = 0; i < teams.count; ++i) {
        const std::uint64_t team = TRY(read_u64(source, teams.begin + 8 * i, "team"));
        if (TRY(read_u8(source, team + 0x28, "team +0x28")) == 0) return team;
    }
    return std::uint64_t{0};
}

} // namespace tessary::interest27::staff_select
