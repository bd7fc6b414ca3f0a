#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/record.hpp"

// The staff of a read: one staff row per person and one staff_appointment row per held job. Rows are
// never deleted; whether a person is in the latest read is staff.in_save.
namespace tessary::db {

// Replaces each person's row and his appointments (exactly this read's jobs) in one transaction; the
// first error rolls it all back. Gives the number of records written.
Result<std::int64_t> write_staff_all(Connection& connection, const std::vector<reader::StaffRecord>& staff);

// Sets in_save to 1 for the uids of this read and to 0 for everyone else, touching only rows whose flag
// changes, in one transaction. An empty list touches nothing. Gives the rows changed.
Result<std::int64_t> mark_staff_in_save(Connection& connection, std::span<const std::uint32_t> uids);

} // namespace tessary::db
