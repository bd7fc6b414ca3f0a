#include "recruit27/commands.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "app/managed_states.hpp"
#include "interest27/live_evaluation.hpp"
#include "interest27/read_key.hpp"
#include "interest27/session.hpp"
#include "interest27/stored_verdict.hpp"
#include "json/value.hpp"

namespace tessary::recruit27 {

namespace {
namespace commands {

constexpr std::string_view CODE_NO_SAVE = "noSave";
constexpr std::string_view CLEAR_SQL = "DELETE FROM fm27_recruit";

std::string recruit_error(std::string_view code) {
    std::string text(ERROR_PREFIX);
    text += code;
    return text;
}

// A refusal of the transfer verdicts' conditions under this module's prefix.
std::string as_recruit_error(std::string error) {
    if (error.starts_with(interest27::ERROR_PREFIX))
        return recruit_error(std::string_view(error).substr(interest27::ERROR_PREFIX.size()));
    return error;
}

Result<json::Value> recruit_verdicts(Kind kind, std::vector<std::uint32_t> uids, bool,
                                     std::optional<std::uint64_t>, const app::Window&, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return fail(recruit_error(CODE_NO_SAVE));
    json::Value answer = json::Value::array();
    const auto key = interest27::current_read_key(**guard);
    if (!key) return answer;
    const auto stored = interest27::load_recruit_verdict(**guard, stored_kind(kind), *key, uids);
    if (!stored) return fail(stored.error());
    for (std::uint32_t uid : uids) {
        auto found = stored->find(uid);
        if (found == stored->end()) continue;
        json::Value item = json::Value::object();
        item["uid"] = uid;
        item["class"] = found->second.verdict_class;
        item["reason"] = found->second.reason ? json::Value(*found->second.reason) : json::Value(nullptr);
        answer.push_back(std::move(item));
    }
    return answer;
}

VoidResult recruit_clear(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return fail(recruit_error(CODE_NO_SAVE));
    auto statement = TRY((**guard).prepare_cached(CLEAR_SQL));
    TRY(statement.step());
    statement.reset();
    return {};
}

void recruit_cancel(std::uint64_t) {}

// No loan or staff check is available on any build; the build is named as the transfer support names it,
// under the same conditions.
Result<json::Value> recruit_support(app::SaveDb& save) {
    auto facts = interest27::save_facts(save);
    if (!facts) return fail(as_recruit_error(std::move(facts).error()));
    auto session = interest27::open_game_session(*facts, false);
    if (!session) return fail(as_recruit_error(std::move(session).error()));
    json::Value answer = json::Value::object();
    answer["loan"] = false;
    answer["staffReserves"] = false;
    answer["staffYouth"] = false;
    answer["build"] = session->profile->label;
    return answer;
}

} // namespace commands
} // namespace

std::string_view stored_kind(Kind kind) {
    switch (kind) {
    case Kind::Loan:
        return interest27::KIND_LOAN;
    case Kind::StaffReserves:
        return interest27::KIND_STAFF_RESERVES;
    case Kind::StaffYouth:
        return interest27::KIND_STAFF_YOUTH;
    }
    return interest27::KIND_LOAN;
}

std::vector<app::Command> recruit_commands() {
    using app::arg;
    using app::state;
    return {
        app::command<commands::recruit_verdicts>("fm27_recruit", app::Mode::Async, arg<Kind>("kind"),
                                                 arg<std::vector<std::uint32_t>>("uids"), arg<bool>("full"),
                                                 arg<std::optional<std::uint64_t>>("run"),
                                                 app::calling_window, state<app::SaveDb>("save")),
        app::command<commands::recruit_clear>("fm27_recruit_clear", app::Mode::Async,
                                              state<app::SaveDb>("save")),
        app::command<commands::recruit_cancel>("fm27_recruit_cancel", app::Mode::Async,
                                               arg<std::uint64_t>("run")),
        app::command<commands::recruit_support>("fm27_recruit_support", app::Mode::Async,
                                                state<app::SaveDb>("save")),
    };
}

} // namespace tessary::recruit27
