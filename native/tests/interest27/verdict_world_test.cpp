// The FM27 synthetic game running as a child process, read through the real process layer: the transfer
// verdicts of the world's recorded players through the production road, from the managed club the human
// manager's appointment leads to and each person below his player's anchor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "interest27/native/game_date.hpp"
#include "interest27/native/gate1_entry.hpp"
#include "interest27/native/oracle_entry.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/score_entry.hpp"
#include "interest27/oracle/oracle.hpp"
#include "interest27/production.hpp"
#include "interest27/verdict.hpp"
#include "running_world.hpp"
#include "synthetic/world.hpp"

namespace interest27_verdict_world_test {
namespace {

using namespace tessary;
using namespace tessary::interest27;
namespace synthetic = testkit::synthetic;

// Joins class and reason with one space, the form in which the recorded verdicts are put together
// below; both sides must change together.
std::string text_of(const Verdict& verdict) {
    return std::string(verdict.verdict_class) + (verdict.reason ? " " + std::string(*verdict.reason) : "");
}

// What each step of the road answered, for a failing case's message.
std::string road_steps(const reader::MemorySource& memory, const RoadStart& start, std::uint64_t person) {
    // Walks the road step by step and returns at once, with the text so far, when the search
    // context or the club level refuses, because the steps after them need their values.
    std::ostringstream out;
    auto search =
        native::search_context(memory, start.module_base, start.today.day, start.today.year, start.club);
    if (!search) return "search context: " + std::string(search.error().text());
    out << "c " << search->c << ", rater 0x" << std::hex << search->rater << std::dec;
    // club_level stays unset here, since the next call is the one that yields it; it is filled in
    // before scoring.
    native::EvalContext context{.person = person,
                                .club = start.club,
                                .module_base = start.module_base,
                                .rater = search->rater,
                                .day = start.today.day,
                                .year = start.today.year,
                                .flags = 0,
                                .mode = 4};
    auto level =
        native::score_club_entry(memory, context, native::SCORE_CACHE_CHECK, native::production_rater_ops());
    if (!level) return out.str() + "; club level: " + std::string(level.error().text());
    out << "; level " << int{*level};
    // Must happen before the score enumeration, whose lambda reads this context by reference.
    context.club_level = *level;
    // Gate 1 takes the club level too, under the name verdict_value.
    const native::Gate1Input gate{.person = person,
                                  .club = start.club,
                                  .module_base = start.module_base,
                                  .day = start.today.day,
                                  .year = start.today.year,
                                  .verdict_value = *level};
    out << "; gate 1:";
    // Each path the oracle opens is listed, and a path that refused prints its text in place of a
    // number without ending the list.
    for (auto& path : oracle::oracle_enumerate([&] { return native::gate1_entry(memory, gate); }))
        out << ' '
            << (path.outcome ? std::to_string(*path.outcome) : std::string(path.outcome.error().text()));
    out << "; score:";
    // Brackets mark a refused path, so that its text can't be mistaken for a score beside it.
    for (auto& path : oracle::oracle_enumerate([&] { return native::club_teams_links(memory, context); })) {
        if (!path.outcome)
            out << " [" << path.outcome.error().text() << ']';
        else if (path.outcome->is_lowest())
            out << " lowest";
        else
            out << ' ' << path.outcome->value();
    }
    return out.str();
}

// player is a static function that uses world_, so the world is shared by the tests of this class,
// and a test must leave it as it found it.
class VerdictWorld : public running_world::RunningFm27World<VerdictWorld> {
protected:
    // Comes back empty when the managed club or today's date can't be read, so a caller has to
    // check it before use.
    std::optional<RoadStart> start() const {
        std::int64_t club_id = 0;
        // Where several scopes carry a club id, the last one wins. With none, the look-up is made
        // for id 0.
        for (const auto& entry : world_->managed_scopes)
            if (entry.club_id) club_id = *entry.club_id;
        auto club = find_managed_club(*memory_, club_id);
        if (!club) return std::nullopt;
        auto today = native::read_game_today(*memory_, world_->image.module_base);
        if (!today) return std::nullopt;
        return RoadStart{.module_base = world_->image.module_base, .club = club->club, .today = *today};
    }
    // Points into world_->players, or is null when no player has this uid.
    static const reader::NativePlayer* player(std::uint32_t uid) {
        auto found = std::ranges::find(world_->players, uid, &reader::NativePlayer::uid);
        return found == world_->players.end() ? nullptr : &*found;
    }
};

// The world holds a player of each class the page shows, each of one uid.
TEST_F(VerdictWorld, TheWorldHoldsItsCases) {
    std::set<std::uint32_t> uids;
    for (const synthetic::VerdictCase& c : world_->verdict_cases) {
        // insert reports false in its second member when the uid is already in the set, which
        // exposes a player recorded twice.
        EXPECT_TRUE(uids.insert(c.uid).second) << "uid " << c.uid << " twice";
        // Ties the two fields together: an unknown verdict must carry a reason, and the other
        // classes must not.
        EXPECT_EQ(c.reason.empty(), c.verdict_class != CLASS_UNKNOWN) << c.what;
    }
    // Class and reason must match in the same case, so an unknown verdict with a reason other than
    // notCovered doesn't satisfy the third pair.
    for (const auto& [verdict_class, reason] :
         {std::pair{CLASS_INTERESTED, ""}, std::pair{CLASS_NOT_INTERESTED, ""},
          std::pair{CLASS_UNKNOWN, "notCovered"}})
        EXPECT_TRUE(std::ranges::any_of(world_->verdict_cases,
                                        [&](const synthetic::VerdictCase& c) {
                                            return c.verdict_class == verdict_class && c.reason == reason;
                                        }))
            << verdict_class << ' ' << reason;
}

TEST_F(VerdictWorld, EveryRecordedVerdictIsTheProductionRoads) {
    const auto road = start();
    ASSERT_TRUE(road);
    // Without this check an empty list would skip the loop and the test would pass with nothing
    // compared.
    ASSERT_FALSE(world_->verdict_cases.empty());
    for (const synthetic::VerdictCase& c : world_->verdict_cases) {
        SCOPED_TRACE(c.what + " (uid " + std::to_string(c.uid) + ")");
        const reader::NativePlayer* p = player(c.uid);
        ASSERT_NE(p, nullptr);
        auto person = person_at_anchor(*memory_, p->anchor_addr);
        ASSERT_TRUE(person);
        // No routines are passed, so the road runs with its default ones and not with fakes.
        const Verdict verdict = transfer_verdict(*memory_, *road, *person);
        const std::string expected = c.verdict_class + (c.reason.empty() ? "" : " " + c.reason);
        // The call to road_steps stands in the streamed message, which gtest evaluates only on a
        // failure, so passing cases don't walk the road twice.
        EXPECT_EQ(text_of(verdict), expected) << road_steps(*memory_, *road, *person);
    }
}

} // namespace
} // namespace interest27_verdict_world_test
