#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_filter.hpp"
#include "db/statement.hpp"
#include "interest27/read_key.hpp"

// The conditions of the player search: every field of a filter that narrows the list becomes one SQL
// fragment appended after " WHERE 1=1", with its values in the order of its "?" marks. The fragments read
// the aliases of the list's source block (p, c, n, l, m, s, oc, ol) and rf when the role-fit table is
// joined.
namespace tessary::db::queries {

// "(p.is_ours = 1 OR ...)": the user fully knows the player.
inline constexpr std::string_view KNOWLEDGE_TEST =
    "(p.is_ours = 1 OR COALESCE(p.knowledge_level, 0) >= 5 OR COALESCE(p.scout_percentile, 0) >= 100)";

using BoundValue = std::variant<std::string, std::int32_t, std::int64_t, double, std::uint32_t>;

// A statement text and its values, kept in step: every "?" appended appends one value.
struct SqlText {
    std::string text;
    std::vector<BoundValue> values;
};

// How a condition on another table is written: as the correlated EXISTS the texts were first written with,
// or as membership of p.uid in that table's uids (the same set: every such table's uid is never NULL).
enum class ConditionForm { Exists, Membership };

// The left joins of the list's source block, as bits.
enum JoinAlias : unsigned {
    JOIN_CLUB = 1u << 0,         // c
    JOIN_NATION = 1u << 1,       // n
    JOIN_LEAGUE = 1u << 2,       // l
    JOIN_MANAGED = 1u << 3,      // m
    JOIN_STATS = 1u << 4,        // s
    JOIN_OWNER_CLUB = 1u << 5,   // oc
    JOIN_OWNER_LEAGUE = 1u << 6, // ol (joined through oc)
    JOIN_ALL = (1u << 7) - 1,
};

// The joins an SQL text reads through the block's aliases ("s.minutes" reads s; "s2.uid" does not). The
// owner league brings the owner club with it.
unsigned joins_read(std::string_view sql);
// "FROM player p" and the left joins named by the bits, in the block's order; with an index named, the
// player table is read through that index alone ("FROM player p INDEXED BY ...").
std::string source_block(unsigned joins, std::string_view player_index = {});

// What the conditions answer besides their text: the read key when the stored-verdict filters were
// enabled (an FM27 career with a current read, and no fog flag set).
struct Conditions {
    SqlText sql;
    std::optional<interest27::ReadKey> read_key;
};

// The membership conditions with the one-slot fragment written as a condition on its position row "pp"
// (the same bound values in the same order), for a statement that joins that row to the player: a player
// holds a slot at most once, so the join matches each player at most once. None without a slot field.
std::optional<std::string> slot_row_joined(const PlayerFilter& filter, std::string_view where);

// Slot codes each folded to its stored base code, in list order.
std::vector<std::string> canonical_slots(const std::vector<std::string>& slots);

// True when a condition of the filter reads current or potential ability.
bool uses_hidden_ability(const PlayerFilter& filter, bool role_fit_joined);

// The fragments of the effective filter in their fixed order; the read key is asked at most once.
Conditions build_conditions(Connection& connection, const PlayerFilter& filter, bool role_fit_joined,
                            ConditionForm form);
// The same fragments for a read key already asked: either form binds the same values in the same order.
SqlText condition_sql(const PlayerFilter& filter, bool role_fit_joined, ConditionForm form,
                      const std::optional<interest27::ReadKey>& read_key);

// The statement from the connection's cache with every value bound by position, after checking their
// number against its parameters.
Result<Statement> prepare_bound(Connection& connection, const std::string& text,
                                const std::vector<BoundValue>& values);

// The within-reach figures (10000 - R) * 100 and R + 100 in decimal, exact for every 64-bit R.
std::string reach_distance_figure(std::int64_t r);
std::string reach_floor_figure(std::int64_t r);
// A club reputation below which the within-reach gate's club test passes for certain.
std::int64_t reach_club_reputation_below(std::int64_t ratio, std::int64_t r);

} // namespace tessary::db::queries
