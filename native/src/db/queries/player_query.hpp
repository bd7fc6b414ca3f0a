#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_conditions.hpp"
#include "db/queries/player_filter.hpp"
#include "db/queries/player_list_row.hpp"

// The one statement builder of the player lists: a filter becomes one SQL text with its bound values,
// always counted, then listed as uid pairs or read as an ordered page completed with its side data.
namespace tessary::db::queries {

// One match of the uid mode.
struct UidPair {
    std::int64_t uid = 0;
    std::optional<std::string> common_name;
    bool operator==(const UidPair&) const = default;
};

struct PlayerPage {
    std::vector<PlayerListRow> rows;
    std::int64_t total = 0;
};

// Which texts the statements take: the program's own, or the plain texts they are measured against.
// Both give the same answers.
enum class StatementForm { Program, Literal };

// How the program's statements find a page: as the filter and its match count suggest; by walking the
// sort's index and testing each player on the way (an order some index gives; others as chosen); by
// counting, then sorting every match; by counting, then sorting the matches whose value a lens shows, found
// through the index of the value it hides (an order a lens hides; others as sorting every match); or by
// counting in the pass that sorts every match (an order no index gives; others as chosen). The answer is
// the same.
enum class PageRoute { Chosen, Walk, Sort, SortShown, OnePass };

inline constexpr std::uint32_t DEFAULT_PAGE_SIZE = 200;
inline constexpr std::uint32_t MAX_PAGE_SIZE = 5000;

// Page mode (count_only false, no sink): the page's rows and the total. Count mode (count_only): the total.
// Uid mode (a sink): the total, and every match appended to the sink in the database's order.
Result<PlayerPage> query_players(Connection& connection, const PlayerFilter& filter, bool count_only,
                                 std::vector<UidPair>* uid_sink, StatementForm form = StatementForm::Program,
                                 PageRoute route = PageRoute::Chosen);

// False only for the sort keys whose order tells nothing hidden about a player the user does not know.
bool sort_key_reveals_hidden(const std::optional<std::string>& sort_by);

} // namespace tessary::db::queries

namespace tessary::db::queries {

// The number of players matching the filter; limit and offset play no part.
Result<std::int64_t> count_players(Connection& connection, const PlayerFilter& filter);
// Every match's uid and name, in the database's order.
Result<std::vector<UidPair>> matching_player_uids(Connection& connection, const PlayerFilter& filter);

} // namespace tessary::db::queries
