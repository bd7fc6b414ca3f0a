/*
 * Collects the uid and name of each player that matches a filter and turns them into tab-separated
 * text. Both commands start with matching_pairs, which decodes the filter and queries the save
 * under its lock. They then build the same text through matching_uids_file_text: one writes it to
 * the path chosen in the save dialog, the other puts it into the answer.
 */
#include "db/commands/export_uids.hpp"

#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "app/managed_states.hpp"
#include "core/file_io.hpp"
#include "core/utf8.hpp"
#include "db/commands/player_search.hpp"
#include "db/log_targets.hpp"
#include "logging/log.hpp"
#include "platform/save_dialog.hpp"

namespace tessary::db {

namespace {

// A guess for reserve and not a limit: a ten-digit uid, the tab and the line feed leave 12 bytes
// for the name, and longer lines just make the string grow.
constexpr std::size_t BYTES_PER_LINE = 24;

// The uids and names of every player matching the call's filter; none while no save is open.
Result<std::vector<queries::UidPair>> matching_pairs(app::CallContext& call) {
    auto filter = TRY(command_arg_player_filter(call.command, "filter", call.payload));
    app::SaveDb* save = call.app.states().try_get<app::SaveDb>();
    if (!save) return fail(app::state_not_managed_text("save", call.command));
    std::vector<queries::UidPair> pairs;
    // The guard ends with this function, so the save isn't locked while the dialog waits for the
    // user.
    auto guard = TRY(save->lock());
    if (*guard) pairs = TRY(queries::matching_player_uids(**guard, filter));
    return pairs;
}

app::Answer db_export_matching_uids(app::CallContext& call) {
    // Runs before the dialog, so a bad filter fails without asking for a path. With no save open
    // the list is empty and the export goes on with an empty text.
    auto pairs = TRY(matching_pairs(call));

    const auto& dialog = call.app.platform().save_dialog;
    if (!dialog) return fail("no save dialog is available");
    auto chosen =
        TRY(dialog->ask(platform::SaveDialogRequest{.suggested_name = std::string(EXPORT_UIDS_FILE_NAME),
                                                    .filter_name = "Player ids",
                                                    .extensions = {"txt"},
                                                    .start_folder = std::nullopt}));
    if (!chosen) return json::Value(nullptr);
    const auto* path = std::get_if<std::filesystem::path>(&*chosen);
    if (!path) return fail("URL is not a valid path");

    const std::string text = matching_uids_file_text(pairs);
    TRY_VOID(
        write_file_bytes(*path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    // This text serves the log and the answer; the write above used the path object itself.
    const std::string shown = utf8_lossy(path->string());
    log::info(COMMANDS_LOG_TARGET, "export_matching_uids: wrote {} uids to {}", pairs.size(), shown);
    json::Value answer = json::Value::array();
    answer.push_back(shown);
    answer.push_back(static_cast<std::uint64_t>(pairs.size()));
    return answer;
}

// The same file's content handed to the page, which saves it itself where no save dialog exists (the
// browser mode downloads it): {"name", "text", "count"}.
app::Answer db_matching_uids_text(app::CallContext& call) {
    auto pairs = TRY(matching_pairs(call));
    json::Value answer = json::Value::object();
    answer["name"] = std::string(EXPORT_UIDS_FILE_NAME);
    answer["text"] = matching_uids_file_text(pairs);
    answer["count"] = static_cast<std::uint64_t>(pairs.size());
    return answer;
}

} // namespace

std::string matching_uids_file_text(std::span<const queries::UidPair> pairs) {
    std::string text;
    text.reserve(pairs.size() * BYTES_PER_LINE);
    for (const auto& pair : pairs) {
        fmt::format_to(std::back_inserter(text), "{}\t", pair.uid);
        if (pair.common_name) {
            // Uid 7 with the name "Ann", TAB, "Lee" gives 7, TAB, "Ann Lee", so a line holds
            // exactly one tab and one line feed and can be split on them. Going byte by byte can't
            // cut a UTF-8 character, whose multi-byte forms use only bytes from 0x80 up.
            for (char c : *pair.common_name)
                text += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
        text += '\n';
    }
    return text;
}

app::Command export_matching_uids_command() {
    return app::Command{"db_export_matching_uids", app::Mode::Async, db_export_matching_uids};
}

app::Command matching_uids_text_command() {
    return app::Command{"db_matching_uids_text", app::Mode::Async, db_matching_uids_text};
}

} // namespace tessary::db
