#pragma once

#include <cstdint>
#include <string_view>

#include "port_arguments.hpp"
#include "reader/memory.hpp"

// memory_probe's port lines for Gate 1's routines: its object calls, its player and rule lists, its clause
// check with the date roll and the competition cache, its club and team checks, its offers, history and id
// search, the club walk and the entry. Each routine's arguments are those after the memory source, the
// module base and the evaluation context, in the routine's order; gate1_entry takes its whole input as one
// record.
namespace tessary::testkit::probe {

// What a Gate 1 port line runs against: the script's memory, the module in force and the date of the last
// ctx line (the evaluation context of the routines that take one).
struct Gate1PortScope {
    const reader::MemorySource* source = nullptr;
    std::uint64_t module_base = 0;
    std::uint16_t day = 0;
    std::uint16_t year = 0;
};

// Reads a routine's arguments from `args` and answers the run that prints its answer.
using Gate1PortReader = PortRun (*)(PortArguments& args, const Gate1PortScope& scope);

// The reader of the Gate 1 routine of that name, or null when Gate 1 has no routine of that name.
Gate1PortReader gate1_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
