/*
 * Checks two lookups of the load on plain values, with no game or program running: turning
 * position bytes into labelled ratings, and finding the game plugin among loaded modules. Both
 * tests walk a table of cases, and SCOPED_TRACE adds the case's label to a failure, since the
 * cases share one assertion.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "loadgame/plugin_module.hpp"
#include "loadgame/position_label.hpp"

namespace loadgame = tessary::loadgame;
using tessary::reader::ModuleEntry;
using Labels = std::vector<std::pair<std::string, std::uint32_t>>;

// The byte's index decides its label, and index 1, the sweeper, has none. For {0, 20, 15, ...} the
// 20 is dropped and index 2 gives DL 15.
TEST(PositionLabel, ListsNonZeroPositionsInTheGamesOrderWithoutTheSweeper) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> positions;
        Labels expected;
    };
    // Each element names Case explicitly, because a range-for cannot deduce the type of a bare
    // braced list.
    for (const auto& c : {
             Case{"no positions", std::vector<std::uint8_t>(15, 0), {}},
             Case{"goalkeeper only", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{"GK", 20}}},
             Case{"the sweeper is left out even when familiar",
                  {0, 20, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                  {{"DL", 15}}},
             Case{"every position",
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255},
                  {{"GK", 1},
                   {"DL", 3},
                   {"DC", 4},
                   {"DR", 5},
                   {"DM", 6},
                   {"ML", 7},
                   {"MC", 8},
                   {"MR", 9},
                   {"AML", 10},
                   {"AMC", 11},
                   {"AMR", 12},
                   {"ST", 13},
                   {"WBL", 14},
                   {"WBR", 255}}},
             Case{"bytes beyond the fifteenth are ignored",
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 20, 20},
                  {{"ST", 18}}},
             Case{"fewer bytes than positions", {0, 0, 0, 9}, {{"DC", 9}}},
             Case{"no bytes", {}, {}},
         }) {
        SCOPED_TRACE(c.label);
        // Vectors compare element by element, so the order of the labels counts as well as their
        // values.
        EXPECT_EQ(loadgame::position_label(c.positions), c.expected);
    }
}

TEST(FindPluginModule, TakesTheFirstGamePluginInAnyLetterCase) {
    struct Case {
        const char* label;
        std::vector<ModuleEntry> modules;
        std::optional<ModuleEntry> expected;
    };
    // The three entries differ in base and size too, so a match proves which module was returned
    // and not only its name.
    const ModuleEntry exe{"fm.exe", 0x140000000, 0x1000};
    const ModuleEntry plugin{"game_plugin.dll", 0x180000000, 0x2000};
    const ModuleEntry shouted{"GAME_PLUGIN.DLL", 0x190000000, 0x3000};
    // In the case with two plugins the capitals come first, so a search preferring the exact
    // spelling would fail.
    for (const auto& c : {
             Case{"found among others", {exe, plugin}, plugin},
             Case{"capitals", {exe, shouted}, shouted},
             Case{"the first of two", {shouted, plugin}, shouted},
             Case{"longer and shorter names do not count",
                  {{"game_plugin.dll.bak", 1, 1}, {"old_game_plugin.dll", 2, 2}, {"game_plugin.dl", 3, 3}},
                  std::nullopt},
             Case{"no modules", {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.label);
        // An expected nullopt equals only an empty result, so near matches such as a .bak name
        // must yield nothing.
        EXPECT_EQ(loadgame::find_plugin_module(c.modules), c.expected);
    }
}
