/*
 * Exercises the gate that decides whether a read of the game may be followed by a write, from the
 * check verdicts, the player count and the basis on which the build is supported. Tests build a
 * FakeGame, pass its context to the gate and inspect what comes back: the error code, the refused
 * report kept in game.slots and the captured log lines. Switches and the kept fingerprint must be
 * set on the fixture before the gate runs. The record behind validated_on_read_matches lives
 * outside any FakeGame, so it carries over from one fixture to the next until a refusal or an
 * explicit clear removes it.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/build_report.hpp"
#include "compat/preflight.hpp"
#include "compat/refusal_gate.hpp"
#include "compat/validated_on_read.hpp"
#include "gate_fixture.hpp"

using namespace gate_fixture;
using compat::ContractVerdict;
using tessary::app::Edition;
using tessary::log::Level;

namespace {

// Check names are handed out by position, so {P, I, F} yields population passed, record_identity
// inconclusive and class_identity failed; the expected "Checks not passed" texts below rely on
// that order. A sixth verdict would reuse "population". The 3000 in here is fixed and independent
// of the player count given to the gate, and an empty vector gives a report with no checks.
compat::ContractReport checks_of(std::vector<ContractVerdict> verdicts) {
    compat::ContractReport report{{}, "players", 3000};
    const char* names[] = {"population", "record_identity", "class_identity", "nation_resolved", "height"};
    for (std::size_t i = 0; i < verdicts.size(); ++i)
        report.checks.push_back({names[i % 5], 1.0, 0.5, 3000, verdicts[i]});
    return report;
}

const reader::SupportBasis BY_MAJOR = reader::ByMajor{};
const reader::SupportBasis CERTIFIED = reader::Certified{"steam"};
// The text in a ContractRequired basis is quoted word for word in the refusal explanation and the
// log lines, so changing it here means changing the expected strings below.
const reader::SupportBasis FM27_CONTRACT =
    reader::ContractRequired{"no release certified this version's binary"};
const reader::SupportBasis FM26_NEWER =
    reader::ContractRequired{"FM26 26.4.0 is newer than any patch this reader was validated on"};

constexpr auto P = ContractVerdict::Passed;
constexpr auto F = ContractVerdict::Failed;
constexpr auto I = ContractVerdict::Inconclusive;

// A fingerprint as an FM27 preflight of a Steam copy leaves it.
reader::PluginFingerprint steam_fingerprint() {
    auto fingerprint = compat::placeholder_fingerprint();
    // The store is the part of the fingerprint that shows in a contract refusal code: with this
    // one kept the code reads "fm27_contract:steam:27.1.0", with none kept "unknown" takes the
    // place of "steam".
    fingerprint.store = reader::InstallStore::Steam;
    fingerprint.size = 1024;
    fingerprint.sha256 = std::string(64, 'a');
    return fingerprint;
}

} // namespace

TEST(RefusalGate, DecidesFromTheAggregateVerdictAndTheBasis) {
    struct Case {
        const char* what;
        Edition edition;
        std::string version;
        // Held by reference, which is sound because the bases above are namespace constants
        // already typed SupportBasis. A constant of type ByMajor or Certified would bind to a
        // converted temporary that is gone once the vector has copied its elements.
        const reader::SupportBasis& basis;
        std::size_t players;
        std::vector<ContractVerdict> verdicts;
        std::optional<std::string> force;
        bool fm27_fingerprint_kept;
        std::optional<std::string> code; // nothing: the write may proceed
    };
    // On a validated basis (BY_MAJOR, CERTIFIED) an inconclusive read still goes through; a failed
    // one, or one with no checks, is refused as read_check. A ContractRequired basis refuses
    // inconclusive too, as fm27_contract. Zero players on that basis gives no_players, unless the
    // force switch is on: the same input then reports fm27_contract, so the switch is weighed
    // before the player count.
    const std::vector<Case> cases{
        {"passed, validated patch", Edition::Fm26, "26.3.1", BY_MAJOR, 3000, {P, P}, {}, false, {}},
        {"inconclusive, validated patch", Edition::Fm26, "26.3.1", BY_MAJOR, 3000, {P, I}, {}, false, {}},
        {"inconclusive, certified", Edition::Fm27, "27.0.0+2486695", CERTIFIED, 3000, {I}, {}, true, {}},
        {"failed, validated patch",
         Edition::Fm26,
         "26.3.1",
         BY_MAJOR,
         3000,
         {P, F, I},
         {},
         false,
         "compat:read_refused:read_check:26.3.1"},
        {"failed, certified",
         Edition::Fm27,
         "27.0.0+2486695",
         CERTIFIED,
         3000,
         {F},
         {},
         true,
         "compat:read_refused:read_check:27.0.0+2486695"},
        {"no checks at all",
         Edition::Fm26,
         "26.3.1",
         BY_MAJOR,
         3000,
         {},
         {},
         false,
         "compat:read_refused:read_check:26.3.1"},
        {"inconclusive, uncertified FM27",
         Edition::Fm27,
         "27.1.0",
         FM27_CONTRACT,
         3000,
         {P, I},
         {},
         true,
         "compat:read_refused:fm27_contract:steam:27.1.0"},
        {"inconclusive, newer FM26 patch, no FM27 seen",
         Edition::Fm26,
         "26.4.0",
         FM26_NEWER,
         3000,
         {I},
         {},
         false,
         "compat:read_refused:fm27_contract:unknown:26.4.0"},
        {"failed, newer FM26 patch after an FM27 preflight",
         Edition::Fm26,
         "26.4.0",
         FM26_NEWER,
         3000,
         {F},
         {},
         true,
         "compat:read_refused:fm27_contract:steam:26.4.0"},
        {"no players, uncertified FM27",
         Edition::Fm27,
         "27.1.0",
         FM27_CONTRACT,
         0,
         {F},
         {},
         true,
         "compat:read_refused:no_players:27.1.0"},
        {"forced, valid read",
         Edition::Fm26,
         "26.3.1",
         BY_MAJOR,
         3000,
         {P},
         "1",
         false,
         "compat:read_refused:read_check:26.3.1"},
        {"forced, no players, validated",
         Edition::Fm26,
         "26.3.1",
         BY_MAJOR,
         0,
         {F},
         "1",
         false,
         "compat:read_refused:read_check:26.3.1"},
        {"forced, no players, uncertified",
         Edition::Fm27,
         "27.1.0",
         FM27_CONTRACT,
         0,
         {F},
         "1",
         true,
         "compat:read_refused:fm27_contract:steam:27.1.0"},
        {"switch value true", Edition::Fm26, "26.3.1", BY_MAJOR, 3000, {P}, "true", false, {}},
        {"switch value 01", Edition::Fm26, "26.3.1", BY_MAJOR, 3000, {P}, "01", false, {}},
        {"switch value with a space", Edition::Fm26, "26.3.1", BY_MAJOR, 3000, {P}, " 1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps a switch, fingerprint or refused report from leaking
        // into the next. Its own version stays 26.1.0 throughout, while the expected codes carry
        // c.version: the gate reports the build it is handed.
        FakeGame game(26, 1, "26.1.0");
        // Only the exact text "1" turns the switch on; the cases with "true", "01" and " 1" expect
        // the write to proceed.
        if (c.force) game.env[std::string(compat::FORCE_REFUSE_SWITCH)] = *c.force;
        // The gate takes the store from whatever fingerprint the slots hold, not from the edition
        // being judged. That is why a failed FM26 26.4.0 read after an FM27 preflight expects
        // "steam" in its code.
        if (c.fm27_fingerprint_kept) game.slots.store_fingerprint(steam_fingerprint());
        auto outcome = compat::judge_contract_checks({GAME_PID, c.version, c.edition, c.basis, "load_game"},
                                                     c.players, checks_of(c.verdicts), game.context());
        // A refusal must leave both an error code and a report, and an accepted read must leave
        // neither.
        if (c.code) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error(), *c.code);
            EXPECT_TRUE(game.slots.refused_report());
        } else {
            EXPECT_TRUE(outcome) << outcome.error();
            EXPECT_FALSE(game.slots.refused_report());
        }
    }
}

TEST(RefusalGate, KeepsTheFullExplanationOfARefusalForTheReport) {
    testkit::LogCapture capture;
    FakeGame game(26, 1, "26.1.0");
    // One failed check outweighs the passed and inconclusive ones, so {P, I, F} is reported as
    // "(failed)", while the list of checks not passed names the inconclusive one as well.
    auto outcome = compat::judge_contract_checks({GAME_PID, "26.4.0", Edition::Fm26, FM26_NEWER, "load_game"},
                                                 3000, checks_of({P, I, F}), game.context());
    ASSERT_FALSE(outcome);
    auto report = game.slots.refused_report();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->version_text, "26.4.0");
    EXPECT_EQ(report->game_label, "Football Manager 26");
    EXPECT_EQ(report->fingerprint, compat::placeholder_fingerprint());
    // Rebuilt from the same verdicts, so the expectations below follow report_text's wording
    // instead of repeating it.
    auto summary = compat::report_text(checks_of({P, I, F}));
    EXPECT_EQ(
        report->result,
        "refused. FM Tessary read the game but could not establish that it interprets this read safely "
        "(failed), so nothing was written and the earlier data is unchanged. Not a validated binary because "
        "FM26 26.4.0 is newer than any patch this reader was validated on. Checks not passed: "
        "record_identity, class_identity. " +
            summary);
    EXPECT_EQ(
        capture
            .lines_containing("load_game: REFUSED to write — Fm26 build 26.4.0 (ContractRequired { why: "
                              "\"FM26 26.4.0 is newer than any patch this reader was validated on\" }); " +
                              summary)
            .size(),
        1u);

    // The placeholder fingerprint gives the report's unknown forms.
    auto text = compat::format_build_report("1.16.0", *report);
    // One unbroken search string fixes the order of these lines as well as their text. It stops at
    // "refused." because the full result was compared above.
    EXPECT_NE(text.find("\nPlugin: game_plugin.dll size unknown\nSHA-256: unavailable\nPE: timestamp unknown "
                        "image size unknown machine unknown\nStore (from install markers): unknown\nInstall "
                        "path: \nResult: refused."),
              std::string::npos)
        << text;
}

// The parentheses in the result hold either the aggregate verdict or the name of the test switch.
// In the forced case {P} passed, so the switch has to be named as the cause; the sentence about
// the basis is still there.
TEST(RefusalGate, ReasonsNameTheSwitchOrTheVerdict) {
    struct Case {
        std::vector<ContractVerdict> verdicts;
        bool force;
        std::string reason;
        std::string explanation;
    };
    const std::vector<Case> cases{
        {{P, I},
         false,
         "(inconclusive)",
         "Not a validated binary because no release certified this version's binary."},
        {{P}, true, "(refused by the FMT_COMPAT_FORCE_REFUSE test switch)", "Not a validated binary because"},
    };
    for (const auto& c : cases) {
        FakeGame game(27, 1, "27.1.0");
        if (c.force) game.env[std::string(compat::FORCE_REFUSE_SWITCH)] = "1";
        ASSERT_FALSE(
            compat::judge_contract_checks({GAME_PID, "27.1.0", Edition::Fm27, FM27_CONTRACT, "load_game"},
                                          3000, checks_of(c.verdicts), game.context()));
        auto report = game.slots.refused_report();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->game_label, "Football Manager 27");
        EXPECT_NE(report->result.find(c.reason), std::string::npos) << report->result;
        EXPECT_NE(report->result.find(c.explanation), std::string::npos) << report->result;
    }
    // A count of 0 on a contract basis brings the explanation that matches the no_players code:
    // there was nothing to judge, as opposed to data that was judged and found wrong.
    FakeGame game(27, 1, "27.1.0");
    ASSERT_FALSE(compat::judge_contract_checks(
        {GAME_PID, "27.1.0", Edition::Fm27, FM27_CONTRACT, "load_game"}, 0, checks_of({F}), game.context()));
    EXPECT_NE(game.slots.refused_report()->result.find(
                  "No players were found: no career was loaded in the game, or it was still loading."),
              std::string::npos);
    // The first fixture's slots already hold a refused report, so a new one ensures that the text
    // examined comes from this call. With a validated basis the blame moves from the binary to the
    // read itself.
    FakeGame certified(27, 1, "27.1.0");
    ASSERT_FALSE(compat::judge_contract_checks({GAME_PID, "27.1.0", Edition::Fm27, CERTIFIED, "load_game"},
                                               10, checks_of({F}), certified.context()));
    EXPECT_NE(
        certified.slots.refused_report()->result.find(
            "A validated build, so the read itself did not hold together. Checks not passed: population."),
        std::string::npos);
}

TEST(RefusalGate, LogsTheForcedRefusalAndTheAccepts) {
    testkit::LogCapture capture;
    FakeGame game(26, 1, "26.1.0");
    game.env[std::string(compat::FORCE_REFUSE_SWITCH)] = "1";
    ASSERT_FALSE(
        compat::judge_contract_checks({GAME_PID, "26.3.1", Edition::Fm26, BY_MAJOR, "national_squads"}, 3000,
                                      checks_of({P}), game.context()));
    EXPECT_EQ(
        capture
            .lines_containing("national_squads: FMT_COMPAT_FORCE_REFUSE=1 (test switch) — refusing this "
                              "read whatever its verdict")
            .size(),
        1u);

    // Without this the switch would refuse the next read too, although its only check passed. The
    // capture is shared by both halves; the labels national_squads and load_game keep their lines
    // apart.
    game.env.clear();
    auto summary = compat::report_text(checks_of({P}));
    ASSERT_TRUE(
        compat::judge_contract_checks({GAME_PID, "27.0.0+2486695", Edition::Fm27, CERTIFIED, "load_game"},
                                      3000, checks_of({P}), game.context()));
    // An accepted read on a validated basis is logged with the basis written out in full, then the
    // check summary, and exactly once.
    EXPECT_EQ(capture
                  .lines_containing(
                      "load_game: Fm27 build 27.0.0+2486695 (Certified { distribution: Some(\"steam\") "
                      "}); " +
                      summary)
                  .size(),
              1u);
}

TEST(RefusalGate, RemembersAContractCheckedReadThatPassedUntilTheNextRefusal) {
    testkit::LogCapture capture;
    FakeGame game(27, 1, "27.0.0+2486695");
    const std::string version = "27.0.0+2486695";
    // A pass on a ContractRequired basis is what writes the record; the pass on BY_MAJOR further
    // down leaves it as it was.
    ASSERT_TRUE(compat::judge_contract_checks({GAME_PID, version, Edition::Fm27, FM27_CONTRACT, "load_game"},
                                              3000, checks_of({P, P}), game.context()));
    EXPECT_TRUE(compat::validated_on_read_matches(GAME_PID, version));
    // The match needs the same process and the whole version text: "27.0.0" does not stand for
    // "27.0.0+2486695", and the next process id does not match either.
    EXPECT_FALSE(compat::validated_on_read_matches(GAME_PID, "27.0.0"));
    EXPECT_FALSE(compat::validated_on_read_matches(GAME_PID + 1, version));
    EXPECT_EQ(
        capture
            .lines_containing("load_game: Fm27 build 27.0.0+2486695 is not a validated binary (no release "
                              "certified this version's binary); " +
                              compat::report_text(checks_of({P, P})) + " — reading it")
            .size(),
        1u);

    // A passed read on another basis does not touch the record; a refusal clears it.
    ASSERT_TRUE(compat::judge_contract_checks({GAME_PID, "26.3.1", Edition::Fm26, BY_MAJOR, "load_game"},
                                              3000, checks_of({P}), game.context()));
    EXPECT_TRUE(compat::validated_on_read_matches(GAME_PID, version));
    // The refused read is a different build and edition from the remembered one, and the record
    // still goes. A refusal clears it whatever build it concerns.
    ASSERT_FALSE(compat::judge_contract_checks({GAME_PID, "26.3.1", Edition::Fm26, BY_MAJOR, "load_game"},
                                               3000, checks_of({F}), game.context()));
    EXPECT_FALSE(compat::validated_on_read_matches(GAME_PID, version));
}

// Here the verdicts come from player data and memory instead of being written by hand.
// contract_gate_for_read takes both directly, while contract_gate expects a contract already made
// by build_data_contract; the two routes give the same form of refusal code.
TEST(RefusalGate, JudgesARealReadAgainstItsDataContract) {
    FakeGame game(27, 1, "27.1.0");
    auto sound = testkit::make_plausible_read({.players = 2000});
    EXPECT_TRUE(compat::contract_gate_for_read(GAME_PID, "27.1.0", Edition::Fm27, FM27_CONTRACT,
                                               sound.players, sound.memory, "scout_populate",
                                               game.context()));

    // Judged as CERTIFIED on purpose: that basis lets an inconclusive read through, so a refusal
    // here shows that broken heights make the check fail outright and not merely stay undecided.
    auto broken = testkit::make_plausible_read({.players = 2000, .breaks = testkit::ContractBreak::Height});
    auto contract = compat::build_data_contract(broken.memory, broken.players);
    auto refused = compat::contract_gate(GAME_PID, "27.1.0", Edition::Fm27, CERTIFIED, broken.players,
                                         contract, "load_game", game.context());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "compat:read_refused:read_check:27.1.0");
    EXPECT_NE(game.slots.refused_report()->result.find("Checks not passed: height."), std::string::npos)
        << game.slots.refused_report()->result;

    // The memory is the sound one from above, so the empty player list alone causes the no_players
    // refusal.
    std::vector<reader::NativePlayer> none;
    auto empty = compat::contract_gate_for_read(GAME_PID, "27.1.0", Edition::Fm27, FM27_CONTRACT, none,
                                                sound.memory, "load_game", game.context());
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "compat:read_refused:no_players:27.1.0");
}

TEST(RefusalGate, ChecksACertifiedFm27LikeAnUncertifiedOneWhenForced) {
    const std::string version = "27.0.0+2486695";
    const std::string why =
        "FMT_COMPAT_FORCE_CONTRACT=1 (test switch: certified binary checked as an uncertified one)";
    struct Case {
        const char* what;
        std::vector<ContractVerdict> verdicts;
        std::optional<std::string> code; // nothing: the write may proceed
    };
    const std::vector<Case> cases{
        {"passed", {P, P}, std::nullopt},
        {"inconclusive", {P, I}, "compat:read_refused:fm27_contract:steam:" + version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A record left by an earlier test for the same process and version would satisfy the
        // accepted case's final expectation even if this read had written nothing.
        compat::clear_validated_on_read();
        testkit::LogCapture capture;
        FakeGame game(27, 0, version);
        // The pin matches the fixture's binary, so the switch, and not a missing pin, is what
        // brings about the contract basis.
        game.pins = std::vector{game.matching_pin()};
        game.env[std::string(compat::FORCE_CONTRACT_SWITCH)] = "1";

        // The preflight has to run first. Its edition and basis are passed on to the gate, and it
        // leaves the fingerprint that puts "steam" in the expected code, as nothing else in this
        // test stores one.
        auto accepted = compat::load_game_preflight(GAME_PID, "load_game", game.context());
        ASSERT_TRUE(accepted) << accepted.error();
        EXPECT_EQ(capture
                      .lines_containing("load_game: build " + version + " is not a certified binary (" + why +
                                        ") — the data contract decides before anything is written")
                      .size(),
                  1u);
        auto checks = checks_of(c.verdicts);
        auto outcome = compat::judge_contract_checks(
            {GAME_PID, version, accepted->edition, accepted->basis, "load_game"}, 3000, checks,
            game.context());

        // The inconclusive case shows the effect of the switch: {P, I} would be let through for a
        // certified build, but is refused once the basis is ContractRequired.
        if (c.code) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error(), *c.code);
            auto report = game.slots.refused_report();
            ASSERT_TRUE(report);
            EXPECT_NE(report->result.find("Not a validated binary because " + why + "."), std::string::npos)
                << report->result;
            EXPECT_FALSE(compat::validated_on_read_matches(GAME_PID, version));
        } else {
            ASSERT_TRUE(outcome) << outcome.error();
            EXPECT_FALSE(game.slots.refused_report());
            EXPECT_EQ(capture
                          .lines_containing("load_game: Fm27 build " + version +
                                            " is not a validated binary (" + why + "); " +
                                            compat::report_text(checks) + " — reading it")
                          .size(),
                      1u);
            EXPECT_TRUE(compat::validated_on_read_matches(GAME_PID, version));
        }
    }
    // The record outlasts the fixtures, so it is dropped here to keep it out of tests that run
    // later in the same process.
    compat::clear_validated_on_read();
}
