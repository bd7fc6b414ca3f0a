/*
 * Checks how facts about running games and installs are gathered into one status, how that status
 * is written as JSON, and what two commands answer. The first tests hand build_evidence made-up
 * pairs of identity and pid, so they need no real game; the later ones go through an AppHarness
 * built from compat_commands. Those must put their state in place before the call, because the
 * answer reflects what is stored by then: a Steam path, an active edition, or a refused read.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "compat/commands.hpp"
#include "compat/compat_status.hpp"
#include "compat/refusal_gate.hpp"
#include "fmgame/install_detection.hpp"
#include "gate_fixture.hpp"

using namespace gate_fixture;
using tessary::compat::SupportStatus;

namespace {

// The edition is derived from the major, so a test cannot pair the two wrongly. The final false is
// the flag that the JSON writes as recognised_build.
compat::GameIdentity identity(std::uint16_t major, std::string build, SupportStatus status) {
    return {compat::edition_of_major(major),         major,  std::move(build),
            compat::IdentitySource::VersionResource, status, false};
}

// An ordered_json keeps insertion order where plain json sorts its keys, so comparing this array
// also pins the order of the keys.
nlohmann::ordered_json keys_of(const nlohmann::ordered_json& object) {
    auto keys = nlohmann::ordered_json::array();
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

} // namespace

TEST(CompatStatus, SelectsTheFm26AmongSeveralGames) {
    auto fm27 = identity(27, "27.0.0+2486695", SupportStatus::Supported);
    auto fm26 = identity(26, "26.3.1", SupportStatus::Supported);
    // The flag is the edition context: false is written as "fm26", true as "fm27". FM27 stands
    // first and has the lower pid, so neither position nor pid order can explain the choice of 20.
    auto status = compat::build_evidence(false, {{fm27, 10}, {fm26, 20}}, {});
    EXPECT_EQ(status.selected_pid, 20u);
    EXPECT_EQ(status.active, fm26);
    ASSERT_EQ(status.capabilities.size(), compat::ALL_CAPABILITIES.size());
    // The size assertion above keeps this indexing in range; the entries must follow the order of
    // ALL_CAPABILITIES.
    for (std::size_t i = 0; i < status.capabilities.size(); ++i)
        EXPECT_EQ(status.capabilities[i].capability, compat::ALL_CAPABILITIES[i]);

    // A game whose version is unknown is still selected ahead of FM27, but no capability is
    // offered for it.
    auto unreadable = tessary::fmgame::fallback_identity(std::nullopt);
    auto fallback = compat::build_evidence(false, {{fm27, 10}, {unreadable, 30}}, {});
    EXPECT_EQ(fallback.selected_pid, 30u);
    for (const auto& entry : fallback.capabilities)
        EXPECT_FALSE(entry.availability.available);

    // With no game running the list is empty, rather than full of unavailable entries.
    auto idle = compat::build_evidence(true, {}, {});
    EXPECT_FALSE(idle.selected_pid);
    EXPECT_FALSE(idle.active);
    EXPECT_TRUE(idle.capabilities.empty());
}

TEST(CompatStatus, WritesItsKeysInOrder) {
    auto fm26 = identity(26, "26.3.1", SupportStatus::Supported);
    tessary::fmgame::InstallEntry install{"/games/Football Manager 26", "Football Manager 26", fm26};
    auto answer = compat::compat_status_json(compat::build_evidence(true, {{fm26, 20}}, {install}));
    EXPECT_EQ(keys_of(answer), nlohmann::ordered_json::parse(R"(["context_edition", "running", "selected_pid",
                                   "active", "capabilities", "installs"])"));
    EXPECT_EQ(answer["context_edition"], "fm27");
    // Comparing the dumped text pins the spelling of the enum values and the order of the nested
    // keys as well.
    EXPECT_EQ(
        answer["running"].dump(),
        R"([{"pid":20,"identity":{"edition":"fm26","major":26,"build":"26.3.1","source":"version_resource",)"
        R"("status":"supported","recognised_build":false}}])");
    EXPECT_EQ(answer["selected_pid"], 20);
    EXPECT_EQ(answer["active"], answer["running"][0]["identity"]);
    EXPECT_EQ(answer["capabilities"][0]["capability"], "running_game_detection");
    EXPECT_TRUE(answer["capabilities"][0]["availability"].contains("state"));
    EXPECT_EQ(keys_of(answer["installs"][0]),
              nlohmann::ordered_json::parse(R"(["install_dir", "folder", "identity"])"));

    auto idle = compat::compat_status_json(compat::build_evidence(false, {}, {}));
    EXPECT_EQ(idle.dump(), R"({"context_edition":"fm26","running":[],"selected_pid":null,"active":null,)"
                           R"("capabilities":[],"installs":[]})");
}

TEST(CompatStatus, AnswersThroughTheCommandWithTheSteamInstallsAndTheCareersEdition) {
    testkit::AppHarness harness(compat::compat_commands());
    harness.manage_states();
    FakeGame install(26, 2, "26.2.0");
    auto steam = install.root();
    // FakeGame builds its install under steamapps/common below this root, so naming the root as
    // SteamPath lets the lookup find it.
    harness.registry().set(tessary::platform::RegistryHive::CurrentUser, "Software\\Valve\\Steam",
                           "SteamPath", {tessary::platform::RegistryValueKind::String, steam.string()});
    {
        // The inner block ends the lock before the command is called; a guard still held could
        // block a command that locks the same state.
        auto edition = harness.states().try_get<tessary::app::ActiveEdition>()->lock();
        ASSERT_TRUE(edition);
        **edition = tessary::app::Edition::Fm27;
    }

    auto reply = harness.call("compat_status");
    ASSERT_TRUE(reply && reply->ok) << (reply ? reply->json : "no command");
    auto answer = nlohmann::ordered_json::parse(reply->json);
    EXPECT_EQ(keys_of(answer), nlohmann::ordered_json::parse(R"(["context_edition", "running", "selected_pid",
                                   "active", "capabilities", "installs"])"));
    EXPECT_EQ(answer["context_edition"], "fm27");
    ASSERT_EQ(answer["installs"].size(), 1u);
    EXPECT_EQ(answer["installs"][0]["folder"], "Football Manager 26");
    EXPECT_EQ(answer["installs"][0]["identity"]["build"], "26.2.0");
    // Whatever game processes this machine runs, the selection and the capabilities agree with them.
    EXPECT_EQ(answer["selected_pid"].is_null(), answer["running"].empty());
    EXPECT_EQ(answer["capabilities"].empty(), answer["running"].empty());
}

TEST(CompatBuildReport, AnswersTheLastRefusedReadOfTheRun) {
    testkit::AppHarness harness(compat::compat_commands());
    reader::SupportBasis basis = reader::ByMajor{};
    // This refusal has to come first: it leaves the report that the command answers with and that
    // last_refused_report is dereferenced for below.
    ASSERT_FALSE(compat::judge_contract_checks(
        {GAME_PID, "26.3.7", tessary::app::Edition::Fm26, basis, "load_game"}, 3000, {}));
    auto reply = harness.call("compat_build_report");
    ASSERT_TRUE(reply && reply->ok);
    auto answer = nlohmann::ordered_json::parse(reply->json);
    ASSERT_TRUE(answer.is_string()) << reply->json;
    EXPECT_EQ(answer.get<std::string>(),
              compat::format_build_report("1.16.0", *compat::last_refused_report()));
    EXPECT_NE(answer.get<std::string>().find("Game: Football Manager 26 26.3.7"), std::string::npos);
}
