#include "staff_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/staff_select/staff_creation_tail.hpp"
#include "interest27/staff_select/staff_pick.hpp"

namespace tessary::testkit::probe {

namespace {
namespace staff_lines {

namespace staff = interest27::staff_select;

PortRun staff_creation_tail(PortArguments& args, const PortScope& scope) {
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
    std::uint8_t team_type = args.u8("a team type");
    return [scope, job, team_type] {
        return port_answer(
            staff::job_parent_link_case(*scope.source, scope.context.module_base, job, team_type), boolean);
    };
}

const std::map<std::string, PortReader, std::less<>>& staff_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The staff pick by score.
        {"staff_pick_by_score", on_based_object<staff::staff_pick_by_score, hex, "a team">},
        // The staff-creation tail and its tests.
        {"staff_creation_tail", staff_creation_tail},
        {"senior_contract_test", on_pair<staff::senior_contract_test, "a club", "a person">},
        {"job_is_team_specific", job_is_team_specific},
        {"job_parent_link_case", job_parent_link_case},
    };
    return readers;
}

} // namespace staff_lines
} // namespace

PortReader staff_port_reader(std::string_view routine) {
    const auto& readers = staff_lines::staff_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
