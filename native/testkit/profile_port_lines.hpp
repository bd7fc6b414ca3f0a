#pragma once

#include <string_view>

#include "interest27/native/build_profile.hpp"
#include "port_arguments.hpp"

// memory_probe's lines for the build profiles: the compiled-in profile a build line names, and the port
// lines that answer the thread's two translation records (rva_diagnostics, target_diagnostics): `value`
// and the recorded RVA in hexadecimal, or `value clear` while nothing is recorded. They take no arguments.
namespace tessary::testkit::probe {

// The compiled-in profile of that name (`27.1.0`, `reference`), or null.
const interest27::native::BuildProfile* compiled_in_profile_named(std::string_view name);

// The reader of the routine of that name, or null when neither record has that name.
PortReader profile_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
