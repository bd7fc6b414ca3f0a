/*
 * Turns SQLite failures and the database layer's own errors into one line of text. A failed call's
 * handle and return code become a DbError, which is then rendered by a switch over its kind. For
 * SQLite failures the message captured from the handle wins, and the table of result codes
 * supplies a sentence only when there is none. The handle has to be read before another call on
 * the same connection, because SQLite keeps only the state of the latest one.
 */
#include "db/sqlite_error.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace tessary::db {

namespace {

// One row of the lookup table. Codes are compared whole, so a primary code and its extended forms
// need rows of their own: 10 is the general I/O error, while 266 (10 + 256) is the failed read.
struct CodeText {
    int code;
    std::string_view text;
};

// Primary codes, then the extended codes; the extended codes without a sentence carry their symbolic name.
constexpr std::array RESULT_CODES{
    CodeText{0, "Successful result"},
    CodeText{1, "SQL error or missing database"},
    CodeText{2, "Internal logic error in SQLite"},
    CodeText{3, "Access permission denied"},
    CodeText{4, "Callback routine requested an abort"},
    CodeText{5, "The database file is locked"},
    CodeText{6, "A table in the database is locked"},
    CodeText{7, "A malloc() failed"},
    CodeText{8, "Attempt to write a readonly database"},
    CodeText{9, "Operation terminated by sqlite3_interrupt()"},
    CodeText{10, "Some kind of disk I/O error occurred"},
    CodeText{11, "The database disk image is malformed"},
    CodeText{12, "Unknown opcode in sqlite3_file_control()"},
    CodeText{13, "Insertion failed because database is full"},
    CodeText{14, "Unable to open the database file"},
    CodeText{15, "Database lock protocol error"},
    CodeText{16, "Database is empty"},
    CodeText{17, "The database schema changed"},
    CodeText{18, "String or BLOB exceeds size limit"},
    CodeText{19, "Abort due to constraint violation"},
    CodeText{20, "Data type mismatch"},
    CodeText{21, "Library used incorrectly"},
    CodeText{22, "Uses OS features not supported on host"},
    CodeText{23, "Authorization denied"},
    CodeText{24, "Auxiliary database format error"},
    CodeText{25, "2nd parameter to sqlite3_bind out of range"},
    CodeText{26, "File opened that is not a database file"},
    CodeText{27, "Notifications from sqlite3_log()"},
    CodeText{28, "Warnings from sqlite3_log()"},
    CodeText{100, "sqlite3_step() has another row ready"},
    CodeText{101, "sqlite3_step() has finished executing"},
    CodeText{257, "SQLITE_ERROR_MISSING_COLLSEQ"},
    CodeText{261, "Another process is recovering a WAL mode database file"},
    CodeText{262, "Cannot lock a virtual table because of a shared-cache conflict"},
    CodeText{264, "WAL mode database file needs recovery (requires write access)"},
    CodeText{266, "Error reading from disk"},
    CodeText{267, "Content in the virtual table is corrupt"},
    CodeText{270, "SQLITE_CANTOPEN_NOTEMPDIR"},
    CodeText{275, "A CHECK constraint failed"},
    CodeText{279, "SQLITE_AUTH_USER"},
    CodeText{283, "A WAL mode database file was recovered"},
    CodeText{284, "Automatic indexing used - database might benefit from additional indexes"},
    CodeText{513, "SQLITE_ERROR_RETRY"},
    CodeText{516, "Transaction was rolled back"},
    CodeText{517, "Cannot promote read transaction to write transaction because of writes by another "
                  "connection"},
    CodeText{518, "SQLITE_LOCKED_VTAB"},
    CodeText{520, "Shared-memory file associated with WAL-mode database is read-only"},
    CodeText{522, "Unable to read from disk"},
    CodeText{523, "SQLITE_CORRUPT_SEQUENCE"},
    CodeText{526, "Attempted to open directory as file"},
    CodeText{531, "Commit hook caused rollback"},
    CodeText{539, "Hot journal was rolled back"},
    CodeText{769, "SQLITE_ERROR_SNAPSHOT"},
    CodeText{773, "SQLITE_BUSY_TIMEOUT"},
    CodeText{776, "Database has hot journal that must be rolled back (requires write access)"},
    CodeText{778, "Error writing to disk"},
    CodeText{779, "SQLITE_CORRUPT_INDEX"},
    CodeText{782, "Unable to convert filename into full pathname"},
    CodeText{787, "Foreign key constraint failed"},
    CodeText{1032, "Database cannot be modified because database file has moved"},
    CodeText{1034, "Unable to fsync file"},
    CodeText{1038, "cygwin_conv_path() system call failed"},
    CodeText{1043, "Error returned from extension function"},
    CodeText{1288, "SQLITE_READONLY_CANTINIT"},
    CodeText{1290, "Unable to fsync directory"},
    CodeText{1299, "A NOT NULL constraint failed"},
    CodeText{1544, "SQLITE_READONLY_DIRECTORY"},
    CodeText{1546, "Unable to truncate file"},
    CodeText{1550, "SQLITE_CANTOPEN_SYMLINK"},
    CodeText{1555, "A PRIMARY KEY constraint failed"},
    CodeText{1802, "Unable to fstat file"},
    CodeText{1811, "A RAISE function within a trigger fired"},
    CodeText{2058, "Unable to unlock file"},
    CodeText{2067, "A UNIQUE constraint failed"},
    CodeText{2314, "Unable to acquire read lock"},
    CodeText{2323, "An application-defined virtual table error occurred"},
    CodeText{2570, "Unable to delete file"},
    CodeText{2579, "A non-unique rowid occurred"},
    CodeText{2826, "SQLITE_IOERR_BLOCKED"},
    CodeText{2835, "SQLITE_CONSTRAINT_PINNED"},
    CodeText{3082, "Out of memory"},
    CodeText{3091, "SQLITE_CONSTRAINT_DATATYPE"},
    CodeText{3338, "Unable to access file"},
    CodeText{3594, "Unable to check reserved lock"},
    CodeText{3850, "Unable to acquire lock"},
    CodeText{4106, "Unable to close file"},
    CodeText{4362, "SQLITE_IOERR_DIR_CLOSE"},
    CodeText{4618, "Unable to open shared memory"},
    CodeText{4874, "Unable to resize shared memory"},
    CodeText{5130, "SQLITE_IOERR_SHMLOCK"},
    CodeText{5386, "Unable to map shared memory"},
    CodeText{5642, "Unable to seek in file"},
    CodeText{5898, "Unable to delete non-existent file"},
    CodeText{6154, "Unable to memory map file"},
    CodeText{6410, "Unable to get temporary path"},
    CodeText{6666, "cygwin_conv_path() system call failed"},
    CodeText{6922, "SQLITE_IOERR_VNODE"},
    CodeText{7178, "SQLITE_IOERR_AUTH"},
    CodeText{7434, "SQLITE_IOERR_BEGIN_ATOMIC"},
    CodeText{7690, "SQLITE_IOERR_COMMIT_ATOMIC"},
    CodeText{7946, "SQLITE_IOERR_ROLLBACK_ATOMIC"},
    CodeText{8202, "SQLITE_IOERR_DATA"},
    CodeText{8458, "SQLITE_IOERR_CORRUPTFS"},
    CodeText{8714, "SQLITE_IOERR_IN_PAGE"},
};

} // namespace

// Scans the table for an exact match. The returned view points at a string literal, so it stays
// valid for the whole run and the caller has nothing to free.
std::string_view result_code_description(int code) {
    for (const auto& entry : RESULT_CODES)
        if (entry.code == code) return entry.text;
    // An extended code without a row ends here too; it is not reduced to its primary code. For
    // example 5139 (19 + 20 * 256) gives this text and not the constraint sentence of 19.
    return "Unknown error code";
}

// Both arguments have the same type, so the compiler won't notice a swap: the count given comes
// first, the count needed second.
std::string parameter_count_text(std::int64_t given, std::int64_t needed) {
    return fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", given, needed);
}

// The fields of DbError change meaning with the kind: index may be a byte offset, a column, a row
// count or a parameter count, and text may be SQL, a type name or a path. Code that fills in a
// DbError has to follow the reading made in the matching case here.
std::string error_to_string(const DbError& error) {
    switch (error.kind) {
    case DbErrorKind::SqliteFailure:
        // A stored message is returned alone, without the code. Without one, extended code 5 reads
        // "Error code 5: The database file is locked".
        if (error.message) return *error.message;
        return fmt::format("Error code {}: {}", error.extended_code,
                           result_code_description(error.extended_code));
    case DbErrorKind::SqlInputError:
        // The text is the SQL that was rejected and index the offset in it. A missing message
        // becomes an empty string, so the result then starts with " in ".
        return fmt::format("{} in {} at offset {}", error.message.value_or(""), error.text, error.index);
    case DbErrorKind::SqliteSingleThreaded:
        return "SQLite was compiled or configured for single-threaded use only";
    case DbErrorKind::FromSqlConversionFailure:
        // A negative index marks a conversion that isn't tied to a column, so the position is left
        // out. Zero is a real position, the first column, and is printed.
        if (error.index < 0) return error.detail;
        return fmt::format("Conversion error from type {} at index: {}, {}", error.text, error.index,
                           error.detail);
    case DbErrorKind::IntegralValueOutOfRange:
        // The same convention as above: number is the value that didn't fit, and a negative index
        // drops the position, giving for instance "Integer 300 out of range".
        if (error.index < 0) return fmt::format("Integer {} out of range", error.number);
        return fmt::format("Integer {} out of range at index {}", error.number, error.index);
    case DbErrorKind::Utf8Error:
        // Zero in number marks a sequence cut off by the end of the data, so there is no length to
        // report; otherwise number is the length of the bad sequence. Index 4 with number 1 gives
        // "invalid utf-8 sequence of 1 bytes from index 4".
        if (error.number == 0)
            return fmt::format("incomplete utf-8 byte sequence from index {}", error.index);
        return fmt::format("invalid utf-8 sequence of {} bytes from index {}", error.number, error.index);
    case DbErrorKind::NulError:
        return fmt::format("nul byte found in provided data at position: {}", error.index);
    case DbErrorKind::InvalidParameterName:
        return fmt::format("Invalid parameter name: {}", error.text);
    case DbErrorKind::InvalidPath:
        return fmt::format("Invalid path: {}", error.text);
    case DbErrorKind::ExecuteReturnedResults:
        return "Execute returned results - did you mean to call query?";
    case DbErrorKind::QueryReturnedNoRows:
        return "Query returned no rows";
    case DbErrorKind::InvalidColumnIndex:
        return fmt::format("Invalid column index: {}", error.index);
    case DbErrorKind::InvalidColumnName:
        return fmt::format("Invalid column name: {}", error.text);
    case DbErrorKind::InvalidColumnType:
        // Here text is the type found and detail the name of the column.
        return fmt::format("Invalid column type {} at index: {}, name: {}", error.text, error.index,
                           error.detail);
    case DbErrorKind::StatementChangedRows:
        // For this kind index holds the number of rows changed, not a position.
        return fmt::format("Query changed {} rows", error.index);
    case DbErrorKind::InvalidFunctionParameterType:
        return fmt::format("Invalid function parameter type {} at index {}", error.text, error.index);
    // Both kinds carry text produced elsewhere, which is passed on unchanged.
    case DbErrorKind::UserFunctionError:
    case DbErrorKind::ToSqlConversionFailure:
        return error.detail;
    case DbErrorKind::InvalidQuery:
        return "Query is not read-only";
    case DbErrorKind::UnwindingPanic:
        return "unwinding panic";
    case DbErrorKind::GetAuxWrongType:
        return "get_aux called with wrong type";
    case DbErrorKind::MultipleStatement:
        return "Multiple statements provided";
    case DbErrorKind::InvalidParameterCount:
        // index holds the count given and number the count needed, so 2 and 3 read "Got 2, needed
        // 3".
        return parameter_count_text(error.index, error.number);
    case DbErrorKind::InvalidDatabaseIndex:
        return fmt::format("Invalid database index: {}", error.index);
    }
    // Reached only when kind holds a value that no case handles; without it the function would run
    // off its end without returning a string.
    return "Unknown error code";
}

// Accepts a null handle, as when no connection exists: the error then carries rc alone and no
// message. With a handle, it must be called right after the failing call, since a later call on
// that connection replaces the code and text read here.
DbError error_from_handle(sqlite3* db, int rc) {
    DbError error{.kind = DbErrorKind::SqliteFailure, .extended_code = rc};
    if (db != nullptr) {
        // With extended codes on, the handle's code is the extended one; rc may have been the primary.
        int extended = sqlite3_extended_errcode(db);
        // The low byte of an extended code is its primary code, so this checks that the handle
        // speaks of the same failure. With rc 19 and 2067 on the handle, 2067 & 0xff is 19 and
        // 2067 is kept; with 5 on the handle, rc stays.
        if ((extended & 0xff) == (rc & 0xff)) error.extended_code = extended;
        const char* message = sqlite3_errmsg(db);
        // The text belongs to SQLite and may be overwritten by the next call, so it is copied. An
        // empty text leaves message unset, which lets error_to_string fall back to the code table.
        if (message != nullptr && *message != '\0') error.message = std::string(message);
    }
    return error;
}

// Shortcut for callers that need only the text, under the same timing rule as error_from_handle. A
// null handle with rc 14 gives "Error code 14: Unable to open the database file".
std::string sqlite_error_text(sqlite3* db, int rc) {
    return error_to_string(error_from_handle(db, rc));
}

} // namespace tessary::db
