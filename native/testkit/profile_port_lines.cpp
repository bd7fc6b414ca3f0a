/*
 * Looks up build profiles and port line readers by exact name, answering null for a name it does
 * not know. Both diagnostics routines share one template, which takes the function that fetches
 * the record as its parameter.
 */
#include "profile_port_lines.hpp"

#include <string>

namespace tessary::testkit::probe {

namespace {
namespace profile_lines {

namespace ported = interest27::native;

// The record as it stands when the line runs, not when its arguments are read.
template <ported::FirstNoted& (*Record)()> PortRun record_reader(PortArguments&, const PortScope&) {
    // The run captures nothing and calls Record() itself, so it reports the record of the thread
    // that executes it.
    return [] {
        const ported::FirstNoted& record = Record();
        return "value " + (record.set ? hex(record.value) : std::string("clear"));
    };
}

} // namespace profile_lines
} // namespace

const interest27::native::BuildProfile* compiled_in_profile_named(std::string_view name) {
    if (name == "reference") return &interest27::native::reference_build_profile();
    if (name == "27.1.0") return &interest27::native::build_27_1_0_profile();
    return nullptr;
}

PortReader profile_port_reader(std::string_view routine) {
    if (routine == "rva_diagnostics")
        return profile_lines::record_reader<interest27::native::rva_diagnostics>;
    if (routine == "target_diagnostics")
        return profile_lines::record_reader<interest27::native::target_diagnostics>;
    return nullptr;
}

} // namespace tessary::testkit::probe
