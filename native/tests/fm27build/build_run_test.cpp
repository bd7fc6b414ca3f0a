/*
 * Checks how a module's digest picks the build profile that an evaluation runs under. The choice
 * tests feed digests, the experimental option and the test switch into choose_build_profile and
 * compare the label or the refusal text. The thread tests go through run_on_build, which installs
 * the chosen profile, calls the function and restores the earlier profile, whether the call
 * returns, refuses or throws. The environment is replaced by a function, so the real one plays no
 * part.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "fm27build/build_run.hpp"
#include "interest27/native/refusal.hpp"

namespace tessary::fm27build::build_run_test {
namespace {

namespace native = interest27::native;

// A well-formed digest that no compiled-in profile holds.
constexpr std::string_view UNKNOWN_DIGEST =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Answers for the test switch alone and reports any other name as unset. The value is captured by
// copy, so the reader can outlive the argument.
compat::EnvReader env_with(std::optional<std::string> any_build) {
    return [any_build](std::string_view name) -> std::optional<std::string> {
        if (name == ANY_BUILD_SWITCH) return any_build;
        return std::nullopt;
    };
}

// Leaves the profile list at its default, the compiled-in one; a test that needs other profiles
// sets them afterwards.
BuildRunSettings settings_with(std::optional<std::string> any_build, bool experimental = false) {
    BuildRunSettings settings;
    settings.experimental = experimental;
    settings.env = env_with(std::move(any_build));
    return settings;
}

// Folds both outcomes into one text, the label of the profile or the refusal, so a table needs a
// single column for the answer.
std::string_view chosen_label(const BuildRun<const native::BuildProfile*>& chosen) {
    return chosen ? (*chosen)->label : chosen.error();
}

TEST(BuildRunChoice, TheCompiledInProfilesMatchNoModuleUntilTheirDigestsAreFilledIn) {
    struct Case {
        const char* name;
        std::string_view digest;
        std::optional<std::string> any_build;
        std::string_view answer;
    };
    // With the switch at exactly "1" the digest no longer matters, not even the placeholder. Any
    // other value, with a blank behind the 1 or empty, leaves the digest to decide. The
    // placeholder passed in as a digest is refused, so a profile that is still waiting for its
    // digest cannot be picked through it.
    const Case cases[] = {
        {"an unknown digest", UNKNOWN_DIGEST, std::nullopt, BUILD_UNSUPPORTED},
        {"the placeholder itself", native::BUILD_DIGEST_PLACEHOLDER, std::nullopt, BUILD_UNSUPPORTED},
        {"a file that could not be read", "unavailable", std::nullopt, BUILD_UNSUPPORTED},
        {"the test switch: the reference build for any module", UNKNOWN_DIGEST, "1",
         "27.0.1 (Steam 2503222)"},
        {"the test switch and the placeholder", native::BUILD_DIGEST_PLACEHOLDER, "1",
         "27.0.1 (Steam 2503222)"},
        {"the switch is on only when exactly 1: 0", UNKNOWN_DIGEST, "0", BUILD_UNSUPPORTED},
        {"true", UNKNOWN_DIGEST, "true", BUILD_UNSUPPORTED},
        {"1 with a blank", UNKNOWN_DIGEST, "1 ", BUILD_UNSUPPORTED},
        {"empty", UNKNOWN_DIGEST, "", BUILD_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chosen_label(choose_build_profile(c.digest, settings_with(c.any_build))), c.answer);
    }
}

TEST(BuildRunChoice, TheTestSwitchIsLoggedAsAWarningWhenItIsOn) {
    testkit::LogCapture capture;
    ASSERT_FALSE(choose_build_profile(UNKNOWN_DIGEST, settings_with("0")).has_value());
    EXPECT_TRUE(capture.lines_containing(ANY_BUILD_SWITCH).empty());
    ASSERT_TRUE(choose_build_profile(UNKNOWN_DIGEST, settings_with("1")).has_value());
    auto records = capture.records();
    // The capture covers both calls, so a single record also shows that the refused call logged
    // nothing.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_NE(records[0].line.find("[app_lib::fm27build] FMT_INTEREST27_ANY_BUILD=1 (test switch)"),
              std::string::npos)
        << records[0].line;
}

// Profiles of builds whose digests are known, the second evaluated only with the experimental option.
constexpr native::BuildProfile KNOWN_REFERENCE{
    .digest = "1111111111111111111111111111111111111111111111111111111111111111", .label = "reference"};
constexpr native::BuildProfile EXPERIMENTAL_BUILD{
    .digest = "2222222222222222222222222222222222222222222222222222222222222222",
    .label = "experimental",
    .needs_experimental = true};
// Holds the reference's digest too: the reference is compared first.
constexpr native::BuildProfile SAME_DIGEST{.digest = KNOWN_REFERENCE.digest, .label = "same digest"};
// The order matters: KNOWN_REFERENCE has to stand before SAME_DIGEST, or the shared digest would
// give the label "same digest".
constexpr const native::BuildProfile* KNOWN_PROFILES[] = {&KNOWN_REFERENCE, &EXPERIMENTAL_BUILD,
                                                          &SAME_DIGEST};

TEST(BuildRunChoice, AKnownDigestChoosesItsProfileInTheProfilesOrder) {
    struct Case {
        const char* name;
        std::string_view digest;
        bool experimental;
        std::optional<std::string> any_build;
        std::string_view answer;
    };
    // The experimental digest appears three times: with the option on it gives its profile, with
    // the option off it gives a refusal of its own and not the one for unknown builds, and with
    // the switch on it gives the reference although the option is off. One blank behind a known
    // digest is enough to make it unknown.
    const Case cases[] = {
        {"the reference build, before a later profile with its digest", KNOWN_REFERENCE.digest, false,
         std::nullopt, "reference"},
        {"a build that needs the experimental option, with it on", EXPERIMENTAL_BUILD.digest, true,
         std::nullopt, "experimental"},
        {"and with it off", EXPERIMENTAL_BUILD.digest, false, std::nullopt, EXPERIMENTAL_OFF},
        {"the test switch takes the reference before any digest", EXPERIMENTAL_BUILD.digest, false, "1",
         "reference"},
        {"digests are compared as they are written",
         "1111111111111111111111111111111111111111111111111111111111111111 ", false, std::nullopt,
         BUILD_UNSUPPORTED},
        {"an unknown digest", UNKNOWN_DIGEST, true, std::nullopt, BUILD_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildRunSettings settings = settings_with(c.any_build, c.experimental);
        // Replaces the compiled-in profiles, whose digests these cases could not match.
        settings.profiles = KNOWN_PROFILES;
        EXPECT_EQ(chosen_label(choose_build_profile(c.digest, settings)), c.answer);
    }
}

// The label of the thread's active profile.
std::string_view active_label() {
    return native::active_build_profile().get().label;
}

// Each run starts from 27.1.0's profile installed on the thread, so that the reference profile the test
// switch chooses is told apart from the one put back.
class BuildRunOnThread : public ::testing::Test {
protected:
    // Installed before each test of the fixture and taken off the thread again when the fixture is
    // destroyed.
    native::ScopedBuildProfile before_{native::build_27_1_0_profile()};
    BuildRunSettings any_build_ = settings_with("1");
};

TEST_F(BuildRunOnThread, TheRunEvaluatesUnderTheChosenProfileAndPutsThePreviousOneBack) {
    BuildRun<std::string_view> answer = run_on_build(UNKNOWN_DIGEST, any_build_, active_label);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, "27.0.1 (Steam 2503222)");
    // The fixture's profile is back. It has another label than the chosen one, so a run that left
    // its own profile behind would fail here.
    EXPECT_EQ(active_label(), "27.1.0 (Steam 26620374)");
}

TEST_F(BuildRunOnThread, ARefusedRunEvaluatesNothingAndLeavesTheProfile) {
    int evaluations = 0;
    // The counter shows that the function is not called at all when the choice is refused.
    BuildRun<void> answer = run_on_build(UNKNOWN_DIGEST, settings_with(std::nullopt), [&] { ++evaluations; });
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), BUILD_UNSUPPORTED);
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(active_label(), "27.1.0 (Steam 26620374)");
}

TEST_F(BuildRunOnThread, ARunWhoseEvaluationFailsPutsThePreviousProfileBack) {
    // The label is checked inside the call, because the check after the run would also pass if the
    // chosen profile had never been installed.
    auto refused = []() -> native::Ported<int> {
        EXPECT_EQ(active_label(), "27.0.1 (Steam 2503222)");
        return native::refuse("team0 +0x30");
    };
    // There are two layers of result: the outer one says whether a profile was chosen and holds a
    // value here, the inner one is the evaluation's own answer and carries its refusal text
    // unchanged.
    BuildRun<native::Ported<int>> answer = run_on_build(UNKNOWN_DIGEST, any_build_, refused);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error().text(), "team0 +0x30");
    EXPECT_EQ(active_label(), "27.1.0 (Steam 26620374)");
}

TEST_F(BuildRunOnThread, ARunThatUnwindsPutsThePreviousProfileBack) {
    auto throwing = []() -> int {
        EXPECT_EQ(active_label(), "27.0.1 (Steam 2503222)");
        throw std::runtime_error("unwinding");
    };
    // The exception has to reach the caller, and the profile has to be restored on the way out.
    EXPECT_THROW(run_on_build(UNKNOWN_DIGEST, any_build_, throwing), std::runtime_error);
    EXPECT_EQ(active_label(), "27.1.0 (Steam 26620374)");
}

} // namespace
} // namespace tessary::fm27build::build_run_test
