// The probe's port line for the profile run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"

namespace memory_probe_build_run_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;

// The test switch as this process's environment holds it while the value lives; what it held before is
// put back afterwards.
class AnyBuildSwitch {
public:
    // A null value removes the variable, which is not the same as setting it to an empty string.
    // The environment belongs to the whole process, so overlapping instances must end in reverse
    // order of creation for the first value to come back.
    explicit AnyBuildSwitch(const char* value) {
        // The old value is copied into a string before setenv or unsetenv runs, because either may
        // invalidate the pointer that getenv returned.
        if (const char* before = std::getenv(NAME)) before_ = before;
        if (value != nullptr)
            setenv(NAME, value, 1);
        else
            unsetenv(NAME);
    }
    ~AnyBuildSwitch() {
        if (before_)
            setenv(NAME, before_->c_str(), 1);
        else
            unsetenv(NAME);
    }
    // A copy would restore the variable a second time, possibly after something else had changed
    // it.
    AnyBuildSwitch(const AnyBuildSwitch&) = delete;
    AnyBuildSwitch& operator=(const AnyBuildSwitch&) = delete;

private:
    static constexpr const char* NAME = "FMT_INTEREST27_ANY_BUILD";
    // Empty when the variable was not set at all; the destructor then removes it instead of
    // writing a value.
    std::optional<std::string> before_;
};

const std::string UNKNOWN_DIGEST = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
const std::string PLACEHOLDER_DIGEST = std::string(64, '0');

TEST(MemoryProbeBuildRun, NoRealModuleIsSupportedYet) {
    // Clears the switch explicitly, so that a value set in the developer's shell cannot change the
    // outcome.
    AnyBuildSwitch off(nullptr);
    const Case cases[] = {
        {"an unknown digest", "port install_build_profile " + UNKNOWN_DIGEST + " 0\n",
         "refusal buildUnsupported\n"},
        {"the placeholder digest the profiles hold",
         "port install_build_profile " + PLACEHOLDER_DIGEST + " 1\n", "refusal buildUnsupported\n"},
        {"a refused run leaves the script's profile",
         "build 27.1.0\nport install_build_profile unavailable 1\nport to_build_rva 0x57ca3b8\n",
         "refusal buildUnsupported\nvalue 0x58268e0\n"},
    };
    for (const Case& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeBuildRun, TheTestSwitchInstallsTheReferenceProfileForTheRunOnly) {
    AnyBuildSwitch on("1");
    // The second script asks for the same address translation as the refused run in the test above
    // and expects the same 0x58268e0. A reference profile left in force after the run would show
    // up there.
    const Case cases[] = {
        {"any digest, either option",
         "port install_build_profile " + UNKNOWN_DIGEST + " 0\nport install_build_profile " +
             PLACEHOLDER_DIGEST + " 1\n",
         "value 27.0.1 (Steam 2503222)\nvalue 27.0.1 (Steam 2503222)\n"},
        {"the script's profile is in force again after the run",
         "build 27.1.0\nport install_build_profile " + UNKNOWN_DIGEST + " 0\nport to_build_rva 0x57ca3b8\n",
         "value 27.0.1 (Steam 2503222)\nvalue 0x58268e0\n"},
    };
    for (const Case& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeBuildRun, TheSwitchIsOnOnlyWhenExactlyOne) {
    // A non-empty value other than "1" leaves the switch off, so testing merely for the variable's
    // presence would fail here.
    AnyBuildSwitch other("yes");
    expect_answers(
        {"yes", "port install_build_profile " + UNKNOWN_DIGEST + " 0\n", "refusal buildUnsupported\n"});
}

TEST(MemoryProbeBuildRun, MalformedLinesEndTheRun) {
    // The option accepts 0 and 1, so 2 is the first value out of range. These complaints concern
    // the line itself and need no switch set.
    const BadLine cases[] = {
        {"port install_build_profile", "install_build_profile needs a digest"},
        {"port install_build_profile " + UNKNOWN_DIGEST,
         "install_build_profile needs the experimental option"},
        {"port install_build_profile " + UNKNOWN_DIGEST + " 2",
         "the experimental option is out of range (2)"},
        {"port install_build_profile " + UNKNOWN_DIGEST + " 0 1",
         "unexpected word \"1\" after the arguments of install_build_profile"},
    };
    for (const BadLine& c : cases)
        script_layout::expect_bad_line(c, "port to_build_rva 1", "value 0x1\n");
}

} // namespace

} // namespace memory_probe_build_run_test
