/*
 * Checks that a Refusal compares by its text, also when built through Refusal::lasting from a
 * std::string, and that refuse() in a function returning Ported hands that text to the caller's
 * error().
 */
#include "interest27/native/refusal.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tessary::interest27::native {
namespace {

Ported<int> stop_at(bool early) {
    if (early) return refuse("first read");
    return 7;
}

TEST(Refusal, ComparesByTextAndTravelsUnchanged) {
    std::string kept = "date day";
    EXPECT_EQ(Refusal("date day"), Refusal::lasting(kept));
    EXPECT_NE(Refusal("date day"), Refusal("date year"));
    EXPECT_EQ(Refusal("person vt+0x1b0").text(), "person vt+0x1b0");
    auto refused = stop_at(true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Refusal("first read"));
    EXPECT_EQ(stop_at(false), 7);
}

} // namespace
} // namespace tessary::interest27::native
