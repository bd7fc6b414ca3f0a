/*
 * Answers lookups of clubs, competitions and nations from the open save. Each command function
 * packs its arguments into a query struct or passes them on, then hands on_open_save an empty
 * answer and a lambda. on_open_save takes the save's lock, returns the empty answer if no save is
 * open, and otherwise runs the lambda on the connection while the lock is held. The lambdas
 * capture locals by reference, which works because they run before the command function returns.
 * club_commands ties the functions to the names and argument keys that callers use.
 */
#include "db/commands/clubs.hpp"

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "db/commands/open_save.hpp"
#include "db/queries/club_directory.hpp"
#include "db/queries/club_squads.hpp"
#include "db/queries/clubs_in_group.hpp"
#include "db/queries/competitions.hpp"
#include "db/queries/division_comparison.hpp"
#include "db/queries/nations.hpp"
#include "db/utf8.hpp"

namespace tessary::db {

namespace {

using queries::ClubDirFilter;
using queries::ClubDirPage;
using queries::ClubDirRow;
using queries::CompetitionRow;
using OptionalId = std::optional<std::int64_t>;
using OptionalText = std::optional<std::string>;
using OptionalFlag = std::optional<bool>;

// Row caps handed to the queries. The commands take no limit argument of their own, so a different
// page size means a change here.
constexpr std::uint32_t CLUB_LIST_LIMIT = 100;
// Naming a competition raises the cap of the plain club list from 100 to 400 rows.
constexpr std::uint32_t COMPETITION_CLUB_LIST_LIMIT = 400;
constexpr std::uint32_t CLUB_PAGE_LIMIT = 200;
constexpr std::uint32_t GROUP_CLUB_LIMIT = 400;

// Club list without a total: counted is false and only the rows are answered. A missing scoutFog
// means false, while q and sex reach the query unset when the caller leaves them out.
Result<std::vector<ClubDirRow>> db_query_club_directory(OptionalText q, OptionalId sex,
                                                        OptionalText competition, OptionalFlag scout_fog,
                                                        app::SaveDb& save) {
    // Has to be worked out before the next statement moves competition away. A text of nothing but
    // white space counts as no competition here: two spaces trim to nothing and get the cap of
    // 100, while "Serie" gets 400. The text itself is passed on untrimmed.
    bool by_competition = competition && !utf8::trim_white_space(*competition).empty();
    queries::ClubDirQuery query{.q = std::move(q),
                                .sex = sex,
                                .competition = std::move(competition),
                                .limit = by_competition ? COMPETITION_CLUB_LIST_LIMIT : CLUB_LIST_LIMIT,
                                .scout_fog = scout_fog.value_or(false),
                                .counted = false};
    return on_open_save(save, std::vector<ClubDirRow>{},
                        [&](Connection& connection) -> Result<std::vector<ClubDirRow>> {
                            // The query yields a whole page; TRY returns its error early,
                            // otherwise the rows alone are kept. The return type is written out
                            // because the lambda returns an error in one case and a vector in the
                            // other.
                            return TRY(queries::query_club_directory(connection, query)).rows;
                        });
}

// Counterpart of db_query_club_directory that takes a filter object in place of the competition
// text and answers the whole page, total included.
Result<ClubDirPage> db_query_club_directory_page(OptionalText q, OptionalId sex,
                                                 std::optional<ClubDirFilter> filter, OptionalFlag scout_fog,
                                                 app::SaveDb& save) {
    // competition isn't set here and keeps its default. A missing filter becomes a default
    // ClubDirFilter, and counted is true because the answer carries a total.
    queries::ClubDirQuery query{.q = std::move(q),
                                .sex = sex,
                                .filter = std::move(filter).value_or(ClubDirFilter{}),
                                .limit = CLUB_PAGE_LIMIT,
                                .scout_fog = scout_fog.value_or(false),
                                .counted = true};
    // With no save open the page still carries the limit of 200 beside a total of 0, so a caller
    // that reads limit gets the real cap and not a zero.
    return on_open_save(
        save, ClubDirPage{.rows = {}, .total = 0, .limit = CLUB_PAGE_LIMIT},
        [&](Connection& connection) { return queries::query_club_directory(connection, query); });
}

// The nation is required; league and sex may be absent and are passed on that way, so what an
// absent one selects is decided in query_clubs_in_group.
Result<std::vector<ClubDirRow>> db_query_clubs_in_group(std::int64_t nation_id, OptionalId league_id,
                                                        OptionalId sex, OptionalFlag scout_fog,
                                                        app::SaveDb& save) {
    queries::ClubsInGroupQuery query{.nation_id = nation_id,
                                     .league_id = league_id,
                                     .sex = sex,
                                     .limit = GROUP_CLUB_LIMIT,
                                     .scout_fog = scout_fog.value_or(false)};
    return on_open_save(save, std::vector<ClubDirRow>{}, [&](Connection& connection) {
        return queries::query_clubs_in_group(connection, query);
    });
}

Result<queries::DivisionComparison> db_query_division_comparison(std::int64_t senior_club_id,
                                                                 app::SaveDb& save) {
    // A default-built comparison stands for no open save, so callers must cope with one that holds
    // no data.
    return on_open_save(save, queries::DivisionComparison{}, [&](Connection& connection) {
        return queries::query_division_comparison(connection, senior_club_id);
    });
}

Result<queries::ClubSquads> db_query_club_squads(std::int64_t senior_club_id, app::SaveDb& save) {
    // The empty answer repeats the requested id, so the caller can still match it to its request
    // while groups and profile stay empty.
    return on_open_save(
        save, queries::ClubSquads{.senior_club_id = senior_club_id, .groups = {}, .profile = {}},
        [&](Connection& connection) { return queries::query_club_squads(connection, senior_club_id); });
}

// Takes no nation; db_query_competition_groups gives the same row type for one required nation.
Result<std::vector<CompetitionRow>> db_query_competition_directory(OptionalId sex, app::SaveDb& save) {
    return on_open_save(save, std::vector<CompetitionRow>{}, [&](Connection& connection) {
        return queries::query_competition_directory(connection, sex);
    });
}

Result<std::vector<CompetitionRow>> db_query_competition_groups(std::int64_t nation_id, OptionalId sex,
                                                                app::SaveDb& save) {
    return on_open_save(save, std::vector<CompetitionRow>{}, [&](Connection& connection) {
        return queries::query_competition_groups(connection, nation_id, sex);
    });
}

// Answers plain strings where the two commands above answer rows. No open save comes out as an
// empty list and not as an error, so the caller can't tell it from a save that yields none.
Result<std::vector<std::string>> db_list_competitions(OptionalId sex, app::SaveDb& save) {
    return on_open_save(save, std::vector<std::string>{},
                        [&](Connection& connection) { return queries::list_competitions(connection, sex); });
}

Result<std::vector<queries::NationDirRow>>
db_query_nation_directory(OptionalText q, OptionalId sex, OptionalFlag scout_fog, app::SaveDb& save) {
    // Only scout_fog is settled here. q and sex stay optional, so the query can still tell a
    // missing value from a given one.
    queries::NationDirQuery query{.q = std::move(q), .sex = sex, .scout_fog = scout_fog.value_or(false)};
    return on_open_save(save, std::vector<queries::NationDirRow>{}, [&](Connection& connection) {
        return queries::query_nation_directory(connection, query);
    });
}

Result<std::vector<queries::NationGroup>> db_query_nation_groups(OptionalId sex, app::SaveDb& save) {
    return on_open_save(save, std::vector<queries::NationGroup>{}, [&](Connection& connection) {
        return queries::query_nation_groups(connection, sex);
    });
}

Result<std::vector<queries::NationRef>> db_list_nations(app::SaveDb& save) {
    return on_open_save(save, std::vector<queries::NationRef>{},
                        [&](Connection& connection) { return queries::list_nations(connection); });
}

} // namespace

std::vector<app::Command> club_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    // Each entry lists its arguments in the parameter order of the function in the angle brackets.
    // Where neighbours share a type, the compiler can't catch a swap: leagueId and sex are both
    // OptionalId, so exchanging them in db_query_clubs_in_group would pass a league id as the sex.
    // The quoted names and keys are what callers send, so renaming one breaks them, while renaming
    // a C++ parameter doesn't. The save comes from the application's state and not from the
    // caller.
    return {
        app::command<db_query_club_directory>("db_query_club_directory", Mode::Async, arg<OptionalText>("q"),
                                              arg<OptionalId>("sex"), arg<OptionalText>("competition"),
                                              arg<OptionalFlag>("scoutFog"), state<app::SaveDb>("save")),
        app::command<db_query_club_directory_page>("db_query_club_directory_page", Mode::Async,
                                                   arg<OptionalText>("q"), arg<OptionalId>("sex"),
                                                   arg<std::optional<ClubDirFilter>>("filter"),
                                                   arg<OptionalFlag>("scoutFog"), state<app::SaveDb>("save")),
        app::command<db_query_clubs_in_group>("db_query_clubs_in_group", Mode::Async,
                                              arg<std::int64_t>("nationId"), arg<OptionalId>("leagueId"),
                                              arg<OptionalId>("sex"), arg<OptionalFlag>("scoutFog"),
                                              state<app::SaveDb>("save")),
        app::command<db_query_division_comparison>("db_query_division_comparison", Mode::Async,
                                                   arg<std::int64_t>("seniorClubId"),
                                                   state<app::SaveDb>("save")),
        app::command<db_query_club_squads>("db_query_club_squads", Mode::Async,
                                           arg<std::int64_t>("seniorClubId"), state<app::SaveDb>("save")),
        app::command<db_query_competition_directory>("db_query_competition_directory", Mode::Async,
                                                     arg<OptionalId>("sex"), state<app::SaveDb>("save")),
        app::command<db_query_competition_groups>("db_query_competition_groups", Mode::Async,
                                                  arg<std::int64_t>("nationId"), arg<OptionalId>("sex"),
                                                  state<app::SaveDb>("save")),
        app::command<db_list_competitions>("db_list_competitions", Mode::Async, arg<OptionalId>("sex"),
                                           state<app::SaveDb>("save")),
        app::command<db_query_nation_directory>("db_query_nation_directory", Mode::Async,
                                                arg<OptionalText>("q"), arg<OptionalId>("sex"),
                                                arg<OptionalFlag>("scoutFog"), state<app::SaveDb>("save")),
        app::command<db_query_nation_groups>("db_query_nation_groups", Mode::Async, arg<OptionalId>("sex"),
                                             state<app::SaveDb>("save")),
        app::command<db_list_nations>("db_list_nations", Mode::Async, state<app::SaveDb>("save")),
    };
}

} // namespace tessary::db
