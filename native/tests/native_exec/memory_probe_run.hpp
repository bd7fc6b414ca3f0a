#pragma once

#include <sstream>
#include <string>

#include "memory_probe_script.hpp"

// One run of the memory probe's script, as the tests of its lines make it. Its own namespace: the tests of
// this program are compiled in batches.
namespace memory_probe_run {

struct ProbeRun {
    std::string out;
    std::string err;
    int status = -1;
};

inline ProbeRun run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    ProbeRun result;
    result.status = tessary::testkit::run_memory_probe_script(in, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

} // namespace memory_probe_run
