/*
 * Checks the one log line that `log_record_canary` writes about a list of players: a warning with
 * rates when an ethnicity or skin tone is out of range, and an information line otherwise.
 * `players_with` builds the list and `canary_line` captures the output and strips the date and
 * time, so the level, target and text can be compared exactly.
 */
#include "loadgame/record_canary.hpp"

#include <gtest/gtest.h>

#include "../db/db_test_support.hpp"

namespace tessary::loadgame {
namespace {

using db::testing::LogCapture;

// The remainders keep ethnicity within 0 to 10 and skin tone within 0 to 19, the ranges the canary
// accepts. The pairs in `odd` then replace the values of the first players, so `odd` must not be
// longer than `count`.
std::vector<reader::NativePlayer> players_with(std::size_t count, std::vector<std::pair<int, int>> odd) {
    std::vector<reader::NativePlayer> players(count);
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].ethnicity = static_cast<std::uint8_t>(i % 11);
        players[i].skin_tone = static_cast<std::uint8_t>(i % 20);
    }
    for (std::size_t i = 0; i < odd.size(); ++i) {
        players[i].ethnicity = static_cast<std::uint8_t>(odd[i].first);
        players[i].skin_tone = static_cast<std::uint8_t>(odd[i].second);
    }
    return players;
}

std::string canary_line(const std::vector<reader::NativePlayer>& players) {
    LogCapture log;
    log_record_canary(players);
    auto lines = log.lines_with("record canary: ");
    if (lines.size() != 1) {
        ADD_FAILURE() << lines.size() << " canary lines";
        return {};
    }
    // "[date][time][LEVEL][target] message": from the end of the time on.
    return lines[0].substr(lines[0].find("][", lines[0].find("][") + 1));
}

TEST(RecordCanary, ReportsOutOfRangeRatesOverEveryPlayer) {
    EXPECT_EQ(
        canary_line(players_with(1000, {{11, 0}, {11, 19}})),
        "][WARN][app_lib::loadgame] record canary: ethnicity out-of-range 2/1000 (0.20%), skin_tone 0/1000 "
        "(0.00%) — expected 0.00% on both; a non-trivial rate means the player record layout has MOVED (see "
        "docs/FM26_ETHNICITY_SKIN_TONE.md)");
    // 10 is the highest ethnicity in range and 20 the first skin tone out of it, so just one of
    // the two counters moves: 1 of 3 is 33.33%.
    EXPECT_EQ(
        canary_line(players_with(3, {{10, 20}})),
        "][WARN][app_lib::loadgame] record canary: ethnicity out-of-range 0/3 (0.00%), skin_tone 1/3 "
        "(33.33%) — expected 0.00% on both; a non-trivial rate means the player record layout has MOVED "
        "(see docs/FM26_ETHNICITY_SKIN_TONE.md)");
}

TEST(RecordCanary, SaysSoWhenEveryValueIsInRange) {
    EXPECT_EQ(canary_line(players_with(1000, {{10, 19}})),
              "][INFO][app_lib::loadgame] record canary: ethnicity + skin_tone both 100% in range over 1000 "
              "players");
    // An empty list is reported as in range, with a total of 1 instead of 0.
    EXPECT_EQ(
        canary_line({}),
        "][INFO][app_lib::loadgame] record canary: ethnicity + skin_tone both 100% in range over 1 players");
}

} // namespace
} // namespace tessary::loadgame
