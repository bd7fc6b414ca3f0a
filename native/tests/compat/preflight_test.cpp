/*
 * Tests the decision taken before any game memory is read: whether the running game may be read,
 * and on what basis. Each test sets up a FakeGame, changes what it reports, passes its context()
 * to a preflight and looks at the result, the log and sometimes the fingerprint kept in the slots.
 * The load preflight answers with an edition and a support basis; the native one answers with an
 * edition alone and refuses FM27. A refusal returns a short code, while the readable explanation
 * goes to the log, so a LogCapture has to exist before the call it observes.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/preflight.hpp"
#include "gate_fixture.hpp"

using namespace gate_fixture;
using tessary::app::Edition;
using tessary::log::Level;

namespace {

// The version is part of the text, so this fits a reading of 25.4.0 and no other.
const std::string FM26_ONLY_25 =
    "This version of FM Tessary supports Football Manager 26. The running game reports version 25.4.0. "
    "Reading it could store incorrect data, so the read was stopped before it started. Please check for a FM "
    "Tessary update.";

// Level and text must match on the same record. A negative result therefore says nothing about the
// same text logged at another level.
bool logged(const testkit::LogCapture& capture, Level level, const std::string& part) {
    for (const auto& record : capture.records())
        if (record.level == level && record.line.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(Preflight, RefusesBuildsItCannotReadWithTheirCodes) {
    struct Case {
        const char* what;
        reader::VersionReading reading;
        bool native;
        std::string code;
    };
    // A code ends in the product string as the game reports it, suffix included; if that string is
    // empty, the numbers are joined instead, so 28, 1, 2 becomes "28.1.2". A major taken from the
    // install folder is not a confirmed version, which is why it yields unknown_build with "FM27"
    // and not the fm27 code.
    std::vector<Case> cases{
        {"unsupported major, load", reader::GameVersion{"25.4.0", 25, 4, 0}, false,
         "compat:read_refused:unsupported:25.4.0"},
        {"unsupported major, native", reader::GameVersion{"", 28, 1, 2}, true,
         "compat:read_refused:unsupported:28.1.2"},
        {"FM27 in the FM26-only native read", reader::GameVersion{"27.0.0+2486695", 27, 0, 0}, true,
         "compat:read_refused:fm27:27.0.0+2486695"},
        {"install folder names FM27", reader::VersionFromInstallFolder{27}, false,
         "compat:read_refused:unknown_build:FM27"},
        {"nothing known", reader::VersionUnknown{}, true, "compat:read_refused:unknown_build:unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGame game(26, 1, "26.1.0");
        // The files on disk stay those of a valid FM26, so the refusal can come only from the
        // version being reported.
        game.reading = c.reading;
        if (c.native) {
            auto refused = compat::native_read_preflight(GAME_PID, "native read", game.context());
            // Stops the test if the preflight accepted, since error() may be asked for only after
            // a refusal.
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error(), c.code);
        } else {
            auto refused = compat::load_game_preflight(GAME_PID, "load_game", game.context());
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error(), c.code);
        }
    }
}

TEST(Preflight, LoadRefusalLogsTheFixedWordsWhateverTheCaller) {
    testkit::LogCapture capture;
    FakeGame game(26, 1, "26.1.0");
    game.reading = reader::GameVersion{"25.4.0", 25, 4, 0};
    // The label passed in is deliberately not "load_game": a refusal must not repeat it, whereas
    // the lines for an accepted game do carry the caller's label.
    ASSERT_FALSE(compat::load_game_preflight(GAME_PID, "scout_populate", game.context()));
    EXPECT_TRUE(
        logged(capture, Level::Error, "load_game: preflight REFUSED before any read — " + FM26_ONLY_25));
    EXPECT_FALSE(logged(capture, Level::Error, "scout_populate"));
}

TEST(Preflight, NativeRefusalOfFm27LogsItsLabelAndTheUserText) {
    testkit::LogCapture capture;
    FakeGame game(27, 0, "27.0.0+2486695");
    // Unlike the load preflight, the native one puts the label it was given in front of its
    // refusal. The game is a complete FM27 install, so it is turned down for its edition and not
    // for a missing file.
    ASSERT_FALSE(compat::native_read_preflight(GAME_PID, "native read", game.context()));
    EXPECT_TRUE(logged(capture, Level::Error,
                       "native read: preflight REFUSED before any read — This version of FM Tessary supports "
                       "Football Manager 26. The running game reports version 27.0.0+2486695."));
}

TEST(Preflight, UnreadableVersionsExplainWhatThePathSaid) {
    // Even a folder that names the supported edition is refused: a path can be mentioned in the
    // explanation, but it does not confirm a version.
    auto folder = compat::unsupported_version_message(reader::VersionFromInstallFolder{26});
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(),
              "The running game's version could not be read (its install folder says FM26). FM "
              "Tessary only reads a Football Manager whose version it can confirm, so the read "
              "was stopped before it started.");
    auto unknown = compat::unsupported_version_message(reader::VersionUnknown{});
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("(no edition in the install path)"), std::string::npos);
}

TEST(Preflight, AcceptsFm26ByPatchLevel) {
    testkit::LogCapture capture;
    FakeGame validated(26, 3, "26.3.1");
    // 26.3.1 is within the validated patches, so the major number alone is basis enough and no
    // data contract is asked for.
    auto accepted = compat::load_game_preflight(GAME_PID, "load_game", validated.context());
    ASSERT_TRUE(accepted) << accepted.error();
    EXPECT_EQ(accepted->edition, Edition::Fm26);
    EXPECT_EQ(reader::support_basis_debug(accepted->basis), "ByMajor");
    EXPECT_TRUE(logged(capture, Level::Info, "load_game: preflight FM build 26.3.1 -> Fm26"));

    // With an empty product string the version in the messages is put together from the numbers,
    // giving 26.4.0.
    FakeGame newer(26, 4, "");
    auto contract = compat::load_game_preflight(GAME_PID, "scout_populate", newer.context());
    ASSERT_TRUE(contract) << contract.error();
    // A newer patch is accepted on condition: the basis carries the reason, and the same reason
    // appears in the log under the caller's label.
    EXPECT_EQ(
        reader::support_basis_debug(contract->basis),
        "ContractRequired { why: \"FM26 26.4.0 is newer than any patch this reader was validated on\" }");
    EXPECT_TRUE(
        logged(capture, Level::Info,
               "scout_populate: FM26 26.4.0 is newer than any patch this reader was validated on — the "
               "data contract decides before anything is written"));
    // Only FM27 preflights fingerprint the module.
    EXPECT_FALSE(newer.slots.fingerprint());

    auto native = compat::native_read_preflight(GAME_PID, "native read", validated.context());
    ASSERT_TRUE(native);
    EXPECT_EQ(*native, Edition::Fm26);
}

TEST(Preflight, RefusesFm27WhoseModuleIsNowhere) {
    testkit::LogCapture capture;
    FakeGame game(27, 1, "27.1.0");
    // The fixture answers both the loaded-module probe and the install lookup from this one field,
    // so clearing it makes both come back empty.
    game.loaded.reset();
    auto refused = compat::load_game_preflight(GAME_PID, "load_game", game.context());
    ASSERT_FALSE(refused);
    // The caller gets the same fm27 code form as for a refused edition; that the module is missing
    // can be learned only from the log.
    EXPECT_EQ(refused.error(), "compat:read_refused:fm27:27.1.0");
    EXPECT_TRUE(
        logged(capture, Level::Error,
               "load_game: preflight REFUSED before any read — game_plugin.dll was found neither in the "
               "process nor in its install"));
}

TEST(Preflight, SettlesTheFm27BasisFromTheModulesFingerprint) {
    testkit::LogCapture capture;
    FakeGame game(27, 1, "27.1.0");

    // No pins are set yet, so there is nothing to compare the module with and the data contract
    // has to decide.
    auto unpinned = compat::load_game_preflight(GAME_PID, "load_game", game.context());
    ASSERT_TRUE(unpinned) << unpinned.error();
    EXPECT_EQ(unpinned->edition, Edition::Fm27);
    EXPECT_EQ(reader::support_basis_debug(unpinned->basis),
              "ContractRequired { why: \"no release certified this version's binary\" }");
    // The fingerprint is kept although the build was not certified.
    auto kept = game.slots.fingerprint();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->store, reader::InstallStore::Steam);
    EXPECT_EQ(kept->size, std::filesystem::file_size(game.plugin()));
    // The expected line is put together from the kept fingerprint, because the module is generated
    // by the fixture and its hash is not written down here. It relies on both optional PE fields
    // being filled.
    EXPECT_TRUE(
        logged(capture, Level::Info,
               fmt::format("load_game: plugin fingerprint — {} bytes, sha256 {}, pe_timestamp Some({}), "
                           "image Some({}), store steam",
                           kept->size, kept->sha256, *kept->pe_timestamp, *kept->image_size)));
    EXPECT_TRUE(
        logged(capture, Level::Info,
               "load_game: build 27.1.0 is not a certified binary (no release certified this version's "
               "binary) — the data contract decides before anything is written"));

    // The pin is computed from the very file the preflight will fingerprint, so size and hash
    // agree. The probes read the game's fields when they are called, so the change takes effect
    // without a new FakeGame.
    game.pins = std::vector{game.matching_pin()};
    auto certified = compat::load_game_preflight(GAME_PID, "load_game", game.context());
    ASSERT_TRUE(certified);
    EXPECT_EQ(reader::support_basis_debug(certified->basis), "Certified { distribution: Some(\"steam\") }");
    EXPECT_TRUE(logged(capture, Level::Info,
                       "load_game: certified build 27.1.0 — game_plugin.dll size + sha256 match (steam)"));

    // A pin without a distribution still certifies the build; the missing label shows only in the
    // wording of the log.
    game.pins = std::vector{game.matching_pin(std::nullopt)};
    ASSERT_TRUE(compat::load_game_preflight(GAME_PID, "fast", game.context()));
    EXPECT_TRUE(logged(capture, Level::Info,
                       "fast: certified build 27.1.0 — game_plugin.dll size + sha256 match "
                       "(unlabelled pin)"));
}

TEST(Preflight, TakesPeFieldsFromGameMemoryWhenTheModuleFileIsUnreadable) {
    testkit::LogCapture capture;
    FakeGame game(27, 1, "27.1.0");
    // The path leads to a file that does not exist, so hashing it must fail while the game still
    // reports a loaded module.
    game.loaded = (game.root() / "gone" / "game_plugin.dll").string();
    game.mapped.emplace();
    // The image has to be mapped at the base address from which the fixture's plugin_head probe
    // reads. Its distinctive timestamp makes it possible to tell later where the PE fields came
    // from.
    game.mapped->map(testkit::PLAUSIBLE_MODULE_BASE,
                     testkit::make_pe_image({.version_block = std::nullopt, .timestamp = 0x1234ABCD}));

    auto basis = compat::game_version_preflight(GAME_PID, game.reading, "load_game", game.context());
    ASSERT_TRUE(basis);
    // The reason ends with a description of the failure, so the variant is opened and its
    // beginning compared instead of the whole text.
    const auto* required = std::get_if<reader::ContractRequired>(&*basis);
    ASSERT_TRUE(required);
    EXPECT_TRUE(required->why.starts_with("the game files could not be read (game_plugin.dll unreadable: "))
        << required->why;
    auto kept = game.slots.fingerprint();
    ASSERT_TRUE(kept);
    // A hash needs the whole file, so it is marked unavailable, while the PE fields below can be
    // taken from the mapped header. The timestamp equals the one mapped above.
    EXPECT_EQ(kept->sha256, "unavailable");
    EXPECT_EQ(kept->pe_timestamp, 0x1234ABCDu);
    EXPECT_EQ(kept->machine, 0x8664);
    // The unreadable file is reported exactly once, not again by each later step.
    EXPECT_EQ(capture.lines_containing("(file unreadable: game_plugin.dll unreadable: ").size(), 1u);
}

TEST(Preflight, ForceContractActsOnlyOnExactlyOneAndOnlyOnCertified) {
    struct Case {
        std::optional<std::string> value;
        bool switched;
    };
    // The value is compared as text, without trimming or number parsing: "01" and " 1" leave the
    // switch off just as an unset variable does.
    const std::vector<Case> cases{{"1", true},   {std::nullopt, false}, {"true", false},
                                  {"01", false}, {" 1", false},         {"1 ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        FakeGame game(27, 1, "27.1.0");
        // The matching pin makes the build certified to begin with; without it the switch would
        // have nothing to change.
        game.pins = std::vector{game.matching_pin()};
        if (c.value) game.env[std::string(compat::FORCE_CONTRACT_SWITCH)] = *c.value;
        auto accepted = compat::load_game_preflight(GAME_PID, "load_game", game.context());
        ASSERT_TRUE(accepted);
        EXPECT_EQ(reader::support_basis_debug(accepted->basis),
                  c.switched
                      ? "ContractRequired { why: \"FMT_COMPAT_FORCE_CONTRACT=1 (test switch: certified "
                        "binary checked as an uncertified one)\" }"
                      : "Certified { distribution: Some(\"steam\") }");
    }
    // Answers "1" for any variable name, so the switch counts as on in both calls below.
    auto on = [](std::string_view) -> std::optional<std::string> { return "1"; };
    EXPECT_EQ(compat::force_contract_switch(reader::ByMajor{}, on), reader::SupportBasis(reader::ByMajor{}));
    reader::SupportBasis required = reader::ContractRequired{"why"};
    // A basis that already requires the contract keeps its own reason instead of taking over the
    // switch's text.
    EXPECT_EQ(compat::force_contract_switch(required, on), required);
}
