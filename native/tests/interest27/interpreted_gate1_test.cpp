#include "interest27/interp/interpreted_gate1.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "armed_module.hpp"
#include "assembled_routines.hpp"
#include "gate1_pairing.hpp"
#include "recruit27/setup.hpp"

namespace tessary::interest27::interp::interpreted_gate1_test {
namespace {

using namespace native::gate1_pairing;
using native::Gate1Input;
using native::Ported;

constexpr std::uint64_t GATE1_RVA = 0xb20a20;
using armed_module::MAIN_THREAD_RVA;
using armed_module::MODULE_SIZE;
using armed_module::TLS_INDEX_RVA;
using armed_module::TLS_WORD_RVA;
// The byte of the club the stand-in answers from.
constexpr std::uint64_t ANSWER_BYTE = 0x178;

const testkit::AssembledRoutine& standin() {
    return testkit::assembled_routine("gate1_standin");
}
std::uint64_t standin_offset(std::string_view label) {
    return standin().symbol(label) - standin().address;
}

// The pairing's memory as the game module and heap of a running game: PE headers with one import and a
// TLS template, the three game variables, the game singleton and the stand-in at the build's RVA of
// Gate 1's entry.
struct ArmedGame {
    explicit ArmedGame(Build build = Build::Reference) : p(build) {
        testkit::SegmentMemory& m = p.memory;
        armed_module::lay_out_armed_module(m, MODULE);
        entry = p.rvas(GATE1_RVA);
        m.write(MODULE + entry, standin().bytes);
        singleton = p.object(0, 0x40);
        p.global_u64(GAME_SINGLETON, singleton);
    }

    // A configuration made the way the verdict makes one; `gate1` false leaves the facts without Gate 1.
    std::shared_ptr<const recruit27::RunConfig> config(bool gate1 = true) {
        recruit27::ImageFacts facts;
        facts.main_thread_id_rva = MAIN_THREAD_RVA;
        facts.tls_index_rva = TLS_INDEX_RVA;
        facts.tls_word_rva = TLS_WORD_RVA;
        if (gate1) facts.gate1_rva = static_cast<std::uint32_t>(entry);
        recruit27::StubSpec question{.kind = recruit27::StubSpec::Kind::BoolStub,
                                     .rva =
                                         static_cast<std::uint32_t>(entry + standin_offset("gate1_question")),
                                     .options = {0, 1}};
        question.bool_call_sites = {
            static_cast<std::uint32_t>(entry + standin_offset("gate1_question_site"))};
        facts.stubs = {question};
        // The memory outlives every configuration of the test.
        std::shared_ptr<const reader::MemorySource> memory(std::shared_ptr<void>{}, &p.memory);
        auto made = recruit27::recruit_image_setup(memory, {"game_plugin.dll", MODULE, MODULE_SIZE},
                                                   std::make_shared<const recruit27::ImageFacts>(facts));
        EXPECT_TRUE(made) << made.error();
        return std::make_shared<const recruit27::RunConfig>(*made);
    }

    void answer_byte(std::uint8_t value) { p.writer.write_u8(p.joined + ANSWER_BYTE, value); }

    std::string interpreted() {
        auto result = interpreted_gate1(p.memory, p.input(), p.person.sub_object);
        if (!result) return "did not run";
        return outcome(*result);
    }

    Pairing p;
    std::uint64_t entry = 0;
    std::uint64_t singleton = 0;
};

TEST(InterpretedGate1, NotArmedItDoesNotRun) {
    ArmedGame game;
    EXPECT_FALSE(gate1_interpreter_armed());
    EXPECT_EQ(game.interpreted(), "did not run");
}

TEST(InterpretedGate1, ArmedItAnswersWithTheRoutinesResult) {
    for (Build build : {Build::Reference, Build::Translated}) {
        SCOPED_TRACE(build_name(build));
        // A configuration's page source keeps the pages it has read: each answer gets its own.
        for (std::uint8_t answer : {0, 1}) {
            ArmedGame game(build);
            game.answer_byte(answer);
            ScopedGate1Interpreter armed(game.config());
            EXPECT_TRUE(gate1_interpreter_armed());
            EXPECT_EQ(game.interpreted(), std::to_string(answer));
        }
    }
}

TEST(InterpretedGate1, RefusesWhatItCannotAnswer) {
    struct Case {
        const char* name;
        std::function<void(ArmedGame&)> change;
        bool gate1_in_facts;
        std::string expected;
    };
    const Case cases[] = {
        {"no Gate 1 entry in the build's facts", [](ArmedGame&) {}, false,
         "interpreted Gate 1: entry not mapped for this build"},
        {"a null game singleton", [](ArmedGame& g) { g.p.global_u64(GAME_SINGLETON, 0); }, true,
         "interpreted Gate 1: no singleton or first team"},
        {"a club without a first team",
         [](ArmedGame& g) { g.p.writer.write_u64(*native::read_u64(g.p.memory, g.p.joined + 0x18, "t"), 0); },
         true, "interpreted Gate 1: no singleton or first team"},
        {"a choice the paths answer both ways", [](ArmedGame& g) { g.answer_byte(2); }, true,
         "interpreted Gate 1: the paths disagree"},
        {"no path returns", [](ArmedGame& g) { g.answer_byte(4); }, true,
         "interpreted Gate 1: no complete answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmedGame game;
        c.change(game);
        ScopedGate1Interpreter armed(game.config(c.gate1_in_facts));
        EXPECT_EQ(game.interpreted(), c.expected);
    }
}

// A build whose profile cannot translate Gate 1's entry has none to run.
TEST(InterpretedGate1, UntranslatableEntryIsNotMapped) {
    ArmedGame game;
    testkit::TranslatingProfile other({{0x4000, 0x4000}});
    native::ScopedBuildProfile installed(other.profile());
    ScopedGate1Interpreter armed(game.config());
    EXPECT_EQ(game.interpreted(), "interpreted Gate 1: entry not mapped for this build");
}

TEST(InterpretedGate1, ArmingIsPerThreadAndScoped) {
    ArmedGame game;
    {
        ScopedGate1Interpreter armed(game.config());
        bool elsewhere = true;
        std::thread([&] { elsewhere = gate1_interpreter_armed(); }).join();
        EXPECT_FALSE(elsewhere);
        {
            ScopedGate1Interpreter inner(game.config(false));
            EXPECT_EQ(game.interpreted(), "interpreted Gate 1: entry not mapped for this build");
        }
        EXPECT_EQ(game.interpreted(), "0");
    }
    EXPECT_FALSE(gate1_interpreter_armed());
}

// Through the entry: the interpreted answer or refusal takes the place of the reproduction's refusal; the
// oracle's marker and the refusal of the person's virtual base are never offered to it.
TEST(InterpretedGate1, EntryOffersItsRefusalsToTheInterpreter) {
    ArmedGame game;
    game.p.writer.write_u32(game.p.nation + 0xc, 791); // "G1 uncovered block 0xb20b52"
    const Gate1Input input = game.p.input();
    EXPECT_EQ(outcome(native::gate1_entry(game.p.memory, input)), "G1 uncovered block 0xb20b52");
    // A configuration's page source keeps the pages it has read: each answer gets its own.
    for (auto [answer, expected] : {std::pair<std::uint8_t, std::string>{0, "0"},
                                    {1, "1"},
                                    {2, "interpreted Gate 1: the paths disagree"},
                                    {4, "interpreted Gate 1: no complete answer"}}) {
        game.answer_byte(answer);
        ScopedGate1Interpreter armed(game.config());
        EXPECT_EQ(outcome(native::gate1_entry(game.p.memory, input)), expected);
    }
    game.answer_byte(1);
    {
        ScopedGate1Interpreter armed(game.config());
        EXPECT_EQ(outcome(native::gate1_after_refusal(game.p.memory, input, game.p.person.sub_object,
                                                      oracle::ORACLE_UNKNOWN_POINT)),
                  "oracle: unknown point (enumerated by the driver)");
        Gate1Input unreadable = input;
        unreadable.person = 0x900000000;
        EXPECT_EQ(outcome(native::gate1_entry(game.p.memory, unreadable)), "person vbtable[4]");
        // An answer of the reproduction is never replaced.
        game.p.writer.write_u32(game.p.nation + 0xc, 30);
        EXPECT_EQ(outcome(native::gate1_entry(game.p.memory, input)), "0");
    }
}

} // namespace
} // namespace tessary::interest27::interp::interpreted_gate1_test
