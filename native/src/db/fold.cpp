/*
 * Turns text into its search form and offers that to SQL as `fmt_fold`. `fold_text` lower-cases
 * ASCII bytes directly and sends other characters through two table lookups, first for the
 * lowercase mapping and then for an ASCII replacement. The SQL function answers short ASCII values
 * from a stack buffer and checks the rest for valid UTF-8 before folding. ASCII is lower-cased in
 * both places and the two must agree, or the same letters would fold differently depending on the
 * length of the text or its other characters.
 */
#include "db/fold.hpp"

#include <algorithm>

#include <sqlite3.h>

#include "db/fold_table.hpp"
#include "db/utf8.hpp"

namespace tessary::db {

namespace {

// A binary search, so the table has to be sorted by `code_point`. `lower_bound` stops at the first
// entry not below `c`, which may belong to another character, hence the equality test. Null means
// there is no entry and the character stays as it is.
const fold_data::LowercaseEntry* find_lowercase(char32_t c) {
    const auto& table = fold_data::LOWERCASE;
    auto it =
        std::lower_bound(table.begin(), table.end(), c,
                         [](const fold_data::LowercaseEntry& e, char32_t key) { return e.code_point < key; });
    return it != table.end() && it->code_point == c ? &*it : nullptr;
}

// The same search over `key`, which must be in ascending order too.
const fold_data::FoldEntry* find_fold(char32_t c) {
    const auto& table = fold_data::FOLD;
    auto it = std::lower_bound(table.begin(), table.end(), c,
                               [](const fold_data::FoldEntry& e, char32_t key) { return e.key < key; });
    return it != table.end() && it->key == c ? &*it : nullptr;
}

void fold_code_point(std::string& out, char32_t c) {
    char32_t first = c;
    char32_t second = 0;
    if (const auto* lower = find_lowercase(c)) {
        first = lower->first;
        second = lower->second;
    }
    // The lookup uses the lowercased character, so "Ñ" is found as "ñ" and written as "n". A match
    // also drops `second`, the further code point of a two-part lowercase mapping.
    if (const auto* fold = find_fold(first)) {
        out.append(fold->ascii);
        return;
    }
    utf8::append(out, first);
    if (second != 0) utf8::append(out, second);
}

void fmt_fold(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // Numbers and blobs are not converted to text; they give NULL like NULL itself.
    if (argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (bytes == nullptr) {
        // Out of memory while converting the value; SQLite has recorded the error already.
        sqlite3_result_error_nomem(context);
        return;
    }
    // The length is asked for after `sqlite3_value_text`, because that call may convert the value
    // to UTF-8 and so change its byte count.
    std::string_view text(bytes, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    // Most names are short plain ASCII: lower-cased on the stack, with no walk of code points and no
    // allocation of our own. A byte beyond ASCII sends the text down the general path from the start.
    constexpr std::size_t SHORT = 128;
    if (text.size() <= SHORT) {
        char lowered[SHORT];
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x80) break;
            lowered[i] =
                byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
        }
        if (i == text.size()) {
            // `SQLITE_TRANSIENT` makes SQLite copy the bytes before the call returns; `lowered` is
            // gone once this function ends.
            sqlite3_result_text64(context, lowered, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            return;
        }
    }
    if (!utf8::is_valid(text)) {
        sqlite3_result_null(context);
        return;
    }
    std::string folded = fold_text(text);
    // A result beyond the connection's text limit becomes SQLite's too-big error (code 18, no message).
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

std::string fold_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a')
                                                     : static_cast<char>(byte));
            ++pos;
            continue;
        }
        utf8::Step step = utf8::next(text, pos);
        if (step.valid) {
            fold_code_point(out, step.code_point);
        } else {
            out.append(text.substr(pos, step.length));
        }
        // Valid and invalid sequences both advance by the step's length, which must be at least 1
        // for the loop to end.
        pos += step.length;
    }
    return out;
}

int register_fmt_fold(sqlite3* db) {
    // `SQLITE_DETERMINISTIC` allows the function in indexes on expressions. Values stored in such
    // an index do not follow a later change to the folding until the index is rebuilt.
    return sqlite3_create_function_v2(db, "fmt_fold", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      fmt_fold, nullptr, nullptr, nullptr);
}

} // namespace tessary::db
