/*
 * Checks that each player with both a birth year and an age votes for their sum, that the most
 * frequent sum becomes the save year, and that 0 comes back when nobody votes.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "reader/ingest/save_year.hpp"

namespace save_year_test {

namespace {

using tessary::reader::NativePlayer;

// `count` players born in `birth_year`, each `age` years old.
void add(std::vector<NativePlayer>& players, std::size_t count, std::uint16_t birth_year, std::uint16_t age) {
    for (std::size_t i = 0; i < count; ++i) {
        NativePlayer player;
        player.birth_year = birth_year;
        player.age = age;
        players.push_back(player);
    }
}

TEST(SaveYear, IsTheMostFrequentBirthYearPlusAgeOfThePlayersThatVote) {
    struct Case {
        const char* label;
        std::vector<NativePlayer> players;
        std::uint32_t expected;
    };
    std::vector<Case> cases(5);
    cases[0].label = "60 of 2025 against 40 of 2024";
    add(cases[0].players, 60, 2000, 25);
    add(cases[0].players, 40, 2000, 24);
    cases[0].expected = 2025;
    cases[1].label = "players without an age or a birth year do not vote";
    add(cases[1].players, 50, 2000, 0);
    add(cases[1].players, 50, 0, 30);
    // Three votes for 1990 + 36 = 2026 beat a hundred players who would otherwise have voted for
    // 2000 or 30.
    add(cases[1].players, 3, 1990, 36);
    cases[1].expected = 2026;
    cases[2].label = "nobody votes";
    add(cases[2].players, 5, 0, 0);
    cases[2].expected = 0;
    cases[3].label = "no players";
    cases[3].expected = 0;
    cases[4].label = "equally frequent years: the later";
    // The sums are 2025, 2026 and 2024, two votes each. The latest year is added in the middle, so
    // keeping the first or the last tied year would fail.
    add(cases[4].players, 2, 2001, 24);
    add(cases[4].players, 2, 2001, 25);
    add(cases[4].players, 2, 2001, 23);
    cases[4].expected = 2026;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tessary::ingest::vote_save_year(c.players), c.expected);
    }
}

} // namespace

} // namespace save_year_test
