/*
 * Reads statistics rows out of SQLite-style statements, with the record's field list driving the
 * mapping. Compile-time checks first prove that the column text and the field list agree, so
 * position alone can pair them. The bulk query builds one SELECT per chunk of uids, steps through
 * it and hands each row to the mapper, which reads field by field through a type-chosen column
 * reader. A failure at any level returns at once to the caller.
 */
#include "db/queries/player_stats.hpp"

#include <algorithm>
#include <utility>

#include "db/column_values.hpp"

namespace tessary::db::queries {

namespace {

using StatsRecord = json::Record<PlayerStatsRow>;

// STATS_COLUMNS and the record's fields name the same columns in the same order: the mapper reads
// column I into field I.
constexpr bool columns_match_fields() {
    const auto& names = json::field_names<PlayerStatsRow>;
    std::size_t index = 0;
    std::string_view rest = STATS_COLUMNS;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        // For the last name comma is npos, and substr then takes all that is left.
        std::string_view name = rest.substr(0, comma);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        // The bound is tested first, so a surplus column returns false instead of indexing past
        // the names.
        if (index >= names.size() || names[index] != name) return false;
        ++index;
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    // Catches the opposite case, a column text that ends before the fields do.
    return index == names.size();
}
static_assert(json::field_names<PlayerStatsRow>.size() == STATS_COLUMN_COUNT);
static_assert(columns_match_fields(), "STATS_COLUMNS and PlayerStatsRow disagree");

// The field's type picks the reader at compile time; whatever is not one of the three numeric
// types goes to the text reader.
template <class M> Result<M> read_column(const Statement& statement, int column) {
    if constexpr (std::is_same_v<M, std::int64_t>)
        return integer_column(statement, column);
    else if constexpr (std::is_same_v<M, std::optional<std::int64_t>>)
        return optional_integer_column(statement, column);
    else if constexpr (std::is_same_v<M, std::optional<double>>)
        return optional_real_column(statement, column);
    else
        return optional_text_column(statement, column);
}

template <std::size_t... I>
VoidResult read_fields(const Statement& statement, PlayerStatsRow& row, std::index_sequence<I...>) {
    // The fold over && runs in column order and stops at the first failure, which stays in result.
    // TRY returns from the lambda only, hence the assignment.
    VoidResult result;
    (void)((result = [&]() -> VoidResult {
               constexpr const auto& field = std::get<I>(StatsRecord::fields);
               using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
               row.*(field.member) = TRY(read_column<Member>(statement, static_cast<int>(I)));
               return {};
           }())
               .has_value() &&
           ...);
    return result;
}

} // namespace

Result<PlayerStatsRow> map_player_stats_row(const Statement& statement) {
    PlayerStatsRow row;
    TRY_VOID(read_fields(statement, row, std::make_index_sequence<STATS_COLUMN_COUNT>{}));
    return row;
}

Result<std::vector<PlayerStatsRow>> query_player_stats_for(Connection& connection,
                                                           std::span<const std::int64_t> uids) {
    std::vector<PlayerStatsRow> rows;
    // 1200 uids give chunks of 500, 500 and 200; an empty span prepares nothing. A uid repeated
    // within a chunk matches its row once, but one repeated across chunks is read again.
    for (std::size_t start = 0; start < uids.size(); start += STATS_CHUNK) {
        auto chunk = uids.subspan(start, std::min(STATS_CHUNK, uids.size() - start));
        std::string sql = "SELECT ";
        sql += STATS_COLUMNS;
        sql += " FROM player_stats WHERE uid IN (";
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (i > 0) sql += ',';
            sql += '?';
        }
        sql += ") ORDER BY uid";
        auto statement = TRY(connection.prepare(sql));
        // Parameters count from 1, so chunk[0] binds to the first placeholder.
        for (std::size_t i = 0; i < chunk.size(); ++i)
            TRY_VOID(statement.bind_int64(static_cast<int>(i) + 1, chunk[i]));
        while (TRY(statement.step()))
            rows.push_back(TRY(map_player_stats_row(statement)));
    }
    return rows;
}

} // namespace tessary::db::queries
