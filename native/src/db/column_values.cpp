/*
 * Reads single columns of a statement's current row into typed results, checking the storage class
 * before the value is fetched. The optional readers switch on that class: null gives nothing, the
 * expected class gives the value, and anything else fails with one shared error text. The 32-bit,
 * flag and UTF-8 readers are layered on these and add their own range or encoding check. Nothing
 * here steps the statement, so the caller must already stand on a row.
 */
#include "db/column_values.hpp"

#include <limits>

#include <fmt/format.h>

#include "db/sqlite_error.hpp"
#include "db/utf8.hpp"

namespace tessary::db {

namespace {

// Null leaves the switch by its break, so the final return also covers a value outside the listed
// enumerators. Leaving out a default lets the compiler warn when a new enumerator is not handled.
std::string_view type_name(ColumnType type) noexcept {
    switch (type) {
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Real:
        return "Real";
    case ColumnType::Text:
        return "Text";
    case ColumnType::Blob:
        return "Blob";
    case ColumnType::Null:
        break;
    }
    return "Null";
}

} // namespace

// The type is read from the statement again, so this must run while the refused row is still the
// current one.
std::string invalid_column_type_text(const Statement& statement, int column) {
    return fmt::format("Invalid column type {} at index: {}, name: {}",
                       type_name(statement.column_type(column)), column, statement.column_name(column));
}

Result<std::optional<std::int64_t>> optional_integer_column(const Statement& statement, int column) {
    switch (statement.column_type(column)) {
    case ColumnType::Null:
        return std::nullopt;
    case ColumnType::Integer:
        return statement.column_int64(column);
    default:
        return fail(invalid_column_type_text(statement, column));
    }
}

Result<std::optional<std::string>> optional_text_column(const Statement& statement, int column) {
    switch (statement.column_type(column)) {
    case ColumnType::Null:
        return std::nullopt;
    case ColumnType::Text:
        return statement.column_text(column);
    default:
        return fail(invalid_column_type_text(statement, column));
    }
}

Result<std::optional<double>> optional_real_column(const Statement& statement, int column) {
    switch (statement.column_type(column)) {
    case ColumnType::Null:
        return std::nullopt;
    // Integers share the real branch, so a stored 3 comes back as 3.0. Magnitudes above 2^53 may
    // lose their lowest digits in a double.
    case ColumnType::Integer:
    case ColumnType::Real:
        return statement.column_double(column);
    default:
        return fail(invalid_column_type_text(statement, column));
    }
}

Result<std::int64_t> integer_column(const Statement& statement, int column) {
    // Null is a type of its own here, so this one comparison refuses it together with text, reals
    // and blobs.
    if (statement.column_type(column) != ColumnType::Integer)
        return fail(invalid_column_type_text(statement, column));
    return statement.column_int64(column);
}

Result<std::string> text_column(const Statement& statement, int column) {
    if (statement.column_type(column) != ColumnType::Text)
        return fail(invalid_column_type_text(statement, column));
    return statement.column_text(column);
}

Result<std::optional<std::string>> optional_utf8_text_column(const Statement& statement, int column) {
    auto text = TRY(optional_text_column(statement, column));
    if (!text) return std::nullopt;
    // The position moves by whole sequences, not bytes, which keeps it on the first byte of a
    // sequence and makes it the right offset to report on failure.
    for (std::size_t pos = 0; pos < text->size();) {
        auto step = utf8::next(*text, pos);
        if (!step.valid) {
            // A sequence cut off by the end of the text is incomplete; any other is invalid.
            bool cut_off = pos + step.length >= text->size();
            // The index is a byte offset here, not a column. In a ten-byte text, a bad step of
            // length 1 at offset 2 reports index 2 and number 1; one of length 2 at offset 8
            // reaches the end and reports number 0.
            return fail(
                error_to_string(DbError{.kind = DbErrorKind::Utf8Error,
                                        .index = static_cast<std::int64_t>(pos),
                                        .number = cut_off ? 0 : static_cast<std::int64_t>(step.length)}));
        }
        pos += step.length;
    }
    return text;
}

// A null is refused from the same reading of the column's type that gives the text, so the text is there
// whenever it is taken.
Result<std::string> utf8_text_column(const Statement& statement, int column) {
    auto text = TRY(optional_utf8_text_column(statement, column));
    if (!text) return fail(invalid_column_type_text(statement, column));
    return std::move(*text);
}

Result<std::optional<std::int32_t>> optional_int32_column(const Statement& statement, int column) {
    auto value = TRY(optional_integer_column(statement, column));
    if (!value) return std::nullopt;
    // The check must precede the narrowing cast: 2147483647 passes, while 2147483648 fails with
    // the column as index and the full value as number.
    if (*value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return fail(error_to_string(
            DbError{.kind = DbErrorKind::IntegralValueOutOfRange, .index = column, .number = *value}));
    return static_cast<std::int32_t>(*value);
}

Result<std::int32_t> int32_column(const Statement& statement, int column) {
    // The optional reader gives nothing only for null, so refusing null first is what allows the
    // unconditional dereference below. Text passes this line and is refused by the inner reader.
    if (statement.column_is_null(column)) return fail(invalid_column_type_text(statement, column));
    return *TRY(optional_int32_column(statement, column));
}

// The width check comes before the flag test: 4294967296 fails here, whereas flag_column takes it
// as true.
Result<bool> int32_flag_column(const Statement& statement, int column) {
    return TRY(int32_column(statement, column)) != 0;
}

Result<bool> flag_column(const Statement& statement, int column) {
    return TRY(integer_column(statement, column)) != 0;
}

Result<std::optional<bool>> optional_flag_column(const Statement& statement, int column) {
    auto value = TRY(optional_integer_column(statement, column));
    // Null stays apart from false: null gives nothing, 0 gives false and -1 gives true.
    if (!value) return std::nullopt;
    return *value != 0;
}

Result<std::optional<std::vector<std::uint8_t>>> optional_blob_column(const Statement& statement,
                                                                      int column) {
    switch (statement.column_type(column)) {
    case ColumnType::Null:
        return std::nullopt;
    case ColumnType::Blob:
        return statement.column_blob(column);
    default:
        return fail(invalid_column_type_text(statement, column));
    }
}

} // namespace tessary::db
