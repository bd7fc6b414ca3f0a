#pragma once

#include <string>

#include <sqlite3.h>

namespace tessary::db {

// SQLite's message for a failure with result code `rc`: the handle's own message, or, where the handle
// has none (no handle, or a failure SQLite leaves without a message, such as an over-long function
// result), the standard text of the code.
inline std::string sqlite_error_text(sqlite3* db, int rc) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    if (message != nullptr && *message != '\0') return message;
    return sqlite3_errstr(rc);
}

} // namespace tessary::db
