#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port line for the profile run: `install_build_profile DIGEST EXPERIMENTAL` runs an empty
// evaluation under the profile chosen for a game module of that digest (64 hexadecimal digits as
// reader::plugin_fingerprint writes them, or any other word) with the experimental option 0 or 1, the
// test switch read from the probe's environment when the line runs. It answers `value` and the label of
// the profile the evaluation ran under, or `refusal` and the run's code; the script's profile before the
// line is in force again after it.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when the profile run has no such routine.
PortReader build_run_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
