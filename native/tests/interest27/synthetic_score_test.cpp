// The synthetic FM27 module's SCORE routine run through the interpreted SCORE, the way the oracle entry
// asks it: from the SCORE object at G 0x581f370 and the routine in that object's slot 0xd0.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "armed_module.hpp"
#include "gate1_fixture.hpp"
#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/interp/interpreted_score.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/oracle_entry.hpp"
#include "plausible_read.hpp"
#include "recruit27/setup.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/score_routine_layout.hpp"

namespace tessary::interest27::interp::synthetic_score_test {
namespace {

using native::EvalContext;
namespace synthetic = testkit::synthetic;
using native::gate1_fixture::Build;
using native::gate1_fixture::build_rvas;
using native::gate1_fixture::InstalledBuild;

constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x3'0000'0000, HEAP_SIZE = 0x10'0000;

// A person as the routine reads him: his nation (the base at table byte 8, + 0x48), his contract (that
// base + 0x88), the flag byte + 0x22 of the base at table byte 4 and his value at + 0x260; and the flag
// byte + 0x20 of that base, which only the oracle entry reads.
struct ScorePerson {
    bool nation = true;
    bool contract = false;
    std::uint8_t flags_22 = 0;
    std::int16_t value_260 = 0;
    std::uint8_t flags_20 = 0;
};

// The module the interpreter is armed over, the SCORE object and the routine laid out the way the world
// lays them out, and the club: its first team is its own and it takes no part in club links, so that the
// oracle entry's club checks let every person through to its walk. The object at G 0x581f938 is of the
// class the walk knows.
struct ScoreGame {
    explicit ScoreGame(Build build = Build::Reference)
        : writer(synthetic::segment_writer(m, HEAP, HEAP_SIZE)), rvas(build_rvas(build)), installed(build) {
        armed_module::lay_out_armed_module(m, MODULE);
        score_object = synthetic::lay_out_score_object(writer, MODULE, rvas);
        club = synthetic::lay_out_g1_club(writer, {.id = 4100, .byte_163 = 0x10});
        const std::uint64_t team = synthetic::lay_out_g1_team(writer, {.id = 4101, .club = club});
        const std::uint64_t teams = writer.allocate(8);
        writer.write_u64(teams, team);
        synthetic::write_vector_bounds(writer, club + 0x18, teams, teams + 8);
        synthetic::write_global_u64(
            writer, MODULE, rvas, 0x581f938,
            synthetic::lay_out_g1_kind_object(writer, MODULE, rvas, 0xc8, 0x253bea0, 0x20));
    }

    std::uint64_t person(const ScorePerson& p) {
        synthetic::G1PersonLayout layout;
        layout.slot_1c8_object = p.nation ? synthetic::lay_out_g1_nation(writer, {.id = 33}) : 0;
        layout.contract = p.contract ? writer.allocate(0xd0) : 0;
        layout.nationality = synthetic::G1NationalityFields{.value_260 = p.value_260};
        const synthetic::G1Person laid = synthetic::lay_out_g1_person(writer, MODULE, rvas, layout);
        // The base at table byte 4 is the sub-object - 8.
        writer.write_u8(laid.sub_object - 8 + 0x20, p.flags_20);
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

    // The oracle entry's SCORE for the person at the club.
    std::string entry(std::uint64_t person) const {
        const EvalContext ctx{
            .person = person, .club = club, .module_base = MODULE, .mode = 2, .club_level = 2};
        auto outcome = native::club_teams_links(m, ctx);
        if (!outcome) return std::string(outcome.error().text());
        return outcome->is_lowest() ? "lowest" : std::to_string(outcome->value());
    }

    testkit::SegmentMemory m;
    synthetic::GameWriter writer;
    synthetic::BuildRvas rvas;
    InstalledBuild installed;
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

// Where the oracle entry answers by itself, the interpreted routine gives the same value; where its walk
// stops at a branch it does not carry out, the armed entry answers the routine's value and the unarmed one
// the walk's refusal.
class SyntheticScorePairing : public ::testing::TestWithParam<Build> {};

TEST_P(SyntheticScorePairing, PairsWithTheOracleEntry) {
    struct Case {
        const char* name;
        ScorePerson person;
        std::string unarmed; // the entry's answer unarmed
        std::string armed;   // the entry's answer armed, and the interpreted routine's
    };
    const std::string wall = "0x253bea0 → 0x2f21a80: protected wall 0x12531c40";
    const Case cases[] = {
        {"no nation", {.nation = false, .value_260 = 7}, "-2000", "-2000"},
        {"no nation, bit 2 set", {.nation = false, .flags_22 = 4, .value_260 = 7}, "-2000", "-2000"},
        {"no contract, ruled out by bit 2", {.flags_22 = 4, .value_260 = 7}, "-100000", "-100000"},
        {"the walk stops at the protected wall", {.value_260 = 7, .flags_20 = 1}, wall, "21"},
        {"the walk stops at the wall, a negative value", {.value_260 = -50, .flags_20 = 1}, wall, "-150"},
    };
    ScoreGame game(GetParam());
    std::vector<std::uint64_t> persons;
    for (const Case& c : cases)
        persons.push_back(game.person(c.person));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(game.entry(persons[i]), cases[i].unarmed);
    }
    ScopedGate1Interpreter armed(game.config());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(game.entry(persons[i]), cases[i].armed);
        EXPECT_EQ(game.interpreted(persons[i], game.club), cases[i].armed);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, SyntheticScorePairing, ::testing::ValuesIn(native::gate1_fixture::BUILDS),
                         [](const auto& info) { return native::gate1_fixture::build_name(info.param); });

} // namespace
} // namespace tessary::interest27::interp::synthetic_score_test
