#include "interest27/live_evaluation.hpp"

#include "logging/log.hpp"

namespace tessary::interest27 {

namespace {
namespace live_evaluation {

constexpr std::string_view LOG_TARGET = "app_lib::interest27";

} // namespace live_evaluation
} // namespace

Result<SaveFacts> save_facts(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return fail(interest_error(CODE_NO_SAVE));
    return read_save_facts(**guard);
}

LiveEvaluation::LiveEvaluation(GameSession session)
    : session_(std::move(session)), installed_(*session_.profile) {}

Result<std::unique_ptr<LiveEvaluation>> LiveEvaluation::open(const SaveFacts& facts, bool experimental) {
    auto session = TRY(open_game_session(facts, experimental));
    auto live = std::unique_ptr<LiveEvaluation>(new LiveEvaluation(std::move(session)));
    auto today = TRY(check_game_today(live->session_, facts));
    if (auto club = find_managed_club(*live->session_.memory, facts.key.club_id)) {
        live->start_ = RoadStart{live->session_.module_base, *club, today};
    } else {
        log::warn(live_evaluation::LOG_TARGET,
                  "fm27_interest: the managed club {} has no live object; verdicts unknown",
                  facts.key.club_id);
    }
    return live;
}

Verdict LiveEvaluation::evaluate(const std::optional<std::uint64_t>& anchor) const {
    if (!anchor) return unknown_because(REASON_NOT_READ);
    auto person = person_at_anchor(*session_.memory, *anchor);
    if (!person) return unknown_because(REASON_NOT_READ);
    if (!start_) return unknown_because(REASON_CONTEXT);
    return transfer_verdict(*session_.memory, *start_, *person);
}

VoidResult LiveEvaluation::still_today(const SaveFacts& facts) const {
    TRY(check_game_today(session_, facts));
    return {};
}

} // namespace tessary::interest27
