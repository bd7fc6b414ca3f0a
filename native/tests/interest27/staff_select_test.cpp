#include "interest27/staff_select/staff_select.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gate1_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::staff_select::staff_select_test {
namespace {

using namespace testkit::synthetic;
using native::gate1_fixture::Build;
using native::gate1_fixture::BUILDS;

constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x200000000;

std::string outcome(const Ported<std::uint64_t>& result) {
    return result ? std::to_string(*result) : std::string(result.error().text());
}

TEST(StaffSelect, TeamRaterIsNoneWithoutATeamAndNotPortedWithOne) {
    native::gate1_fixture::Gate1Memory game(Build::Reference, HEAP, 0x1000);
    EXPECT_EQ(staff_select_team_rater(game.memory, MODULE, 100, 2026, std::nullopt), TeamRater{});
    const Ported<TeamRater> with_team = staff_select_team_rater(game.memory, MODULE, 100, 2026, HEAP);
    ASSERT_FALSE(with_team.has_value());
    EXPECT_EQ(with_team.error().text(), "staff selection not ported");
    EXPECT_EQ(outcome(staff_select_club_rater(game.memory, MODULE, HEAP)), "staff selection not ported");
    const Ported<std::uint8_t> check = staff_select_club_check(game.memory, MODULE, HEAP);
    ASSERT_FALSE(check.has_value());
    EXPECT_EQ(check.error().text(), "staff selection not ported");
}

TEST(StaffSelect, ContextFieldByTheClassOfSlot660) {
    struct Case {
        std::uint64_t slot_rva;
        std::int32_t vtordisp;
        std::int64_t expected_offset; // from the object; 0 for a refusal
    };
    const Case cases[] = {
        {0xf70650, 0, -0x440},  {0xf70650, 8, -0x448},     {0xf70650, -16, -0x430},
        {0x1830ce0, 0, -0x100}, {0x1830ce0, 0x20, -0x120}, {0x1234560, 0, 0},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            native::gate1_fixture::Gate1Memory game(build, HEAP, 0x4000);
            const std::uint64_t table = lay_out_vtable(game.writer, MODULE, game.rvas, {{0x660, c.slot_rva}});
            const std::uint64_t block = lay_out_object(game.writer, 0x100);
            const std::uint64_t object = block + 0x10;
            game.writer.write_u64(object, table);
            game.writer.write_u32(object - 4, static_cast<std::uint32_t>(c.vtordisp));
            const std::string expected =
                c.expected_offset == 0
                    ? "ctx field vt+0x660: untranscribed class"
                    : std::to_string(object + static_cast<std::uint64_t>(c.expected_offset));
            EXPECT_EQ(outcome(staff_select_ctx_field(game.memory, MODULE, object)), expected)
                << std::hex << c.slot_rva << std::dec << " vtordisp " << c.vtordisp;
        }
    }
    native::gate1_fixture::Gate1Memory game(Build::Reference, HEAP, 0x1000);
    EXPECT_EQ(outcome(staff_select_ctx_field(game.memory, MODULE, 0)), "0");
    EXPECT_EQ(outcome(staff_select_ctx_field(game.memory, MODULE, HEAP + 0x800)), "ctx field vt+0x660");
}

} // namespace
} // namespace tessary::interest27::staff_select::staff_select_test
