#pragma once

#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "db/connection.hpp"

// Whether the save's last full read finished. A full read writes its rows in several transactions over
// many seconds; a program killed between them would leave the new read's players beside the old read's
// metadata and history. So the read marks itself begun in the transaction that first writes its rows, and
// finished in the one that writes its read log row, the last of its writes: a save whose mark is still
// begun holds a read that never finished and needs reading again.
namespace tessary::db {

// Marks the full read of `read_at` (Unix milliseconds) begun; run it inside the transaction of the read's
// first rows.
VoidResult mark_read_begun(Connection& connection, std::int64_t read_at);

// Marks the read begun last as finished.
VoidResult mark_read_finished(Connection& connection);

// The read time of a full read that began and did not finish; nothing when the last read finished, no
// read began yet, or the mark cannot be read.
std::optional<std::int64_t> unfinished_read(Connection& connection);

} // namespace tessary::db
