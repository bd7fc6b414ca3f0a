#include <gtest/gtest.h>

#include "recruit27/env.hpp"

namespace tessary::recruit27::env_test {
namespace {

TEST(RunEnvTest, Placeholder) {
    RunEnv env(std::make_shared<ImageFacts>(), 0, std::make_shared<ImportMap>(), 0, {});
    EXPECT_FALSE(env.next_choice(5).has_value());
}

} // namespace
} // namespace tessary::recruit27::env_test
