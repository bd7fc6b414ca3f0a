#pragma once

#include <chrono>
#include <vector>

#include "db/connection.hpp"
#include "reader/record.hpp"

namespace tessary::loadgame {

// The staff step of a full read: checks this read's staff against their data contract and writes them
// only when they pass (an inconclusive check refuses too when `strict`), then marks which staff rows
// this read holds. A refused read leaves the stored staff and their flags exactly as they were. Reports
// only through the log; nothing here ends the load. `started` is when the staff read began; `merged`
// says whether the staff came from the read's own memory scan.
void staff_write_gate(db::Connection& connection, const std::vector<reader::StaffRecord>& staff, bool strict,
                      std::chrono::steady_clock::time_point started, bool merged);

} // namespace tessary::loadgame
