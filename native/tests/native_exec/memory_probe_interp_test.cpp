// The probe's interpreter lines and the interpreted SCORE port, over the script's memory and over the
// running synthetic game.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "reader/process.hpp"
#include "script_layout.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/image.hpp"
#include "synthetic/image_facts.hpp"

namespace memory_probe_interp_test {

namespace {

using memory_probe_run::ProbeRun;
namespace synthetic = tessary::testkit::synthetic;

using script_layout::Case;
using script_layout::expect_answers;
using script_layout::run_on_fresh_thread;

// The SCORE object at G 0x581f370 of the module in force, its virtual table holding `routine` at slot 0xd0.
std::string score_object(const std::string& routine) {
    return "u64 base+0x581f370 0x10000\nu64 0x10000 0x10100\nu64 0x101d0 " + routine + "\n";
}

TEST(MemoryProbeInterpreter, UnarmedTheEvaluationDoesNotRun) {
    const Case cases[] = {
        {"never armed", score_object("0x180002000") + "port interpreted_score\n", "value not run\n"},
        {"armed, then not",
         score_object("0x180002000") + "interpreter on\ninterpreter off\nport interpreted_score\n",
         "value not run\n"},
        {"the reads come first: no SCORE object", "port interpreted_score\n", "refusal G 0x581f370\n"},
        {"no virtual table", "u64 base+0x581f370 0x10000\nport interpreted_score\n",
         "refusal G 0x581f370 vt\n"},
        {"no slot 0xd0", "u64 base+0x581f370 0x10000\nu64 0x10000 0x20000\nport interpreted_score\n",
         "refusal SCORE vt+0xd0\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeInterpreter, MalformedLinesEndTheRun) {
    struct BadLine {
        std::string line;
        std::string error;
    };
    const BadLine cases[] = {
        {"interpreter", "interpreter needs on or off"},
        {"interpreter maybe", "interpreter needs on or off"},
        {"interpreter on now", "unexpected word \"now\" after on"},
        {"port interpreted_score 1", "unexpected word \"1\" after the arguments of interpreted_score"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProbeRun result = run_on_fresh_thread("port to_build_rva 1\n" + c.line + "\nport to_build_rva 1\n");
        EXPECT_EQ(result.out, "value 0x1\n");
        EXPECT_EQ(result.err, "error 2: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
    // Armed over memory without a game image, a port line cannot set the interpreter up.
    ProbeRun no_image = run_on_fresh_thread("interpreter on\nport to_build_rva 1\n");
    EXPECT_EQ(no_image.out, "");
    EXPECT_TRUE(no_image.err.starts_with("error 2: interpreter set-up: ")) << no_image.err;
    EXPECT_EQ(no_image.status, 2);
}

// Armed over the running synthetic game, the port runs the module's own routines as SCORE: one that
// returns 7, one whose value stub answers 3 or 5 (13 or 15: an unknown point of the oracle) and one that
// runs into the wall.
TEST(MemoryProbeInterpreter, ArmedOverTheRunningGameItRunsTheRoutine) {
    synthetic::SyntheticGame::Options options;
    options.edition = synthetic::Edition::Fm27;
    // As few players as the build's data contract allows.
    options.players = 1500;
    auto game = synthetic::SyntheticGame::start(options);
    ASSERT_TRUE(game.has_value()) << game.error();
    const auto pid = (*game)->pid();
    auto module = tessary::reader::find_game_module(pid, synthetic::MODULE_NAME);
    ASSERT_TRUE(module.has_value());
    auto routine = [&](std::string_view label) {
        return fmt::format("{:#x}", module->base + synthetic::routine_rva(label));
    };
    const std::string start = fmt::format("process {}\nctx 0x20000 0x30000 0 0 0 0 4 2\n", pid);
    const Case cases[] = {
        {"one value",
         start + score_object(routine("locked_seven")) + "interpreter on\nport interpreted_score\n",
         "value 7\n"},
        {"two values outside an enumeration",
         start + score_object(routine("value_plus_ten")) + "interpreter on\nport interpreted_score\n",
         "refusal unknown point outside an enumeration\n"},
        {"inside an enumeration, the choice picks the value; with none left the point is pending",
         start + score_object(routine("value_plus_ten")) +
             "interpreter on\nchoices 1\nport interpreted_score\nchoices 0\nport interpreted_score\n"
             "choices -\nport interpreted_score\nport oracle_pending\n",
         "value 15\nvalue 13\nrefusal oracle: unknown point (enumerated by the driver)\nvalue 2\n"},
        {"under the driver, one path per value",
         start + score_object(routine("value_plus_ten")) + "interpreter on\ndrive port interpreted_score\n",
         "paths 2 | 0 value 13 | 1 value 15\n"},
        {"no path returns",
         start + score_object(routine("calls_trap")) + "interpreter on\nport interpreted_score\n",
         "refusal interpreted SCORE: no complete answer\n"},
        {"off again",
         start + score_object(routine("locked_seven")) +
             "interpreter on\nport interpreted_score\ninterpreter off\nport interpreted_score\n",
         "value 7\nvalue not run\n"},
        {"each port line sees the memory as it stands",
         start + score_object(routine("locked_seven")) + "interpreter on\nport interpreted_score\n" +
             score_object(routine("calls_trap")) + "port interpreted_score\n",
         "value 7\nrefusal interpreted SCORE: no complete answer\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

// A person as the module's SCORE routine reads him, laid out by the script at 0x20000: his table (+8) at
// 0x20800 places the base of its byte 4 at 0x20100 and the person base of its byte 8 at 0x20200, whose
// nation (+0x48) is `nation`; his contract (+0x88) is null, the byte +0x22 of the byte-4 base is `flags`
// and his value at +0x260 is `value`.
std::string score_person(const std::string& nation, int flags, int value) {
    return fmt::format("u64 0x20008 0x20800\ni32 0x20804 0x100\ni32 0x20808 0x200\nu64 0x20248 {}\n"
                       "u64 0x20288 0\nu8 0x20122 {}\ni16 0x20260 {}\n",
                       nation, flags, value);
}

// Over the running synthetic FM27 game, the SCORE object at G 0x581f370 holds the module's SCORE routine in
// its slot 0xd0: armed, the port runs that routine, which answers from the person laid out.
TEST(MemoryProbeInterpreter, ArmedOverTheRunningGameItRunsTheModulesScore) {
    synthetic::SyntheticGame::Options options;
    options.edition = synthetic::Edition::Fm27;
    // As few players as the build's data contract allows.
    options.players = 1500;
    auto game = synthetic::SyntheticGame::start(options);
    ASSERT_TRUE(game.has_value()) << game.error();
    const std::string start = fmt::format("process {}\n", (*game)->pid());
    const std::string person = "ctx 0x20000 0x40000 0 0 0 0 4 2\n";
    const std::string armed = "interpreter on\nport interpreted_score\n";
    const Case cases[] = {
        {"unarmed it does not run",
         start + person + score_person("0x30000", 0, 5) + "port interpreted_score\n", "value not run\n"},
        {"a null person", start + "ctx 0 0x40000 0 0 0 0 4 2\n" + armed, "value -2000\n"},
        {"a null club", start + "ctx 0x20000 0 0 0 0 0 4 2\n" + score_person("0x30000", 0, 5) + armed,
         "value -2000\n"},
        {"no nation", start + person + score_person("0", 4, 5) + armed, "value -2000\n"},
        {"no contract and bit 2", start + person + score_person("0x30000", 4, 5) + armed, "value -100000\n"},
        {"three times the value", start + person + score_person("0x30000", 3, -41) + armed, "value -123\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

} // namespace
} // namespace memory_probe_interp_test
