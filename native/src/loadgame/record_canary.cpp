/*
 * Counts the players whose ethnicity or skin tone lies beyond the known values, then logs one
 * line: Info when both counts are zero, otherwise Warn with both counts and rates. The player list
 * is only read.
 */
#include "loadgame/record_canary.hpp"

#include <cstddef>
#include <cstdint>

#include "loadgame/log_target.hpp"
#include "logging/log.hpp"

namespace tessary::loadgame {

namespace {

// The first values out of range, compared with >=: ethnicity 10 passes and 11 is counted, skin
// tone 19 passes and 20 is counted.
constexpr std::uint8_t FIRST_UNKNOWN_ETHNICITY = 11;
constexpr std::uint8_t FIRST_UNKNOWN_SKIN_TONE = 20;

} // namespace

void log_record_canary(const std::vector<reader::NativePlayer>& players) {
    std::size_t ethnicity = 0;
    std::size_t skin_tone = 0;
    for (const reader::NativePlayer& player : players) {
        if (player.ethnicity >= FIRST_UNKNOWN_ETHNICITY) ++ethnicity;
        if (player.skin_tone >= FIRST_UNKNOWN_SKIN_TONE) ++skin_tone;
    }
    const std::size_t denominator = players.empty() ? 1 : players.size();
    if (ethnicity == 0 && skin_tone == 0) {
        log::info(LOG_TARGET, "record canary: ethnicity + skin_tone both 100% in range over {} players",
                  denominator);
        return;
    }
    // With 25 of 1,000 players out of range this gives 2.50%.
    auto rate = [&](std::size_t count) {
        return 100.0 * static_cast<double>(count) / static_cast<double>(denominator);
    };
    log::warn(
        LOG_TARGET,
        "record canary: ethnicity out-of-range {0}/{1} ({2:.2f}%), skin_tone {3}/{1} ({4:.2f}%) — expected "
        "0.00% on both; a non-trivial rate means the player record layout has MOVED (see "
        "docs/FM26_ETHNICITY_SKIN_TONE.md)",
        ethnicity, denominator, rate(ethnicity), skin_tone, rate(skin_tone));
}

} // namespace tessary::loadgame
