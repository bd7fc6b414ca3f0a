/*
 * Turns the compiled-in demonym table into nation rows. The parser cuts the text into lines and
 * tab fields, drops those that do not fit, and keeps an id only if its demonym outweighs all the
 * alternatives together. The writer then upserts the accepted pairs one by one and stops at the
 * first database error.
 */
#include "reader/ingest/nation_names.hpp"

#include <charconv>
#include <limits>
#include <optional>

#include "core/ascii.hpp"

namespace tessary::ingest {

namespace {

constexpr std::string_view SQL_UPSERT_NATION_NAME =
    "INSERT INTO nation (id, name, adjective) VALUES (?1, ?2, ?2) "
    "ON CONFLICT(id) DO UPDATE SET name = excluded.name, adjective = excluded.adjective";

// The game's own placeholder for a nation it could not name.
constexpr std::string_view UNNAMED_NATION = "nation#1";

// A signed decimal integer with an optional leading sign, the whole text.
std::optional<std::int64_t> parse_i64(std::string_view text) {
    // std::from_chars takes no plus sign, so it is removed here. The second check stops "+-5" from
    // then reading as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses trailing characters as in "12a", and numbers beyond 64 bits.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Keeps empty pieces: "a,,b" gives three and an empty text gives one. The pieces are views, valid
// only as long as the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum overflows only when both numbers have the same sign, so the sign of b tells which
        // limit was passed.
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// The summed weights of the alternatives, "Demonym:weight" pieces joined by commas; a piece whose weight
// does not read adds nothing.
std::int64_t competing_weight(std::string_view alts) {
    std::int64_t total = 0;
    for (std::string_view piece : split(alts, ',')) {
        // Cuts at the last colon, so a demonym may contain one itself. "A:12,B:x,C:5" sums to 17.
        auto colon = piece.rfind(':');
        if (colon != std::string_view::npos) piece.remove_prefix(colon + 1);
        if (auto weight = parse_i64(trim_ascii_space(piece))) total = saturating_add(total, *weight);
    }
    return total;
}

} // namespace

std::vector<NationDemonym> parse_demonym_table(std::string_view text) {
    std::vector<NationDemonym> accepted;
    bool header = true;
    for (std::string_view line : split(text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (std::exchange(header, false)) continue;
        auto fields = split(line, '\t');
        // Also drops the empty piece after a final line break. The fifth field, alts, may be
        // absent.
        if (fields.size() < 4) continue;
        auto id = parse_i64(trim_ascii_space(fields[0]));
        if (!id || *id < DEMONYM_BLOCK_FIRST || *id > DEMONYM_BLOCK_LAST) continue;
        std::string_view demonym = trim_ascii_space(fields[2]);
        if (demonym.empty() || demonym == UNNAMED_NATION) continue;
        std::int64_t weight = parse_i64(trim_ascii_space(fields[3])).value_or(0);
        std::int64_t competing = fields.size() == 4 ? 0 : competing_weight(fields[4]);
        // A tie loses: weight 10 against "A:6,B:4" is refused, 11 is accepted. An unreadable
        // weight counts as 0 and so cannot beat an absent rival.
        if (competing < weight) accepted.emplace_back(*id, std::string(demonym));
    }
    return accepted;
}

Result<std::int64_t> upsert_nation_names(db::Connection& connection) {
    auto names = parse_demonym_table();
    auto statement = TRY(connection.prepare_cached(SQL_UPSERT_NATION_NAME));
    for (const auto& [id, demonym] : names) {
        TRY_VOID(statement.bind(1, id));
        TRY_VOID(statement.bind(2, demonym));
        TRY(statement.execute());
        statement.reset();
    }
    // Counts the accepted table lines, including those whose nation row already existed.
    return static_cast<std::int64_t>(names.size());
}

} // namespace tessary::ingest
