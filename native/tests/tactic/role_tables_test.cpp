#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tactic/role_tables.hpp"
#include "tactic/slots.hpp"

namespace tessary::tactic::role_tables_tests {
namespace {

const std::vector<std::string> NN_KEYS = {
    "GK|IP", "GK|OOP", "FB|IP",  "FB|OOP",  "CB|IP", "CB|OOP", "CM|IP",  "CM|OOP",  "WM|IP", "WM|OOP",
    "ST|IP", "ST|OOP", "AMW|IP", "AMW|OOP", "DM|IP", "DM|OOP", "AMC|IP", "AMC|OOP", "WB|IP", "WB|OOP"};

TEST(RoleTables, HoldTheTailKeysAndTheMaskLists) {
    const Tables& tables = tactic_role_tables();
    EXPECT_EQ(tables.tail.size(), 34u);
    EXPECT_EQ(tables.tail.at("GK|IP|8192"), "No-Nonsense Goalkeeper");
    EXPECT_EQ(tables.tail.at("AMC|IP|1"), "Channel Midfielder");
    EXPECT_EQ(tables.tail.at("AMW|OOP|2147483648"), "Tracking Winger");
    ASSERT_EQ(tables.nn.size(), NN_KEYS.size());
    for (const auto& key : NN_KEYS) {
        ASSERT_TRUE(tables.nn.contains(key)) << key;
        const bool goalkeeper = key.starts_with("GK|");
        EXPECT_EQ(tables.nn.at(key).size(), goalkeeper ? 12u : 0u) << key;
    }
    // Repeated entries are kept, in order.
    const auto& gk = tables.nn.at("GK|IP");
    EXPECT_EQ(gk[1].role, "Ball-Playing Goalkeeper");
    EXPECT_EQ(gk[2].masks, (std::vector<std::string>{"0000000000000000002000", "0000000010000000000000"}));
    std::set<std::vector<std::string>> repeated;
    for (std::size_t i = 3; i < gk.size(); ++i) {
        EXPECT_EQ(gk[i].role, "Goalkeeper");
        repeated.insert(gk[i].masks);
    }
    EXPECT_EQ(repeated.size(), 1u);
    EXPECT_EQ(tables.nn.at("GK|OOP")[2].role, "Line-Holding Keeper");
}

// In a fresh process (the death test runs this test alone in a new one), two decodings started together
// parse the tables once.
// Decodes in two threads at once and ends the process: 0 when this made the process's one parse of the
// tables, 3 when they were parsed before, 4 when they were parsed twice.
[[noreturn]] void decode_twice_at_once() {
    if (role_tables_loads() != 0) std::_Exit(3);
    std::vector<TacRecord> records{{"01000000", {std::string(ZERO_MASK)}, 8192, std::nullopt},
                                   {"01000000", {std::string(ZERO_MASK)}, 0, std::nullopt}};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] { decode_tactic_slots(records, "t"); });
    for (auto& thread : threads)
        thread.join();
    std::_Exit(role_tables_loads() == 1 ? 0 : 4);
}

// In a fresh process (the death test runs this test alone in a new one), two decodings started together
// parse the tables once.
TEST(RoleTablesDeathTest, LoadOnceForDecodingsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decode_twice_at_once(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tessary::tactic::role_tables_tests
