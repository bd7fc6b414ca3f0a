#include <gtest/gtest.h>

#include "updater/manifest.hpp"

namespace tessary::updater {
namespace {

TEST(UpdateManifest, ComparesVersionsAsSemanticVersions) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.17.0", "1.16.0", true},
        {"1.16.1", "1.16.0", true},
        {"2.0.0", "1.16.0", true},
        {"1.16.0", "1.16.0", false},
        {"1.15.9", "1.16.0", false},
        {"1.9.0", "1.16.0", false},
        {"1.16.10", "1.16.9", true},
        {"v1.17.0", "1.16.0", true},
        {"1.17.0-beta.1", "1.16.0", true},
        {"1.16.0-rc.1", "1.16.0", false},
        {"1.16.0", "1.16.0-rc.1", true},
        {"1.17.0-beta.2", "1.17.0-beta.10", false},
        {"1.17.0-beta.1", "1.17.0-alpha", true},
        {"1.16.0+build.7", "1.16.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.candidate) + " vs " + c.current);
        auto candidate = parse_version(c.candidate);
        auto current = parse_version(c.current);
        ASSERT_TRUE(candidate && current);
        EXPECT_EQ(is_newer(*candidate, *current), c.newer);
    }
    for (const char* bad : {"", "1.16", "1.16.0.1", "01.16.0", "1.x.0", "1.16.0-", "1.16.0+", " 1.16.0"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_version(bad));
    }
}

TEST(UpdateManifest, ReadsTheServicesAnswer) {
    auto full =
        parse_manifest(R"({"version":"1.17.0","notes":"## Fixes\n- one","pub_date":"2026-12-01T10:00:00Z",
        "url":"https://example.invalid/p.zst","signature":"c2ln","required":true,"min_supported":"1.16.1"})");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->version, "1.17.0");
    EXPECT_EQ(full->notes, "## Fixes\n- one");
    EXPECT_EQ(full->pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(full->url, "https://example.invalid/p.zst");
    EXPECT_EQ(full->signature, "c2ln");
    EXPECT_TRUE(full->required);
    EXPECT_EQ(full->min_supported, "1.16.1");

    auto least = parse_manifest(R"({"version":"1.17.0","url":"https://u","signature":"c2ln"})");
    ASSERT_TRUE(least) << least.error();
    EXPECT_EQ(least->notes, "");
    EXPECT_FALSE(least->pub_date);
    EXPECT_FALSE(least->required);
    EXPECT_FALSE(least->min_supported);

    const std::pair<const char*, const char*> refused[] = {
        {"not json", "is not JSON"},
        {"[]", "is not a JSON object"},
        {R"({"url":"https://u","signature":"s"})", "has no `version`"},
        {R"({"version":"1.17","url":"https://u","signature":"s"})", "is not a version"},
        {R"({"version":"1.17.0","signature":"s"})", "has no `url`"},
        {R"({"version":"1.17.0","url":5,"signature":"s"})", "`url` is not a text"},
        {R"({"version":"1.17.0","url":"https://u","signature":"s","required":"yes"})",
         "`required` is not true or false"},
    };
    for (const auto& [body, error] : refused) {
        SCOPED_TRACE(body);
        auto parsed = parse_manifest(body);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().find(error), std::string::npos) << parsed.error();
    }
}

} // namespace
} // namespace tessary::updater
