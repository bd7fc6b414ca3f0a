#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "poisoned_lock.hpp"
#include "scoped_env.hpp"
#include "tervane/commands.hpp"

namespace tessary::tervane {
namespace {

constexpr std::string_view REFUSAL = "compat:suspended:tervane_mod:";
constexpr std::string_view ABSENT = R"({"ready":false,"source":"absent","version":"tervane-mod-v1.0.0"})";
constexpr std::string_view CACHED = R"({"ready":true,"source":"cached","version":"tervane-mod-v1.0.0"})";
constexpr std::string_view OVERRIDE = R"({"ready":true,"source":"override","version":"override"})";

class TervaneCommands : public testkit::CommandTest {
protected:
    TervaneCommands() : CommandTest(tervane_commands()) {}

    std::filesystem::path mod_dir() { return *harness.app().app_data_dir() / "tervane-mod"; }

    void write(const std::filesystem::path& path, std::string_view text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The executable with the version file holding `version`, or without one.
    void install(std::optional<std::string_view> version) {
        write(mod_dir() / "FM26 Tervane Mod.exe", "MZ");
        if (version) write(mod_dir() / ".version", *version);
    }

    // No override from the environment the tests run in.
    testkit::ScopedEnv no_override{"FMT_TERVANE_EXE", std::nullopt};
};

TEST_F(TervaneCommands, TheModNeverRunsAndStopsFindNothing) {
    EXPECT_EQ(call("tervane_running"), "false");
    EXPECT_EQ(call("tervane_stop"), "null");
    EXPECT_EQ(call("tervane_stop"), "null");
    EXPECT_EQ(call("tervane_running"), "false");
}

TEST_F(TervaneCommands, StopTakesAnythingOutOfTheState) {
    auto& state = harness.states().get<app::TervaneState>();
    **state.lock() = app::TervaneProcess{};
    EXPECT_EQ(call("tervane_running"), "true");

    EXPECT_EQ(call("tervane_stop"), "null");

    EXPECT_FALSE(**state.lock());
    EXPECT_EQ(call("tervane_running"), "false");
}

TEST_F(TervaneCommands, APoisonedLockFailsTheStopButNotTheRunningCheck) {
    testkit::poison_lock(harness.states().get<app::TervaneState>());
    EXPECT_EQ(error("tervane_stop", "{}"), "lock");
    EXPECT_EQ(call("tervane_running"), "false");
}

TEST_F(TervaneCommands, StartIsRefusedWhateverTheLevel) {
    for (std::string_view arguments : {R"({"level":"full"})", R"({"level":""})", R"({"level":"anything"})"}) {
        EXPECT_EQ(error("tervane_start", arguments), REFUSAL) << arguments;
    }
    EXPECT_EQ(call("tervane_running"), "false");
}

TEST_F(TervaneCommands, EnsureIsRefusedWithOrWithoutAnInstallAndChangesNothing) {
    EXPECT_EQ(error("tervane_ensure_binary", "{}"), REFUSAL);
    EXPECT_FALSE(std::filesystem::exists(mod_dir() / "FM26 Tervane Mod.exe"));

    install("tervane-mod-v1.0.0");
    EXPECT_EQ(error("tervane_ensure_binary", "{}"), REFUSAL);
    EXPECT_EQ(call("tervane_binary_status"), CACHED);
}

TEST_F(TervaneCommands, TheStatusCallMakesTheModFolder) {
    ASSERT_FALSE(std::filesystem::exists(mod_dir()));
    EXPECT_EQ(call("tervane_binary_status"), ABSENT);
    EXPECT_TRUE(std::filesystem::is_directory(mod_dir()));
    EXPECT_TRUE(std::filesystem::is_empty(mod_dir()));
}

TEST_F(TervaneCommands, TheVersionFileDecidesWhetherAnInstallCounts) {
    struct Case {
        const char* name;
        std::optional<std::string_view> version;
        std::string_view status;
    };
    const std::vector<Case> cases = {
        {"the tag", "tervane-mod-v1.0.0", CACHED},
        {"the tag and a line end", "tervane-mod-v1.0.0\n", CACHED},
        {"the tag between white space", " \ttervane-mod-v1.0.0\r\n", CACHED},
        {"an older tag", "tervane-mod-v0.9.0", ABSENT},
        {"the tag with more after it", "tervane-mod-v1.0.0-beta", ABSENT},
        {"nothing", "", ABSENT},
        {"not UTF-8", "tervane-mod-v1.0.0\xff", ABSENT},
        {"no version file", std::nullopt, ABSENT},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(mod_dir());
        install(c.version);
        EXPECT_EQ(call("tervane_binary_status"), c.status) << c.name;
        EXPECT_TRUE(std::filesystem::exists(mod_dir() / "FM26 Tervane Mod.exe")) << c.name;
    }
}

TEST_F(TervaneCommands, AVersionFileWithoutTheExecutableIsAbsent) {
    write(mod_dir() / ".version", "tervane-mod-v1.0.0");
    EXPECT_EQ(call("tervane_binary_status"), ABSENT);
}

TEST_F(TervaneCommands, TheOverrideCountsOnlyForAnExistingFile) {
    auto file = harness.root() / "elsewhere" / "mod.exe";
    write(file, "MZ");
    struct Case {
        const char* name;
        std::string value;
        std::string_view status;
    };
    const std::vector<Case> cases = {
        {"a file", file.string(), OVERRIDE},
        {"a folder", file.parent_path().string(), ABSENT},
        {"a missing file", (file.parent_path() / "gone.exe").string(), ABSENT},
        {"an empty text", "", ABSENT},
    };
    for (const auto& c : cases) {
        testkit::ScopedEnv override_exe("FMT_TERVANE_EXE", c.value);
        EXPECT_EQ(call("tervane_binary_status"), c.status) << c.name;
    }
}

TEST_F(TervaneCommands, AnIgnoredOverrideLeavesTheInstallToDecide) {
    install("tervane-mod-v1.0.0");
    testkit::ScopedEnv override_exe("FMT_TERVANE_EXE", (harness.root() / "gone.exe").string());
    EXPECT_EQ(call("tervane_binary_status"), CACHED);
}

} // namespace
} // namespace tessary::tervane
