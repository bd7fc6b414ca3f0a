/*
 * Runs the player search and answers rows, rows with a total, or just a count. The handlers take
 * the raw call, so each decodes the filter with command_arg_player_filter and then finds its
 * connection state through state_of. Both row commands share page_of and differ only in what they
 * put into the answer. Decoding comes before any lock, so a malformed filter is rejected without
 * waiting for the save.
 */
#include "db/commands/player_search.hpp"

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "db/queries/player_query.hpp"

namespace tessary::db {

namespace {

using queries::PlayerFilter;
using queries::PlayerListRow;

// The reference_wrapper lets a Result carry a reference, so handlers bind to the application's own
// state without copying it. Unregistered state is an error, unlike registered state with no save
// open.
template <class S> Result<std::reference_wrapper<S>> state_of(const app::CallContext& call) {
    S* found = call.app.states().template try_get<S>();
    if (!found) return fail(app::state_not_managed_text("save", call.command));
    return std::ref(*found);
}

// The page and its total from the read-write connection; an empty page and 0 with no save open. The lock
// is let go before the answer is written.
Result<queries::PlayerPage> page_of(app::SaveDb& save, const PlayerFilter& filter) {
    auto guard = TRY(save.lock());
    if (!*guard) return queries::PlayerPage{};
    return queries::query_players(**guard, filter, false, nullptr);
}

app::Answer db_query_players(app::CallContext& call) {
    auto filter = TRY(command_arg_player_filter(call.command, "filter", call.payload));
    app::SaveDb& save = TRY(state_of<app::SaveDb>(call));
    auto page = TRY(page_of(save, filter));
    return queries::player_rows_value(page.rows);
}

app::Answer db_query_players_counted(app::CallContext& call) {
    auto filter = TRY(command_arg_player_filter(call.command, "filter", call.payload));
    app::SaveDb& save = TRY(state_of<app::SaveDb>(call));
    auto page = TRY(page_of(save, filter));
    json::Value answer = json::Value::object();
    json::detail::append_member(answer, "rows", queries::player_rows_value(page.rows));
    json::detail::append_member(answer, "total", json::Value(page.total));
    return answer;
}

// On the read-only connection when one is open, else on the read-write one; never both locks at once.
app::Answer db_count_players(app::CallContext& call) {
    auto filter = TRY(command_arg_player_filter(call.command, "filter", call.payload));
    app::SaveDbRo& read_only = TRY(state_of<app::SaveDbRo>(call));
    {
        // The inner block ends this guard before the save's lock is taken below. A count that
        // fails here is returned as an error and isn't retried on the other connection.
        auto guard = TRY(read_only.lock());
        if (*guard) return json::Value(TRY(queries::count_players(**guard, filter)));
    }
    // Looked up only on the fallback path, so a count from the read-only connection doesn't depend
    // on it.
    app::SaveDb& save = TRY(state_of<app::SaveDb>(call));
    auto guard = TRY(save.lock());
    if (!*guard) return json::Value(std::int64_t{0});
    return json::Value(TRY(queries::count_players(**guard, filter)));
}

} // namespace

Result<PlayerFilter> command_arg_player_filter(std::string_view command, std::string_view key,
                                               const app::Payload& payload) {
    // A bytes payload is ruled out before the arguments are searched by key. All three rejections
    // go through invalid_args_text, so each names the key and the command.
    if (payload.is_bytes())
        return fail(app::invalid_args_text(
            key, command,
            fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                        command, key)));
    const json::Value* value = json::find_member(payload.arguments(), key);
    if (value == nullptr)
        return fail(app::invalid_args_text(key, command,
                                           fmt::format("command {} missing required key {}", command, key)));
    auto decoded = json::decode<PlayerFilter>(*value);
    if (!decoded) return fail(app::invalid_args_text(key, command, decoded.error()));
    // Moves the filter out of the decode result, which would otherwise be copied.
    return std::move(*decoded);
}

std::vector<app::Command> player_search_commands() {
    return {
        app::Command{"db_query_players", app::Mode::Async, db_query_players},
        app::Command{"db_query_players_counted", app::Mode::Async, db_query_players_counted},
        app::Command{"db_count_players", app::Mode::Async, db_count_players},
    };
}

} // namespace tessary::db
