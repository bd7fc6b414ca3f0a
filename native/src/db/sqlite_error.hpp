#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace tessary::db {

// The kinds of failure of the database layer. Each has one display text (error_to_string); the failure
// travels through Result as that text.
enum class DbErrorKind {
    SqliteFailure,                // the engine failed: extended code, and its message when it gave one
    SqlInputError,                // the engine refused a statement's text at an offset
    SqliteSingleThreaded,         // the engine was built for single-threaded use
    FromSqlConversionFailure,     // a column value could not be converted (text: type name; detail)
    IntegralValueOutOfRange,      // an integer column value does not fit (index, value)
    Utf8Error,                    // text is not UTF-8 (count bytes from index; count 0: cut off)
    NulError,                     // a text handed to the engine holds NUL at index
    InvalidParameterName,         // text: the name
    InvalidPath,                  // text: the path
    ExecuteReturnedResults,       //
    QueryReturnedNoRows,          //
    InvalidColumnIndex,           // index
    InvalidColumnName,            // text: the name
    InvalidColumnType,            // index, text: the type name, detail: the column name
    StatementChangedRows,         // count
    InvalidFunctionParameterType, // index, text: the type name
    UserFunctionError,            // detail: the function's own text
    ToSqlConversionFailure,       // detail: the conversion's own text
    InvalidQuery,                 //
    UnwindingPanic,               //
    GetAuxWrongType,              //
    MultipleStatement,            //
    InvalidParameterCount,        // count given, needed
    InvalidDatabaseIndex,         // index
};

// One failure of the database layer with what its text is made of.
struct DbError {
    DbErrorKind kind = DbErrorKind::SqliteFailure;
    // SqliteFailure and SqlInputError: the extended result code.
    int extended_code = 0;
    // The engine's message, where it gave one.
    std::optional<std::string> message;
    // The statement text, a type name, a path or a name, by kind.
    std::string text;
    // A second text: a conversion's own text or a column name, by kind.
    std::string detail;
    // An index, offset or count, by kind; -1 where none is known.
    std::int64_t index = -1;
    // A second number: the value out of range, or the parameters needed.
    std::int64_t number = 0;
};

// The display text of a database failure: the one text every database command answers a failed step with.
std::string error_to_string(const DbError& error);

// The fixed description of an SQLite result code, primary or extended; "Unknown error code" otherwise.
std::string_view result_code_description(int code);

// The failure of an engine call that returned `rc` on `db`: the handle's message where it has one.
DbError error_from_handle(sqlite3* db, int rc);

// error_to_string(error_from_handle(db, rc)): the handle's own message or "Error code {}: {}".
std::string sqlite_error_text(sqlite3* db, int rc);

// "Wrong number of parameters passed to query. Got {}, needed {}"
std::string parameter_count_text(std::int64_t given, std::int64_t needed);

} // namespace tessary::db
