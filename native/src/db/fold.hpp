#pragma once

#include <string>
#include <string_view>

struct sqlite3;

// Name folding for searches: case- and accent-insensitive, so "Nunez" finds "Núñez".
namespace tessary::db {

// Folds a UTF-8 text one code point at a time: ASCII letters are lowercased; any other character takes
// its default lowercase mapping (unconditional and context-free, so "Σ" always gives "σ"), and when that
// mapping starts with a Latin letter of the fold table the table's ASCII text is written instead.
// Combining marks, other scripts and letters outside the table keep their lowercase form. Bytes that are
// not valid UTF-8 are copied unchanged (the SQL function answers NULL for such texts before folding).
std::string fold_text(std::string_view text);

// Registers the SQL scalar function fmt_fold(x) on a database handle: fold_text of a valid UTF-8 TEXT,
// NULL for anything else. Gives SQLite's result code.
int register_fmt_fold(sqlite3* db);

} // namespace tessary::db
