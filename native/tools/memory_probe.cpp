// memory_probe: runs game code in the interpreter over memory that the script on standard input lays out,
// one answer a line on standard output (see testkit/memory_probe_script.hpp). Exit status 2 on a malformed
// line, after its message on standard error.
#include <iostream>

#include "memory_probe_script.hpp"

int main() {
    return tessary::testkit::run_memory_probe_script(std::cin, std::cout, std::cerr);
}
