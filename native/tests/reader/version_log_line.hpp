#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"

namespace tessary::reader {

// What the version lookup logged: exactly one "game version:" line, ending with `line`, or none at all.
inline void expect_version_line(const testkit::LogCapture& capture, const std::optional<std::string>& line) {
    auto lines = capture.lines_containing("game version:");
    if (line) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(*line)) << lines[0];
    } else {
        EXPECT_EQ(lines, std::vector<std::string>{});
    }
}

} // namespace tessary::reader
