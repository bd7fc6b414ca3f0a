/*
 * Opens a game session for the save's facts and turns stored player addresses into verdicts.
 * LiveEvaluation::open checks the day and then looks for the managed club; a club that is not
 * found leaves start_ empty instead of failing, and evaluate then answers unknown. The last
 * sighting of the club's manager is shared between threads under a mutex, so later sessions can
 * skip the scan.
 */
#include "interest27/live_evaluation.hpp"

#include <mutex>

#include "logging/log.hpp"

namespace tessary::interest27 {

namespace {
namespace live_evaluation {

constexpr std::string_view LOG_TARGET = "app_lib::interest27";

// Where an evaluation last found the managed club's human manager, in which game process: the scan of the
// game's memory runs once per process and club, and later evaluations only check that the manager still
// leads there.
struct ManagerSighting {
    db::FmProcess process;
    std::int64_t club_id = 0;
    std::uint64_t human = 0;
};

std::optional<std::uint64_t> locate_managed_club(const reader::MemorySource& memory, const SaveFacts& facts) {
    static std::mutex mutex;
    static std::optional<ManagerSighting> last;
    // Held during the scan too, so a second caller waits and can use the first one's sighting.
    std::lock_guard lock(mutex);
    if (last && facts.process && last->process == *facts.process && last->club_id == facts.key.club_id) {
        if (auto club = managed_club_of(memory, last->human, facts.key.club_id)) return club;
    }
    // Dropped before the scan, so a failed scan leaves no old sighting behind and the next call
    // scans again.
    last.reset();
    auto found = find_managed_club(memory, facts.key.club_id);
    if (!found) return std::nullopt;
    // Without a known process a later call could not tell whether the sighting still applies, so
    // the club is returned but nothing is kept.
    if (facts.process) last = ManagerSighting{*facts.process, facts.key.club_id, found->human};
    return found->club;
}

} // namespace live_evaluation
} // namespace

Result<SaveFacts> save_facts(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return fail(interest_error(CODE_NO_SAVE));
    return read_save_facts(**guard);
}

// session_ is declared before installed_, so the profile is there to install, and it is
// uninstalled before the session is destroyed.
LiveEvaluation::LiveEvaluation(GameSession session)
    : session_(std::move(session)), installed_(*session_.profile) {}

Result<std::unique_ptr<LiveEvaluation>> LiveEvaluation::open(const SaveFacts& facts, bool experimental) {
    auto session = TRY(open_game_session(facts, experimental));
    // From here the build profile is active on this thread; an early return below destroys the
    // object and restores the previous one.
    auto live = std::unique_ptr<LiveEvaluation>(new LiveEvaluation(std::move(session)));
    auto today = TRY(check_game_today(live->session_, facts));
    if (auto club = live_evaluation::locate_managed_club(*live->session_.memory, facts)) {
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
