#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/statement.hpp"

// Typed reads of a row's columns that refuse a value of another storage class instead of converting it
// (SQLite would turn text into 0 or an integer into text): a save written by a faulty build must not pass
// for a sound one.
namespace tessary::db {

// "Invalid column type Text at index: 2, name: native_count"
std::string invalid_column_type_text(const Statement& statement, int column);

Result<std::optional<std::int64_t>> optional_integer_column(const Statement& statement, int column);
Result<std::optional<std::string>> optional_text_column(const Statement& statement, int column);
// An integer or a real, as a real (an aggregate such as AVG or SUM gives either).
Result<std::optional<double>> optional_real_column(const Statement& statement, int column);
// NULL is refused like any other wrong type.
Result<std::int64_t> integer_column(const Statement& statement, int column);
Result<std::string> text_column(const Statement& statement, int column);
// Text that must also be well-formed UTF-8: ill-formed bytes fail with the UTF-8 error of the text.
Result<std::optional<std::string>> optional_utf8_text_column(const Statement& statement, int column);
Result<std::string> utf8_text_column(const Statement& statement, int column);
// Integers that must fit 32 bits; a wider value is refused like a value of another type.
Result<std::optional<std::int32_t>> optional_int32_column(const Statement& statement, int column);
Result<std::int32_t> int32_column(const Statement& statement, int column);
// An integer read as a flag: 0 is false, any other value true; NULL is refused, or gives nothing.
Result<bool> flag_column(const Statement& statement, int column);
// A flag kept in a 32-bit column: the int32_column errors, then whether it is not 0.
Result<bool> int32_flag_column(const Statement& statement, int column);
Result<std::optional<bool>> optional_flag_column(const Statement& statement, int column);
// A blob's bytes; NULL gives nothing, any other type is refused.
Result<std::optional<std::vector<std::uint8_t>>> optional_blob_column(const Statement& statement, int column);

} // namespace tessary::db
