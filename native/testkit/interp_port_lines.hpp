#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "port_arguments.hpp"
#include "reader/memory.hpp"

// memory_probe's lines for the interpreted evaluations. `interpreter on` arms the interpreter on the
// script's thread for the port lines that follow, `interpreter off` disarms it (the start state): each port
// line then runs under a run configuration made afresh over the memory as it stands, with the module in
// force and the test kit's image facts of the synthetic module, so that the interpreter reads the same
// memory as the ports. The port `interpreted_score` (no arguments; the ctx line's context) reads the SCORE
// object at G 0x581f370 and the routine at its slot 0xd0 and answers the interpreted SCORE value, `value
// not run` when the interpreter is not armed, or the refusal of a read or of the run.
namespace tessary::testkit::probe {

// Reads an `interpreter` line into `armed`; its error, if it has one.
std::optional<std::string> interpreter_line(const Words& words, bool& armed);

// `run` with the interpreter armed around it over `source` and the module at `base` of `size` bytes, or
// the error of the configuration's set-up. `source` must outlive the answered run.
Parsed<PortRun> armed_run(const reader::MemorySource& source, std::uint64_t base, std::uint64_t size,
                          PortRun run);

// The reader of the routine of that name, or null when it is not an interpreted evaluation.
PortReader interp_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
