/*
 * Looks the game's process up once per status query and answers with its id, or null, and a
 * running flag, so the two cannot disagree.
 */
#include "reader/commands.hpp"

#include <nlohmann/json.hpp>

#include "reader/process.hpp"

namespace tessary::reader {

json::Value reader_status_handler() {
    auto pid = find_fm_process();
    json::Value answer = json::Value::object();
    answer["pid"] = pid ? json::Value(*pid) : json::Value(nullptr);
    answer["running"] = pid.has_value();
    return answer;
}

std::vector<app::Command> reader_commands() {
    return {
        app::command<reader_status_handler>("reader_status", app::Mode::Sync),
    };
}

} // namespace tessary::reader
