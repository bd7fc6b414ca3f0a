/*
 * Collects the squads of a senior club and of every club below it through parent links, together
 * with the senior club's profile. Each club becomes a group of players from the player search,
 * less those who are gone or staff only. Empty placeholder groups are then dropped, the remaining
 * placeholders are given names and the groups are sorted, in that order, since each step relies on
 * the one before. If the club is the managed one, its players at clubs outside the tree follow as
 * a last group.
 */
#include "db/queries/club_squads.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/queries/club_sanity.hpp"
#include "db/queries/player_query.hpp"
#include "db/queries/staff_only.hpp"
#include "db/save_meta.hpp"

namespace tessary::db::queries {

namespace {

// Each search of a squad lists at most this many players.
constexpr std::uint32_t SQUAD_LIMIT = 1000;
// An affiliate whose name starts like this is treated as having no name of its own.
constexpr std::string_view PLACEHOLDER_PREFIX = "Club #";

// UNION drops repeats, so a cycle of parent links ends.
constexpr std::string_view SQL_CLUB_TREE =
    "WITH RECURSIVE tree(id, name) AS (SELECT id, name FROM club WHERE id = ?1 UNION SELECT c.id, c.name "
    "FROM "
    "club c JOIN tree t ON c.parent_club_id = t.id) SELECT id, name FROM tree";

// Built on the first call and kept, as its parts never change. The alias c is required by the
// budget and maximum wage fragments, while the wage bill fragment uses a bare column name, which
// works because club is the only table. club_profile reads the columns by position.
const std::string& profile_sql() {
    static const std::string sql = fmt::format(
        "SELECT balance, {}, wage_budget, {}, corporate_facilities, year_founded, season_ticket_holders, "
        "training_facilities, youth_facilities, youth_coaching, youth_recruitment, club_morale, "
        "youth_importance, ownership_type, stadium_name, stadium_capacity, reputation, {}, "
        "transfer_revenue_pct FROM club c WHERE c.id = ?1",
        TRANSFER_BUDGET_CASE, MAX_WAGE_CASE, WAGE_BILL_CASE);
    return sql;
}

struct TreeClub {
    std::int64_t id = 0;
    std::string name;
};

// The senior club is the starting row of the recursion. An id that is not in the table gives an
// empty list, not an error.
Result<std::vector<TreeClub>> club_tree(Connection& connection, std::int64_t senior) {
    auto statement = TRY(connection.prepare_cached(SQL_CLUB_TREE));
    TRY_VOID(statement.bind(1, senior));
    std::vector<TreeClub> clubs;
    while (TRY(statement.step())) {
        TreeClub club;
        club.id = TRY(integer_column(statement, 0));
        club.name = TRY(text_column(statement, 1));
        clubs.push_back(std::move(club));
    }
    return clubs;
}

// Persons who belong in no squad: gone from the save, or staff only.
Result<std::unordered_set<std::int64_t>> excluded_uids(Connection& connection) {
    static const std::string sql =
        fmt::format("SELECT p.uid FROM player p WHERE {}", gone_or_staff_only_sql("p"));
    // Read once for the whole save, so each squad can be checked by set lookup instead of a query
    // per club.
    auto statement = TRY(connection.prepare_cached(sql));
    std::unordered_set<std::int64_t> excluded;
    while (TRY(statement.step()))
        excluded.insert(TRY(integer_column(statement, 0)));
    return excluded;
}

// One page of the player search in its default order: a club's players, or the managed players.
Result<std::vector<PlayerListRow>> search(Connection& connection, std::optional<std::int64_t> club_id,
                                          bool ours_only) {
    // An empty club id together with ours_only searches the managed players across clubs. The
    // limit applies to the rows the search returns, before query_club_squads removes the excluded
    // persons.
    PlayerFilter filter;
    filter.club_id = club_id;
    if (ours_only) filter.is_ours_only = true;
    filter.limit = SQUAD_LIMIT;
    return TRY(query_players(connection, filter, false, nullptr)).rows;
}

// Empty both when there is no save_meta row and when the stored id is NULL; either way the
// comparison with the senior id is false.
Result<std::optional<std::int64_t>> managed_club_id(Connection& connection) {
    static const std::string sql =
        fmt::format("SELECT managed_club_id FROM save_meta {}", NEWEST_SAVE_META_ROW);
    auto statement = TRY(connection.prepare_cached(sql));
    if (!TRY(statement.step())) return std::nullopt;
    return optional_integer_column(statement, 0);
}

Result<std::optional<ClubProfile>> club_profile(Connection& connection, std::int64_t senior) {
    auto statement = TRY(connection.prepare_cached(profile_sql()));
    TRY_VOID(statement.bind(1, senior));
    // No row means the club does not exist and gives no profile at all; a NULL column only leaves
    // its own field empty.
    if (!TRY(statement.step())) return std::nullopt;
    ClubProfile profile;
    profile.balance = TRY(optional_integer_column(statement, 0));
    profile.transfer_budget = TRY(optional_integer_column(statement, 1));
    profile.wage_budget = TRY(optional_integer_column(statement, 2));
    profile.max_wage = TRY(optional_integer_column(statement, 3));
    profile.corporate_facilities = TRY(optional_int32_column(statement, 4));
    profile.year_founded = TRY(optional_int32_column(statement, 5));
    profile.season_ticket_holders = TRY(optional_integer_column(statement, 6));
    profile.training_facilities = TRY(optional_int32_column(statement, 7));
    profile.youth_facilities = TRY(optional_int32_column(statement, 8));
    profile.youth_coaching = TRY(optional_int32_column(statement, 9));
    profile.youth_recruitment = TRY(optional_int32_column(statement, 10));
    profile.club_morale = TRY(optional_int32_column(statement, 11));
    profile.youth_importance = TRY(optional_int32_column(statement, 12));
    profile.ownership_type = TRY(optional_int32_column(statement, 13));
    profile.stadium_name = TRY(optional_text_column(statement, 14));
    profile.stadium_capacity = TRY(optional_int32_column(statement, 15));
    profile.reputation = TRY(optional_integer_column(statement, 16));
    profile.wage_bill = TRY(optional_integer_column(statement, 17));
    profile.transfer_revenue_pct = TRY(optional_int32_column(statement, 18));
    return profile;
}

// The senior club never counts as a placeholder, whatever its name, because its name is the base
// of the labels.
bool is_placeholder(const SquadGroup& group, std::int64_t senior) {
    return group.club_id != senior && group.club_name.starts_with(PLACEHOLDER_PREFIX);
}

// An empty squad gives 0, which sorts it after every squad with older players.
std::int32_t oldest_age(const SquadGroup& group) {
    std::int32_t oldest = 0;
    for (const auto& player : group.players)
        oldest = std::max(oldest, player.age);
    return oldest;
}

// Unnamed affiliates take the senior name with a youth or reserve suffix by the age of their oldest
// player; each label is given once, youngest side first, except "Reserves".
void label_placeholders(std::vector<SquadGroup>& groups, std::int64_t senior,
                        const std::string& senior_name) {
    static constexpr std::array<std::string_view, 4> SUFFIXES{"U18", "U19", "U21", "Reserves"};
    std::vector<std::pair<std::int32_t, SquadGroup*>> placeholders;
    // The pointers lead into groups, so the vector must not grow or be reordered until the labels
    // are written.
    for (auto& group : groups)
        if (is_placeholder(group, senior)) placeholders.emplace_back(oldest_age(group), &group);
    // Compares ages only; being stable, it keeps squads of equal age in their order within groups.
    std::ranges::stable_sort(placeholders, {}, &std::pair<std::int32_t, SquadGroup*>::first);
    int lower_bound = 0;
    for (auto& [age, group] : placeholders) {
        int bucket = age < 19 ? 0 : age == 19 ? 1 : age <= 21 ? 2 : 3;
        // Takes the label for the age or the next one still free, whichever is later, and stops at
        // "Reserves". Oldest ages of 17, 18 and 30 fall in buckets 0, 0 and 3: the first becomes
        // U18, the second is pushed on to U19 and the third becomes Reserves.
        int index = std::min(std::max(bucket, lower_bound), 3);
        group->club_name = fmt::format("{} {}", senior_name, SUFFIXES[static_cast<std::size_t>(index)]);
        lower_bound = index + 1;
    }
}

} // namespace

Result<ClubSquads> query_club_squads(Connection& connection, std::int64_t senior) {
    auto tree = TRY(club_tree(connection, senior));
    // Copied here because the loop that builds the groups moves the names out of the tree.
    std::string senior_name;
    for (const auto& club : tree)
        if (club.id == senior) senior_name = club.name;
    auto excluded = TRY(excluded_uids(connection));

    std::vector<SquadGroup> groups;
    groups.reserve(tree.size());
    for (auto& club : tree) {
        auto players = TRY(search(connection, club.id, false));
        std::erase_if(players, [&](const PlayerListRow& row) { return excluded.contains(row.uid); });
        groups.push_back(
            SquadGroup{.club_id = club.id, .club_name = std::move(club.name), .players = std::move(players)});
    }
    // Has to come before the labelling, where an empty placeholder would count as age 0 and use up
    // "U18". Affiliates with a real name stay even without players.
    std::erase_if(groups, [&](const SquadGroup& group) {
        return is_placeholder(group, senior) && group.players.empty();
    });
    label_placeholders(groups, senior, senior_name);
    // Senior club first, then by oldest player from the highest age down, so squads with oldest
    // ages of 19 and 34 are listed 34, 19. The club id settles ties, which makes the order the
    // same on every call.
    std::ranges::stable_sort(groups, [&](const SquadGroup& a, const SquadGroup& b) {
        if ((a.club_id == senior) != (b.club_id == senior)) return a.club_id == senior;
        auto age_a = oldest_age(a), age_b = oldest_age(b);
        if (age_a != age_b) return age_a > age_b;
        return a.club_id < b.club_id;
    });

    if (TRY(managed_club_id(connection)) == senior) {
        auto loaned = TRY(search(connection, std::nullopt, true));
        // Keeps only players whose club is known and has no group above, so nobody already listed
        // under a club in the tree appears a second time.
        std::erase_if(loaned, [&](const PlayerListRow& row) {
            return !row.club_id || std::ranges::any_of(groups, [&](const SquadGroup& group) {
                return group.club_id == *row.club_id;
            });
        });
        // Added after the sort, so it stays at the end whatever the ages in it; without such
        // players there is no group.
        if (!loaned.empty())
            groups.push_back(SquadGroup{.club_id = ON_LOAN_GROUP_ID,
                                        .club_name = std::string(ON_LOAN_GROUP_NAME),
                                        .players = std::move(loaned)});
    }

    // The profile is read last, and a failure there fails the whole query, groups included.
    return ClubSquads{.senior_club_id = senior,
                      .groups = std::move(groups),
                      .profile = TRY(club_profile(connection, senior))};
}

} // namespace tessary::db::queries
