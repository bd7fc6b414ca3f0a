#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port_arguments.hpp"

// memory_probe's lines for the oracle of unknown points: the prefix of option indexes a choices line sets
// for the port lines that follow, each port line's run inside an enumeration with that prefix (or outside
// any), the drive line's run of one port under the oracle's driver, and the port line that answers the
// point the last port left pending; and the port lines of the contract-history ring's choices.
namespace tessary::testkit::probe {

// The prefix in force for the port lines: none while they run outside any enumeration.
using Choices = std::optional<std::vector<std::uint32_t>>;

// A choices line's word: option indexes joined by commas, `-` for the empty prefix, or `off`.
Parsed<Choices> parse_choices(std::string_view word);

// The answer of a port line's run: inside an enumeration of `choices` installed from its start (cursor 0),
// or outside any. The run's pending point is what oracle_pending answers next, unless `routine` is
// oracle_pending itself, which leaves it as it was.
std::string run_port(std::string_view routine, const PortRun& run, const Choices& choices);

// The drive line's answer: `paths N`, then for each completed path of the driver, in its order, ` | `, its
// option indexes joined by commas (`-` for none), a blank and the port's answer as a port line prints it.
// The drive leaves no point pending.
std::string drive_port(const PortRun& run);

// The reader of the routine of that name, or null: oracle_pending (no arguments; `value` and the option
// count of the pending point, or `value none`), and the contract-history ring's routines that ask the
// oracle: contract_ring_slots CONTRACT (the slot addresses in walking order, blank-separated, or `none`),
// ring_item_undated ITEM, contract_ring_clause_check PERSON CONTRACT and contract_ring_best_item CONTRACT
// (true or false).
PortReader oracle_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
