// The live objects a transfer verdict starts from, found in the FM27 synthetic game running as a child
// process: the managed club through the human manager's current appointment, and each person from the
// anchor a full read stores for him.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "interest27/production.hpp"
#include "running_world.hpp"
#include "synthetic/world.hpp"

namespace interest27_live_objects_test {
namespace {

using namespace tessary;
using namespace tessary::interest27;
namespace synthetic = testkit::synthetic;

class LiveObjects : public running_world::RunningFm27World<LiveObjects> {
protected:
    static std::int64_t managed_club_id() {
        for (const auto& entry : world_->managed_scopes)
            if (entry.club_id) return *entry.club_id;
        return 0;
    }
};

TEST_F(LiveObjects, TheManagedClubIsTheClubOfTheHumanManagersCurrentTeam) {
    ASSERT_NE(managed_club_id(), 0);
    auto found = find_managed_club(*memory_, managed_club_id());
    ASSERT_TRUE(found);
    std::uint64_t club = 0;
    ASSERT_TRUE(memory_->read_into(world_->managed_team + 0x30, {reinterpret_cast<std::uint8_t*>(&club), 8}));
    EXPECT_EQ(found->club, club);
    EXPECT_NE(found->club, 0u);

    EXPECT_EQ(managed_club_of(*memory_, found->human, managed_club_id()), found->club);
    EXPECT_EQ(managed_club_of(*memory_, found->human, managed_club_id() + 1), std::nullopt);
    EXPECT_EQ(find_managed_club(*memory_, managed_club_id() + 1), std::nullopt)
        << "no human manager leads to another club";
}

TEST_F(LiveObjects, APersonIsTheCompleteObjectBelowThePlayersAnchor) {
    int persons = 0;
    for (const auto& c : world_->foundation_cases) {
        if (c.routine != synthetic::FoundationRoutine::PersonCompleteObject) continue;
        SCOPED_TRACE(c.uid);
        ASSERT_TRUE(c.value);
        EXPECT_EQ(person_at_anchor(*memory_, c.arguments.at(0) + 8), c.value);
        ++persons;
    }
    EXPECT_GT(persons, 0);
    EXPECT_EQ(person_at_anchor(*memory_, 0), std::nullopt);
    EXPECT_EQ(person_at_anchor(*memory_, 0x10), std::nullopt) << "an anchor in unmapped memory";
}

} // namespace
} // namespace interest27_live_objects_test
