#include "interest27/interp/interpreted_score.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "armed_module.hpp"
#include "assembled_routines.hpp"
#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/oracle/oracle.hpp"
#include "plausible_read.hpp"
#include "recruit27/setup.hpp"

namespace tessary::interest27::interp::interpreted_score_test {
namespace {

using native::EvalContext;
using native::Ported;

constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t SCORE_RVA = 0x3752ee0;
// A second copy of the stand-in, a different routine for the thread's last run.
constexpr std::uint64_t OTHER_RVA = 0x3760000;
using armed_module::MAIN_THREAD_RVA;
using armed_module::MODULE_SIZE;
using armed_module::TLS_INDEX_RVA;
using armed_module::TLS_WORD_RVA;
constexpr std::uint64_t SCORE_OBJECT = 0x20000000, PERSON = 0x20001000, CLUB = 0x20002000,
                        OTHER_PERSON = 0x20003000, OTHER_CLUB = 0x20004000;
// The club's byte that decides how the stand-in answers.
enum Kind : std::uint8_t { Sum = 0, AskStub = 1, Stop = 2 };

const testkit::AssembledRoutine& standin() {
    return testkit::assembled_routine("score_standin");
}
std::uint32_t standin_rva(std::uint64_t entry_rva, std::string_view label) {
    return static_cast<std::uint32_t>(entry_rva + standin().symbol(label) - standin().address);
}

// A game module with PE headers (one import, a TLS template), the three game variables and the stand-in at
// SCORE's RVA and at OTHER_RVA, and a SCORE object, persons and clubs whose dwords the stand-in sums.
struct ScoreGame {
    ScoreGame() {
        armed_module::lay_out_armed_module(m, MODULE);
        m.write(MODULE + SCORE_RVA, standin().bytes);
        m.write(MODULE + OTHER_RVA, standin().bytes);
        m.write_u32(SCORE_OBJECT, 1);
        m.write_u32(PERSON, 20);
        m.write_u32(OTHER_PERSON, 40);
        club(CLUB, Sum, 300);
        club(OTHER_CLUB, Sum, 600);
    }

    void club(std::uint64_t club, Kind kind, std::uint32_t addend) {
        m.write(club, std::vector<std::uint8_t>{kind});
        m.write_u32(club + 4, addend);
    }

    // A configuration made the way the verdict makes one, its value stub answering `options`; the test may
    // replace its page source (see fresh_pages).
    std::shared_ptr<recruit27::RunConfig> config(std::vector<std::uint64_t> options = {5, 0xfffffff9}) {
        recruit27::ImageFacts facts;
        facts.main_thread_id_rva = MAIN_THREAD_RVA;
        facts.tls_index_rva = TLS_INDEX_RVA;
        facts.tls_word_rva = TLS_WORD_RVA;
        facts.score_rva = static_cast<std::uint32_t>(SCORE_RVA);
        for (std::uint64_t entry : {SCORE_RVA, OTHER_RVA})
            facts.stubs.push_back({.kind = recruit27::StubSpec::Kind::ValueStub,
                                   .rva = standin_rva(entry, "score_question"),
                                   .options = options});
        // The memory outlives every configuration of the test.
        std::shared_ptr<const reader::MemorySource> memory(std::shared_ptr<void>{}, &m);
        auto made = recruit27::recruit_image_setup(memory, {"game_plugin.dll", MODULE, MODULE_SIZE},
                                                   std::make_shared<const recruit27::ImageFacts>(facts));
        EXPECT_TRUE(made) << made.error();
        return std::make_shared<recruit27::RunConfig>(*made);
    }

    // A page source keeps the pages it has read: a fresh one sees what was written since.
    void fresh_pages(recruit27::RunConfig& config) {
        config.pages = std::make_shared<const native_exec::PageSource>(m, MODULE, MODULE + MODULE_SIZE);
    }

    static EvalContext context(std::uint64_t person = PERSON, std::uint64_t club = CLUB,
                               std::uint8_t mode = 4, std::uint8_t fifth = 2) {
        return EvalContext{
            .person = person, .club = club, .module_base = MODULE, .mode = mode, .club_level = fifth};
    }

    static std::string interpreted(const EvalContext& ctx, std::uint64_t routine = MODULE + SCORE_RVA) {
        auto result = interpreted_score(SCORE_OBJECT, routine, ctx);
        if (!result) return "did not run";
        if (!*result) return std::string(result->error().text());
        return std::to_string(**result);
    }

    testkit::SegmentMemory m;
};

TEST(InterpretedScore, NotArmedItDoesNotRun) {
    ScoreGame game;
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), "did not run");
    // Armed on another thread only, it does not run here either.
    ScopedGate1Interpreter armed(game.config());
    std::string elsewhere;
    std::thread([&] { elsewhere = ScoreGame::interpreted(ScoreGame::context()); }).join();
    EXPECT_EQ(elsewhere, "did not run");
}

// The arguments reach the routine where the game passes them: the SCORE object in RCX, the person in RDX,
// the club in R8, the mode in R9 and the fifth argument on the stack.
TEST(InterpretedScore, OneValueIsTheAnswer) {
    ScoreGame game;
    ScopedGate1Interpreter armed(game.config());
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()),
              std::to_string(1 + 20 + 300 + 4 * 1000 + 2 * 100000));
    // Every path returning the same value is one value.
    ScoreGame same;
    same.club(CLUB, AskStub, 300);
    ScopedGate1Interpreter both(same.config({7, 7}));
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context(PERSON, CLUB, 0, 0)),
              std::to_string(1 + 20 + 300 + 7));
}

TEST(InterpretedScore, RefusesWhatItCannotAnswer) {
    ScoreGame game;
    game.club(CLUB, Stop, 0);
    ScopedGate1Interpreter armed(game.config());
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), "interpreted SCORE: no complete answer");
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context(), MODULE - 0x10),
              "interpreted SCORE: routine outside the game module");
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context(), MODULE + 0x100000000),
              "interpreted SCORE: routine outside the game module");
}

// Two values (the stub's 5 and -7 on a sum of 321) are an unknown point of the oracle, its options in
// ascending signed order: -7 first.
TEST(InterpretedScore, SeveralValuesAreAnOraclePoint) {
    ScoreGame game;
    game.club(CLUB, AskStub, 300);
    ScopedGate1Interpreter armed(game.config());
    const EvalContext ctx = ScoreGame::context(PERSON, CLUB, 0, 0);
    EXPECT_EQ(ScoreGame::interpreted(ctx), "unknown point outside an enumeration");
    {
        oracle::ScopedOracleRun run({});
        EXPECT_EQ(ScoreGame::interpreted(ctx), "oracle: unknown point (enumerated by the driver)");
        EXPECT_TRUE(run.pending());
        EXPECT_EQ(run.pending_options(), 2u);
    }
    for (auto [choice, expected] : {std::pair<std::uint32_t, std::string>{0, "314"}, {1, "326"}}) {
        oracle::ScopedOracleRun run({choice});
        EXPECT_EQ(ScoreGame::interpreted(ctx), expected);
        EXPECT_FALSE(run.pending());
    }
    // The driver: one path per value, in the options' order.
    auto paths = oracle::oracle_enumerate(
        [&]() -> Ported<std::int32_t> { return *interpreted_score(SCORE_OBJECT, MODULE + SCORE_RVA, ctx); });
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].prefix, std::vector<std::uint32_t>{0});
    EXPECT_EQ(paths[0].outcome, Ported<std::int32_t>{314});
    EXPECT_EQ(paths[1].prefix, std::vector<std::uint32_t>{1});
    EXPECT_EQ(paths[1].outcome, Ported<std::int32_t>{326});
}

// The thread's last run answers again while the routine and its arguments stay the same under the same
// configuration; any change runs the routine anew. The test shows it by giving the configuration a page
// source that sees a changed club: a run answers from it, a reused answer does not.
TEST(InterpretedScore, ReusesTheLastRunOfTheSameCall) {
    const std::uint64_t score = MODULE + SCORE_RVA;
    struct Case {
        const char* name;
        EvalContext changed;
        std::uint64_t routine;
    };
    const Case cases[] = {
        {"another person", ScoreGame::context(OTHER_PERSON), score},
        {"another club", ScoreGame::context(PERSON, OTHER_CLUB), score},
        {"another mode", ScoreGame::context(PERSON, CLUB, 5), score},
        {"another fifth argument", ScoreGame::context(PERSON, CLUB, 4, 3), score},
        {"another routine", ScoreGame::context(), MODULE + OTHER_RVA},
    };
    const std::string before = std::to_string(1 + 20 + 300 + 4000 + 200000);
    const std::string after = std::to_string(1 + 20 + 900 + 4000 + 200000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreGame game;
        std::shared_ptr<recruit27::RunConfig> config = game.config();
        ScopedGate1Interpreter armed(config);
        EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), before);
        game.club(CLUB, Sum, 900);
        game.fresh_pages(*config);
        EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), before) << "the same call reuses its answer";
        EXPECT_NE(ScoreGame::interpreted(c.changed, c.routine), before);
        EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), after) << "only the last run is kept";
    }
    // Another configuration is a new run too.
    ScoreGame game;
    {
        ScopedGate1Interpreter armed(game.config());
        EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), before);
    }
    game.club(CLUB, Sum, 900);
    ScopedGate1Interpreter armed(game.config());
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), after);
}

// A kept refusal is answered again as well.
TEST(InterpretedScore, ReusesALastRefusal) {
    ScoreGame game;
    game.club(CLUB, Stop, 0);
    std::shared_ptr<recruit27::RunConfig> config = game.config();
    ScopedGate1Interpreter armed(config);
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), "interpreted SCORE: no complete answer");
    game.club(CLUB, Sum, 300);
    game.fresh_pages(*config);
    EXPECT_EQ(ScoreGame::interpreted(ScoreGame::context()), "interpreted SCORE: no complete answer");
}

} // namespace
} // namespace tessary::interest27::interp::interpreted_score_test
