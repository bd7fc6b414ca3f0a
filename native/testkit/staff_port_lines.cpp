/*
 * Links the names of staff-selection routines to readers, which take a line's arguments in order
 * and return a run that calls the routine on the scope's memory source. Routines that need just
 * one address use the shared templates, as does the test on a club and a person; the others have a
 * reader of their own here. Answers made of two values go through small formatters that join them
 * with a blank. The name lookup at the end is the one way in from outside.
 */
#include "staff_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/staff_select/role_holder.hpp"
#include "interest27/staff_select/staff_creation_tail.hpp"
#include "interest27/staff_select/staff_pick.hpp"
#include "interest27/staff_select/staff_select.hpp"

namespace tessary::testkit::probe {

namespace {
namespace staff_lines {

namespace staff = interest27::staff_select;

PortRun staff_creation_tail(PortArguments& args, const PortScope& scope) {
    // Filled in the order of the words on the line. Moving one of these statements would shift
    // values between fields without a type error, as club, team, role list and linked club are all
    // 64-bit numbers.
    staff::StaffTailInputs inputs;
    inputs.club = args.u64("a club");
    inputs.job = args.u8("a job");
    inputs.team = args.u64("a team");
    inputs.must_find = args.boolean("a must-find flag");
    inputs.accept = args.boolean("an accept flag");
    inputs.role_list = args.u64("a role list");
    inputs.own_club = args.boolean("an own-club flag");
    inputs.linked_club = args.u64("a linked club");
    inputs.team_type = args.u8("a team type");
    // The struct is captured whole by value, so the run needs nothing more from the argument
    // reader.
    return [scope, inputs] {
        return port_answer(staff::staff_creation_tail(*scope.source, scope.context.module_base, inputs), hex);
    };
}

PortRun job_is_team_specific(PortArguments& args, const PortScope& scope) {
    std::uint8_t job = args.u8("a job");
    return [scope, job] {
        return port_answer(staff::job_is_team_specific(*scope.source, scope.context.module_base, job),
                           boolean);
    };
}

PortRun job_parent_link_case(PortArguments& args, const PortScope& scope) {
    std::uint8_t job = args.u8("a job");
    // A missing team type is asked for with the byte 255, not by leaving the word out.
    std::uint8_t team_type = args.u8("a team type");
    return [scope, job, team_type] {
        return port_answer(
            staff::job_parent_link_case(*scope.source, scope.context.module_base, job, team_type), boolean);
    };
}

// Holder and rater are both in hexadecimal, so whoever reads the answer tells them apart by their
// place alone.
std::string team_rater(staff::TeamRater found) {
    return hex(found.holder) + ' ' + hex(found.rater);
}

// The target is printed even when no link was found, so the answer has two words in either case
// and the flag decides what the second is worth.
std::string parent_link(staff::ParentLink link) {
    return boolean(link.found) + ' ' + hex(link.target);
}

std::string link_step(staff::LinkStep step) {
    return boolean(step.next) + ' ' + hex(step.club);
}

PortRun rater_pick(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint8_t choice = args.u8("a team choice");
    // Two flags of the same type follow each other, so their order here has to agree with the call
    // below: 1 0 sets the check and leaves must-find off.
    bool check = args.boolean("a check flag");
    bool must_find = args.boolean("a must-find flag");
    return [scope, club, choice, check, must_find] {
        return port_answer(staff::staff_select_rater_pick(*scope.source, scope.context.module_base, club,
                                                          choice, check, must_find),
                           hex);
    };
}

// Takes the same five words, in the same order, as the creation tail's line begins with.
PortRun role_holder(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint8_t job = args.u8("a job");
    std::uint64_t team = args.u64("a team");
    bool must_find = args.boolean("a must-find flag");
    bool accept = args.boolean("an accept flag");
    return [scope, club, job, team, must_find, accept] {
        return port_answer(staff::staff_select_role_holder(*scope.source, scope.context.module_base, club,
                                                           job, team, must_find, accept),
                           hex);
    };
}

PortRun role_holder_link_walk(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint8_t job = args.u8("a job");
    std::uint64_t team = args.u64("a team");
    bool must_find = args.boolean("a must-find flag");
    bool accept = args.boolean("an accept flag");
    // The team type comes last, after the five words that role_holder takes as well.
    std::uint8_t team_type = args.u8("a team type");
    return [scope, club, job, team, must_find, accept, team_type] {
        return port_answer(staff::role_holder_link_walk(*scope.source, scope.context.module_base, club, job,
                                                        team, must_find, accept, team_type),
                           hex);
    };
}

PortRun parent_club_team_search(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t team = args.u64("a team");
    return [scope, club, team] {
        // The answer is a team type and not an address, hence decimal where the neighbouring
        // readers print hexadecimal; the routine also takes no module base.
        return port_answer(staff::parent_club_team_search(*scope.source, club, team), decimal);
    };
}

// The keys are the words used on a port line and can differ from the function behind them:
// staff_select_rater_pick leads to rater_pick. The table is built on the first call and only read
// after that.
const std::map<std::string, PortReader, std::less<>>& staff_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The staff pick by score.
        {"staff_pick_by_score", on_based_object<staff::staff_pick_by_score, hex, "a team">},
        // The staff-creation tail and its tests.
        {"staff_creation_tail", staff_creation_tail},
        {"senior_contract_test", on_pair<staff::senior_contract_test, "a club", "a person">},
        {"job_is_team_specific", job_is_team_specific},
        {"job_parent_link_case", job_parent_link_case},
        // The selection's entries and the club rater.
        {"staff_select_team_rater", on_based_object<staff::staff_select_team_rater, team_rater, "a team">},
        {"rater_ops_club_rater", on_based_object<staff::rater_ops_club_rater, hex, "a club">},
        {"rater_ops_first_team_manager",
         on_based_object<staff::rater_ops_first_team_manager, boolean, "a club">},
        {"staff_select_rater_pick", rater_pick},
        {"club_senior_team", on_based_object<staff::club_senior_team, hex, "a club">},
        // The role holder and its club walks (the parent link under a name of its own: club_parent_link
        // is the score's).
        {"staff_select_role_holder", role_holder},
        {"role_holder_link_walk", role_holder_link_walk},
        {"parent_club_team_search", parent_club_team_search},
        {"first_team_manager_flag", on_based_object<staff::first_team_manager_flag, boolean, "a club">},
        {"staff_club_parent_link", on_plain_object<staff::club_parent_link, parent_link, "a club">},
        {"club_link_next", on_based_object<staff::club_link_next, link_step, "a club">},
        {"club_role_list", on_plain_object<staff::club_role_list, hex, "a club">},
        {"club_flag_163_bit4", on_plain_object<staff::club_flag_163_bit4, boolean, "a club">},
        {"team_link_gate", on_based_object<staff::team_link_gate, boolean, "an object">},
    };
    return readers;
}

} // namespace staff_lines
} // namespace

// The transparent std::less<> lets a string_view be looked up among std::string keys without
// building a string; an unknown name gives null and no error.
PortReader staff_port_reader(std::string_view routine) {
    const auto& readers = staff_lines::staff_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
