#include "db/commands/national_teams.hpp"

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "compat/contract.hpp"
#include "compat/preflight.hpp"
#include "compat/refusal_gate.hpp"
#include "db/commands.hpp"
#include "db/editions.hpp"
#include "db/queries/national_pool.hpp"
#include "db/queries/national_squad.hpp"
#include "db/queries/player_query.hpp"
#include "db/transaction.hpp"
#include "loadgame/load_command.hpp"
#include "reader/block_cache.hpp"
#include "reader/full_read.hpp"
#include "reader/ingest/national_squads.hpp"
#include "reader/national_squad.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"

namespace tessary::db {

namespace {

using queries::PlayerListRow;
using OptionalId = std::optional<std::int64_t>;

constexpr std::string_view REFRESH_LABEL = "national_squads";
constexpr std::uint32_t NATION_POOL_LIMIT = 1000;

Result<std::vector<PlayerListRow>> db_query_national_squad(std::int64_t nation_id,
                                                           std::optional<std::string> level, OptionalId sex,
                                                           app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return std::vector<PlayerListRow>{};
    return queries::query_national_squad(**guard, nation_id,
                                         level.value_or(std::string(queries::SENIOR_LEVEL)), sex);
}

// A refusal when the open save belongs to the other edition than the running game; nothing with no save.
VoidResult check_open_edition(app::SaveDb& save, bool running_fm27) {
    auto guard = TRY(save.lock());
    if (!*guard) return {};
    if (auto refusal = check_open_career_edition(**guard, running_fm27)) return fail(std::move(*refusal));
    return {};
}

// Reads every national squad of the running game and replaces, per nation read, the stored squads; the
// game is read without the save's lock. Gives the number of squad entries read.
Result<std::int64_t> db_refresh_national_squads(app::SaveDb& save) {
    auto pid = reader::find_fm_process();
    if (!pid) return fail(std::string(loadgame::NOT_RUNNING));
    auto preflight = TRY(compat::load_game_preflight(*pid, REFRESH_LABEL));
    const bool fm27 = preflight.edition == app::Edition::Fm27;
    TRY_VOID(check_open_edition(save, fm27));

    auto memory = TRY(reader::open_game_process(*pid));
    reader::NativeRead read;
    {
        reader::BlockCache cache(*memory, reader::BlockCache::DEFAULT_BLOCK_SIZE);
        read = reader::read_all(cache);
    }
    const auto contract = compat::build_data_contract(*memory, read.players);
    TRY_VOID(compat::contract_gate(*pid, reader::format_game_version(preflight.version), preflight.edition,
                                   preflight.basis, read.players, contract, REFRESH_LABEL));
    const auto entries = reader::read_national_squads(*memory, read.players, true);

    auto guard = TRY(save.lock());
    if (!*guard) return fail(std::string(NO_SAVE_OPEN));
    Connection& connection = **guard;
    if (auto refusal = check_open_career_edition(connection, fm27)) return fail(std::move(*refusal));
    TRY_VOID(in_transaction(connection, [&] { return ingest::replace_national_squad(connection, entries); }));
    return static_cast<std::int64_t>(entries.size());
}

// The pool of the nation's passport holders with their eligibility for it; an empty list with no save.
Result<std::vector<queries::NationalPoolRow>> db_query_national_pool(queries::NationalPoolFilter filter,
                                                                     app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return std::vector<queries::NationalPoolRow>{};
    return queries::query_national_pool_with_eligibility(**guard, filter);
}

// The players whose primary nation it is, as the player search lists them (at most NATION_POOL_LIMIT).
Result<std::vector<PlayerListRow>>
db_query_nation_pool(std::int64_t nation_id, std::optional<std::int32_t> max_age, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return std::vector<PlayerListRow>{};
    queries::PlayerFilter filter;
    filter.nation_id = nation_id;
    filter.age_max = max_age;
    filter.limit = NATION_POOL_LIMIT;
    return TRY(queries::query_players(**guard, filter, false, nullptr)).rows;
}

// Stores the save's reference league (null clears it) in its metadata row; with no save open nothing is
// stored and that is no error. The id is not checked against the leagues.
VoidResult db_set_reference_league(OptionalId league_id, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return {};
    auto statement = TRY((**guard).prepare_cached("UPDATE save_meta SET reference_league_id = ?1"));
    TRY_VOID(statement.bind(1, league_id));
    TRY(statement.execute());
    return {};
}

} // namespace

std::vector<app::Command> national_team_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<db_query_national_squad>(
            "db_query_national_squad", Mode::Async, arg<std::int64_t>("nationId"),
            arg<std::optional<std::string>>("level"), arg<OptionalId>("sex"), state<app::SaveDb>("save")),
        app::command<db_refresh_national_squads>("db_refresh_national_squads", Mode::Async,
                                                 state<app::SaveDb>("save")),
        app::command<db_query_national_pool>("db_query_national_pool", Mode::Async,
                                             arg<queries::NationalPoolFilter>("filter"),
                                             state<app::SaveDb>("save")),
        app::command<db_query_nation_pool>("db_query_nation_pool", Mode::Async, arg<std::int64_t>("nationId"),
                                           arg<std::optional<std::int32_t>>("maxAge"),
                                           state<app::SaveDb>("save")),
        app::command<db_set_reference_league>("db_set_reference_league", Mode::Async,
                                              arg<OptionalId>("leagueId"), state<app::SaveDb>("save")),
    };
}

} // namespace tessary::db
