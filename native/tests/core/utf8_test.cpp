/*
 * Feeds valid and malformed byte strings to utf8_lossy and checks how many replacement characters
 * come out.
 */
#include <gtest/gtest.h>

#include "core/utf8.hpp"

namespace tessary {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequenceOnce) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string name, bytes, expected;
    };
    // A cut-off but so far valid sequence gives one replacement, so E2 80 becomes one. ED A0 80
    // gives three: A0 may not follow ED, so each byte fails alone.
    for (const auto& c : std::vector<Case>{
             {"ascii", "plain", "plain"},
             {"valid_multibyte", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
              "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
             {"lone_continuation", "a\x80z", "a" + R + "z"},
             {"truncated_three_byte", "a\xE2\x80", "a" + R},
             {"truncated_then_ascii", "\xE2\x80z", R + "z"},
             {"overlong", "\xC0\xAF", R + R},
             {"surrogate", "\xED\xA0\x80", R + R + R},
             {"beyond_unicode", "\xF4\x90\x80\x80", R + R + R + R},
             {"ff", "\xFF\xFE", R + R},
             {"four_byte_missing_last", "\xF0\x9F\x98z", R + "z"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_lossy(c.bytes), c.expected);
    }
}

} // namespace
} // namespace tessary
