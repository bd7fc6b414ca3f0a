/*
 * Checks the support helpers on small in-memory inputs, with no running game or real module list
 * behind them. Each test builds its own data, calls one helper and compares the whole result, so
 * order and missing values count as much as content. The cases sit on the borders of each rule:
 * near-matching names, unknown versions, the largest number and cut-off text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/support.hpp"

namespace compat = tessary::compat;
using tessary::reader::ModuleEntry;

TEST(SupportOperations, FindsModulesByNameIgnoringAsciiCase) {
    std::vector<ModuleEntry> modules{{"fm.exe", 0x1000, 10},
                                     {"game_plugin.dll.bak", 0x2000, 20},
                                     {"GAME_PLUGIN.DLL", 0x3000, 30},
                                     {"game_plugin.dll", 0x4000, 40}};
    // Two entries match once case is ignored. The one at 0x3000 comes first in the list and wins,
    // although the one at 0x4000 matches letter for letter.
    auto found = compat::find_module_by_name(modules, "game_plugin.dll");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->base, 0x3000u);
    // The whole name must match: a name that merely starts with the wanted one, here with .bak
    // after it, is not found.
    EXPECT_FALSE(compat::find_module_by_name({modules[1]}, "game_plugin.dll"));
    // Only ASCII letters fold: other bytes must match exactly.
    EXPECT_FALSE(compat::find_module_by_name({{"GAME-PLUGIN.DLL", 0, 0}}, "game_plugin.dll"));
}

TEST(SupportOperations, ProcessMajorsKeepUnreadableVersions) {
    auto version_of = [](std::uint32_t pid) -> tessary::reader::VersionReading {
        if (pid == 1) return tessary::reader::GameVersion{"26.3.2+2329565", 26, 3, 2};
        if (pid == 2) return tessary::reader::VersionFromInstallFolder{27};
        return tessary::reader::VersionUnknown{};
    };
    // The result keeps the order of the given pids. Pid 2 has a major of 27 taken from its install
    // folder, yet it is reported as nullopt like the unknown pid 3; only a full GameVersion gives
    // a number.
    EXPECT_EQ(compat::process_majors({3, 1, 2}, version_of),
              (std::vector<compat::ProcessMajor>{{3, std::nullopt}, {1, 26}, {2, std::nullopt}}));
}

TEST(SupportOperations, UnpassedCheckNamesListFailedAndInconclusive) {
    using V = compat::ContractVerdict;
    std::vector<compat::ContractCheck> checks{{"population", 1, 1, 1, V::Passed},
                                              {"height", 0, 1, 1, V::Failed},
                                              {"club_link", 0, 1, 1, V::Inconclusive}};
    EXPECT_EQ(compat::unpassed_check_names(checks), (std::vector<std::string>{"height", "club_link"}));
    checks.resize(1);
    EXPECT_TRUE(compat::unpassed_check_names(checks).empty());
}

TEST(SupportOperations, CertifiedSizeTextsAreUngroupedDecimals) {
    std::vector<compat::ReleasePin> pins{{433986560, "a", "steam"},
                                         {18446744073709551615ull, "b", std::nullopt}};
    // The second size is the largest unsigned 64-bit value, so a trip through a signed or floating
    // type would change its digits.
    EXPECT_EQ(compat::certified_size_texts(pins),
              (std::vector<std::string>{"433986560", "18446744073709551615"}));
}

TEST(SupportOperations, ReadsUtf16UnitsUpToZeroOrMaximum) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::size_t maximum;
        std::vector<std::uint16_t> expected;
    };
    // 300 units in 600 bytes with no zero among them, so only the maximum of 128 can end the read.
    std::vector<std::uint8_t> long_text;
    for (int i = 0; i < 300; ++i) {
        long_text.push_back('7');
        long_text.push_back(0);
    }
    std::vector<Case> cases{
        {"text, zero, more text", {'1', 0, '.', 0, '2', 0, 0, 0, '9', 0}, 128, {'1', '.', '2'}},
        {"stops at the maximum", long_text, 128, std::vector<std::uint16_t>(128, '7')},
        {"zero first", {0, 0, 'a', 0}, 128, {}},
        {"maximum zero", {'a', 0}, 0, {}},
        {"single byte", {'a'}, 128, {}},
        {"odd last byte ignored", {'a', 0, 'b'}, 128, {'a'}},
        {"little-endian units", {0xAC, 0x20}, 128, {0x20AC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(compat::read_utf16z_units(c.bytes, c.maximum), c.expected);
    }
}

TEST(SupportOperations, IndexesFlaggedNamedEntriesLaterWinning) {
    std::vector<compat::FlaggedEntry> entries{{"first", true, 5, 0x10, 0},
                                              {"unflagged", false, 6, 0x20, 1},
                                              {std::nullopt, true, 7, 0x30, 2},
                                              {"second", true, 5, 0x40, 3}};
    // Only uid 5 remains: 6 is not flagged and 7 has no name. Its two entries share one key, and
    // the later one replaces the first.
    auto index = compat::index_flagged_entries(entries);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.at(5), entries[3]);
}
