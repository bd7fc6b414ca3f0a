// The synthetic FM27 module's SCORE routine run through the interpreted SCORE, the way the oracle entry
// asks it: from the SCORE object at G 0x581f370 and the routine in that object's slot 0xd0.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "armed_module.hpp"
#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/interp/interpreted_score.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "recruit27/setup.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/score_routine_layout.hpp"

namespace tessary::interest27::interp::synthetic_score_test {
namespace {

using native::EvalContext;
namespace synthetic = testkit::synthetic;

constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x3'0000'0000, HEAP_SIZE = 0x10'0000;

// A person as the routine reads him: his nation (the base at table byte 8, + 0x48), his contract (that
// base + 0x88), the flag byte + 0x22 of the base at table byte 4 and his value at + 0x260.
struct ScorePerson {
    bool nation = true;
    bool contract = false;
    std::uint8_t flags_22 = 0;
    std::int16_t value_260 = 0;
};

// The module the interpreter is armed over, the SCORE object and the routine laid out the way the world
// lays them out, and the club.
struct ScoreGame {
    ScoreGame() : writer(synthetic::segment_writer(m, HEAP, HEAP_SIZE)) {
        armed_module::lay_out_armed_module(m, MODULE);
        score_object = synthetic::lay_out_score_object(writer, MODULE, synthetic::reference_rvas());
        club = synthetic::lay_out_g1_club(writer, {.id = 4100});
    }

    std::uint64_t person(const ScorePerson& p) {
        synthetic::G1PersonLayout layout;
        layout.slot_1c8_object = p.nation ? synthetic::lay_out_g1_nation(writer, {.id = 33}) : 0;
        layout.contract = p.contract ? writer.allocate(0xd0) : 0;
        layout.nationality = synthetic::G1NationalityFields{.value_260 = p.value_260};
        const synthetic::G1Person laid =
            synthetic::lay_out_g1_person(writer, MODULE, synthetic::reference_rvas(), layout);
        // The base at table byte 4 is the sub-object - 8.
        writer.write_u8(laid.sub_object - 8 + 0x22, p.flags_22);
        return laid.person;
    }

    // A configuration the way the verdict makes one, naming the routine as SCORE's entry.
    std::shared_ptr<const recruit27::RunConfig> config() {
        recruit27::ImageFacts facts;
        facts.main_thread_id_rva = armed_module::MAIN_THREAD_RVA;
        facts.tls_index_rva = armed_module::TLS_INDEX_RVA;
        facts.tls_word_rva = armed_module::TLS_WORD_RVA;
        facts.score_rva = synthetic::FM27_SCORE_RVA;
        // The memory outlives every configuration of the test.
        std::shared_ptr<const reader::MemorySource> memory(std::shared_ptr<void>{}, &m);
        auto made =
            recruit27::recruit_image_setup(memory, {"game_plugin.dll", MODULE, armed_module::MODULE_SIZE},
                                           std::make_shared<const recruit27::ImageFacts>(facts));
        EXPECT_TRUE(made) << made.error();
        return std::make_shared<const recruit27::RunConfig>(*made);
    }

    // The interpreted SCORE of the routine the SCORE object's slot 0xd0 holds.
    std::string interpreted(std::uint64_t person, std::uint64_t of_club) const {
        const std::uint64_t table = native::read_u64(m, score_object, "SCORE object").value();
        const std::uint64_t routine = native::read_u64(m, table + synthetic::FM27_SCORE_SLOT, "slot").value();
        const EvalContext ctx{
            .person = person, .club = of_club, .module_base = MODULE, .mode = 4, .club_level = 2};
        auto result = interpreted_score(score_object, routine, ctx);
        if (!result) return "did not run";
        if (!*result) return std::string(result->error().text());
        return std::to_string(**result);
    }

    testkit::SegmentMemory m;
    synthetic::GameWriter writer;
    std::uint64_t score_object = 0, club = 0;
};

TEST(SyntheticScore, AnswersEachCaseArmedAndDoesNotRunUnarmed) {
    struct Case {
        const char* name;
        std::optional<ScorePerson> person; // none: a null person
        bool club = true;
        std::string answer;
    };
    const Case cases[] = {
        {"a null person", std::nullopt, true, "-2000"},
        {"a null club", ScorePerson{.value_260 = 7}, false, "-2000"},
        {"no nation", ScorePerson{.nation = false, .flags_22 = 4, .value_260 = 7}, true, "-2000"},
        {"no contract, ruled out by bit 2", ScorePerson{.flags_22 = 4, .value_260 = 7}, true, "-100000"},
        {"no contract, the other bits set", ScorePerson{.flags_22 = 0xfb, .value_260 = 7}, true, "21"},
        {"a contract keeps bit 2 from ruling out",
         ScorePerson{.contract = true, .flags_22 = 4, .value_260 = 7}, true, "21"},
        {"a negative value", ScorePerson{.contract = true, .value_260 = -1234}, true, "-3702"},
        {"the largest value", ScorePerson{.value_260 = 32767}, true, "98301"},
        {"the smallest value", ScorePerson{.value_260 = -32768}, true, "-98304"},
        {"a zero value", ScorePerson{}, true, "0"},
    };
    ScoreGame game;
    struct Laid {
        const Case* c;
        std::uint64_t person, club;
    };
    std::vector<Laid> laid;
    for (const Case& c : cases)
        laid.push_back({&c, c.person ? game.person(*c.person) : 0, c.club ? game.club : 0});
    for (const Laid& l : laid) {
        SCOPED_TRACE(l.c->name);
        EXPECT_EQ(game.interpreted(l.person, l.club), "did not run");
    }
    ScopedGate1Interpreter armed(game.config());
    for (const Laid& l : laid) {
        SCOPED_TRACE(l.c->name);
        EXPECT_EQ(game.interpreted(l.person, l.club), l.c->answer);
    }
}

} // namespace
} // namespace tessary::interest27::interp::synthetic_score_test
