#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The recommendation score: the page computes it from inputs stored per player and keeps it in the
// player's rec_score and rec_low_conf columns, so that the search can filter and sort by it.
namespace tessary::db::queries {

inline constexpr std::int64_t REC_INPUTS_PAGE_SIZE = 5000;

struct RecInputRow {
    std::int64_t uid = 0;
    std::optional<double> top_ip_attr_pct;
    std::optional<std::string> top_ip_role;
    std::optional<std::string> best_position_short;
    std::optional<std::int64_t> league_reputation;
    std::optional<std::int64_t> sex;
    bool operator==(const RecInputRow&) const = default;
};

struct RecScoreRow {
    std::int64_t uid = 0;
    std::optional<double> rec_score;
    std::optional<bool> rec_low_conf;
};

// Every player of the save in uid order, a page at a time: a limit of 0, below 0 or above
// REC_INPUTS_PAGE_SIZE reads REC_INPUTS_PAGE_SIZE rows; a negative offset reads from the start.
Result<std::vector<RecInputRow>> query_rec_inputs_page(Connection& connection, std::int64_t limit,
                                                       std::int64_t offset);

// Writes the scores in one transaction (none of them when one fails) and answers the number of rows
// given, matched or not. With a save id that is not the open save's newest, writes nothing and answers 0.
Result<std::int64_t> store_rec_scores(Connection& connection, std::span<const RecScoreRow> rows,
                                      const std::optional<std::string>& save_id);
// Empties both columns of every scored player (under the same save-id guard); answers how many.
Result<std::int64_t> clear_rec_scores(Connection& connection, const std::optional<std::string>& save_id);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::RecInputRow> {
    using T = tessary::db::queries::RecInputRow;
    static constexpr std::string_view name = "RecInputRow";
    static constexpr auto fields = std::tuple{
        field("uid", &T::uid),
        field("top_ip_attr_pct", &T::top_ip_attr_pct),
        field("top_ip_role", &T::top_ip_role),
        field("best_position_short", &T::best_position_short),
        field("league_reputation", &T::league_reputation),
        field("sex", &T::sex),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::RecScoreRow> {
    using T = tessary::db::queries::RecScoreRow;
    static constexpr std::string_view name = "RecScoreRow";
    static constexpr auto fields = std::tuple{
        field("uid", &T::uid),
        field("rec_score", &T::rec_score),
        field("rec_low_conf", &T::rec_low_conf),
    };
};
