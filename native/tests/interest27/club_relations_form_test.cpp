/*
 * Checks club_relations_form and the helpers club_form, competition_live, relation_target_club and
 * getter_field_address against synthetic game memory. FormMemory builds a standard game in which
 * the club's first team leads to a live season on one side and to the objective holding the form
 * on the other. A case breaks or changes one link and compares the outcome, a number or a refusal,
 * as text. For the evaluated club itself the form counts directly; for another club the person
 * must first have a counting relation or team-mate there, so those tests lay out a person too.
 */
#include "interest27/native/club_relations_form.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_relations_form_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// Most cases of the main function use form 80, worth 2000, so "3000" means the form counted and
// "1000" that it did not.
constexpr std::int32_t SCORE = 1000;
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;

// These values go into vtable slots, where the code under test tells an object's class by the
// function it finds. UNKNOWN_RVA in the same slot stands for a class it does not know and must end
// in a refusal, not in a guess.
constexpr std::uint64_t MEMBER_PLAYER = 0x166c050;
constexpr std::uint64_t MEMBER_SKIPPED = 0x3a96080;
constexpr std::uint64_t TARGET_PERSON = 0xfa31e0;
constexpr std::uint64_t TEAM_HOLDER_A = 0x166ab70;
constexpr std::uint64_t TEAM_HOLDER_B = 0x3b55d30;
constexpr std::uint64_t CONTRACT_HOLDER = 0x5ff070;

// The club, its first team in a live season and the current objective object the form is read from; the
// person is laid out by the cases that read him.
struct FormMemory : ScoreMemory {
    explicit FormMemory(Build build) : ScoreMemory(build) {
        writer.write_u64(team0 + 0x30, club);
        writer.write_u64(team0 + 0x50, competition);
        writer.write_u64(competition + 0xb0, season);
        writer.write_u64(team0 + 0xa0, holder);
        writer.write_u64(holder + 0xc8, objective);
        // Kinds 1, 3 and 4 let the form count in the tests below, kind 2 does not.
        writer.write_u8(objective + 0x74, 1);
        vector_at(club + 0x18, {team0});
        // With both mode globals at 0 neither of them excuses an old form record, so its age
        // decides.
        global_u8(0x581c351, 0);
        global_u8(0x581c350, 0);
        // The live id must differ from -1, because a season without +0x120 matches -1 and would
        // count as live before its other fields are looked at.
        synthetic::write_global_u32(writer, MODULE, rvas, 0x5820e58, 5);
        // The date goes into the context alone. The game's own today stays unwritten until today()
        // is called, which a case with a form record needs.
        context = EvalContext{.club = club, .module_base = MODULE, .day = TODAY_DAY, .year = TODAY_YEAR};
    }

    // These initializers run after the ScoreMemory base is built and before the constructor's
    // body, so object() can be called here and the body finds the addresses ready.
    std::uint64_t club = object(0x100);
    std::uint64_t team0 = object(0x100);
    std::uint64_t competition = object(0x100);
    std::uint64_t season = object(0x500);
    std::uint64_t holder = object(0x100);
    std::uint64_t objective = object(0x100);
    EvalContext context;

    // A (begin, end) pair at `where` of the 8-byte items.
    void vector_at(std::uint64_t where, const std::vector<std::uint64_t>& items) {
        // The 8 spare bytes give an empty list a real allocation too; its begin and end are then
        // equal.
        const std::uint64_t begin = writer.allocate(8 * items.size() + 8);
        for (std::size_t i = 0; i < items.size(); ++i)
            writer.write_u64(begin + 8 * i, items[i]);
        synthetic::write_vector_bounds(writer, where, begin, begin + 8 * items.size());
    }
    // The form is a signed byte, so -5 is stored as 0xfb and has to be read back with its sign.
    void form(std::int8_t value) { writer.write_u8(objective + 0xcb, static_cast<std::uint8_t>(value)); }
    void today(std::uint16_t day, std::uint16_t year) {
        synthetic::write_global_u16(writer, MODULE, rvas, 0x57ca3b8, day);
        synthetic::write_global_u16(writer, MODULE, rvas, 0x57ca3ba, year);
    }
    // A form record dated `day` of `year`.
    void form_record(std::uint16_t day, std::uint16_t year) {
        // Without a record at +0x40 of the objective the form has no date and is taken as it
        // stands.
        const std::uint64_t record = object(0x100);
        writer.write_u16(record + 0xa8, day);
        writer.write_u16(record + 0xaa, year);
        writer.write_u64(objective + 0x40, record);
    }

    // A person of `age` on the evaluation date, with the +0x114 word, his nation and relations.
    synthetic::G1Person person(std::uint8_t age, std::uint16_t word, std::uint64_t nation,
                               const std::vector<synthetic::G1ListEntry>& relations = {},
                               synthetic::PersonClass layout = synthetic::PersonClass::A,
                               std::map<std::uint64_t, std::uint64_t> slots = {}) {
        synthetic::G1PersonLayout p;
        p.layout = layout;
        p.vtordisp = -16;
        p.birth_day = 100;
        // The birthday, day 100, lies before today's day 200, so the plain difference of years is
        // the exact age: 25 gives 2001.
        p.birth_year = static_cast<std::uint16_t>(TODAY_YEAR - age);
        p.slot_1c8_object = nation;
        // No relations means a null list pointer, which is a different case from a list with equal
        // bounds.
        p.player_list = relations.empty() ? 0 : synthetic::lay_out_player_list(writer, relations);
        p.nationality = synthetic::G1NationalityFields{.value_10c = word};
        p.slots = std::move(slots);
        return synthetic::lay_out_g1_person(writer, MODULE, rvas, p);
    }
    // A first-team member of `nation` whose getter word is `word`.
    std::uint64_t member(std::uint64_t nation, std::uint16_t word, std::uint64_t kind = MEMBER_PLAYER) {
        // At 25 with no relations of his own, a member is told apart by three things: his class in
        // slot 0x4e0, his nation and his word. The other two slots hold the getters through which
        // nation and word are read.
        return person(25, word, nation, {}, synthetic::PersonClass::A,
                      {{0x4e0, kind}, {0x1c8, 0x166a980}, {0x1f0, 0x166aaa0}})
            .person;
    }
    // A relation target whose slot 0x228 is a team holder of class A or B playing for `plays_for`.
    std::uint64_t team_target(std::uint64_t plays_for, std::uint64_t holder_class = TEAM_HOLDER_A,
                              std::uint8_t team_2f = 0) {
        const std::uint64_t block = object(0x800);
        // The target sits in the middle of its block because the fields belonging to it lie at
        // negative offsets.
        const std::uint64_t target = block + 0x400;
        writer.write_u64(target, vtable({{0x238, TARGET_PERSON}, {0x228, holder_class}}));
        i32(target - 4, -8);
        const std::uint64_t team = object(0x40);
        writer.write_u8(team + 0x2f, team_2f);
        writer.write_u64(team + 0x30, plays_for);
        // The displacement of -8 at target - 4 is subtracted, which gives target + 8; the team
        // pointer then lies 0x158 before that for class A and 0x250 for class B.
        writer.write_u64(target + 8 - (holder_class == TEAM_HOLDER_B ? 0x250 : 0x158), team);
        return target;
    }

    // other_club is the club asked about, while context.club is the one being evaluated; passing
    // m.club makes them the same, and 0 or a new object makes them differ.
    std::string run(std::uint64_t other_club, std::int32_t score = SCORE) {
        return outcome(club_relations_form(memory, other_club, context, score));
    }
};

TEST(ClubRelationsForm, AddsTheFormTableBonusForTheClubItself) {
    struct Case {
        std::int8_t form;
        std::int32_t bonus;
    };
    // The rows stand in pairs on both sides of each limit, with the two ends of the signed byte
    // added. The table is not symmetrical: form 41 adds 1000 but -41 takes 2000, so 1000 becomes
    // -1000.
    const Case cases[] = {{127, 2000},  {71, 2000},   {70, 1000},   {41, 1000},   {40, 500},
                          {21, 500},    {20, 0},      {-20, 0},     {-21, -500},  {-40, -500},
                          {-41, -2000}, {-70, -2000}, {-71, -5000}, {-128, -5000}};
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(int{c.form});
            FormMemory m(build);
            m.form(c.form);
            EXPECT_EQ(m.run(m.club), std::to_string(SCORE + c.bonus));
        }
    }
}

TEST(ClubRelationsForm, LeavesTheScoreWhereTheGameLeavesEarly) {
    struct Case {
        const char* name;
        std::function<void(FormMemory&)> change;
        std::int32_t score;
        std::uint16_t flags;
        const char* expected;
    };
    // A score of -100000 comes back untouched, while -99999 still gets the bonus and ends at
    // -97999. The broken links each leave the score alone instead of refusing.
    const std::vector<Case> cases = {
        {"flag bit 8", nullptr, SCORE, 0x100, "1000"},
        {"a score of -100000", nullptr, -100'000, 0, "-100000"},
        {"a score of -99999 goes on", nullptr, -99'999, 0, "-97999"},
        {"no teams", [](FormMemory& m) { m.vector_at(m.club + 0x18, {}); }, SCORE, 0, "1000"},
        {"a first team without a club", [](FormMemory& m) { m.writer.write_u64(m.team0 + 0x30, 0); }, SCORE,
         0, "1000"},
        {"no competition", [](FormMemory& m) { m.writer.write_u64(m.team0 + 0x50, 0); }, SCORE, 0, "1000"},
        {"no season", [](FormMemory& m) { m.writer.write_u64(m.competition + 0xb0, 0); }, SCORE, 0, "1000"},
        {"a season that is not live", [](FormMemory& m) { m.writer.write_u32(m.season + 0x34, 0x40); }, SCORE,
         0, "1000"},
        {"no objective holder", [](FormMemory& m) { m.writer.write_u64(m.team0 + 0xa0, 0); }, SCORE, 0,
         "1000"},
        {"no objective", [](FormMemory& m) { m.writer.write_u64(m.holder + 0xc8, 0); }, SCORE, 0, "1000"},
        {"objective kind 2", [](FormMemory& m) { m.writer.write_u8(m.objective + 0x74, 2); }, SCORE, 0,
         "1000"},
        {"objective kind 3", [](FormMemory& m) { m.writer.write_u8(m.objective + 0x74, 3); }, SCORE, 0,
         "3000"},
        {"objective kind 4", [](FormMemory& m) { m.writer.write_u8(m.objective + 0x74, 4); }, SCORE, 0,
         "3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormMemory m(Build::Reference);
        // A form worth 2000 makes an early exit visible; with a form between -20 and 20 both ways
        // would end in the same score.
        m.form(80);
        m.context.flags = c.flags;
        if (c.change) c.change(m);
        EXPECT_EQ(m.run(m.club, c.score), c.expected);
    }
}

TEST(ClubForm, AFormRecordOlderThan29DaysRefusesUnlessAModeGlobalAnswers) {
    struct Case {
        const char* name;
        std::uint8_t mode_a;
        std::uint8_t mode_b;
        std::uint16_t record_day;
        std::uint16_t record_year;
        const char* expected;
    };
    constexpr const char* STALE = "0x1c036a0 recomputation (stale club form) not ported";
    // The age counts across years: day 536 of 2025 is 365 days less in 2026, day 171, and 200 -
    // 171 = 29. A record dated ahead of today is not stale either. The last five rows show which
    // values of the two globals let a form 30 days old pass.
    const Case cases[] = {
        {"29 days old", 0, 0, TODAY_DAY - 29, TODAY_YEAR, "33"},
        {"30 days old", 0, 0, TODAY_DAY - 30, TODAY_YEAR, STALE},
        {"a year before, 336 days later: 29 days", 0, 0, TODAY_DAY + 336, TODAY_YEAR - 1, "33"},
        {"a record from the future", 0, 0, TODAY_DAY + 100, TODAY_YEAR, "33"},
        {"G 0x581c351 1", 1, 0, TODAY_DAY - 30, TODAY_YEAR, "33"},
        {"G 0x581c351 2", 2, 0, TODAY_DAY - 30, TODAY_YEAR, "33"},
        {"G 0x581c351 3", 3, 0, TODAY_DAY - 30, TODAY_YEAR, STALE},
        {"G 0x581c350 3", 0, 3, TODAY_DAY - 30, TODAY_YEAR, "33"},
        {"G 0x581c350 4", 0, 4, TODAY_DAY - 30, TODAY_YEAR, STALE},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FormMemory m(build);
            m.form(33);
            m.global_u8(0x581c351, c.mode_a);
            m.global_u8(0x581c350, c.mode_b);
            // Has to be written before club_form runs, since a dated record is compared with the
            // game's today.
            m.today(TODAY_DAY, TODAY_YEAR);
            m.form_record(c.record_day, c.record_year);
            EXPECT_EQ(outcome(club_form(m.memory, m.objective, MODULE)), c.expected);
        }
    }
    // The first call succeeds without a today because there is no record to date. Adding a record
    // makes the same memory refuse, so a missing date is reported and not read as day 0.
    FormMemory m(Build::Reference);
    m.form(-5);
    EXPECT_EQ(outcome(club_form(m.memory, m.objective, MODULE)), "-5") << "no form record";
    m.form_record(1, 2026);
    EXPECT_EQ(outcome(club_form(m.memory, m.objective, MODULE)), "today day") << "no today";
}

TEST(CompetitionLive, FollowsTheSeasonFieldsUnlessTheLiveIdMatches) {
    struct Case {
        const char* name;
        std::function<void(FormMemory&)> change;
        const char* expected;
    };
    // A stage brings its state with it, but the kind is a field of the season, so the two are
    // written to different objects.
    auto with_stage = [](FormMemory& m, std::uint8_t state, std::uint8_t kind) {
        const std::uint64_t stage = m.object(0x300);
        m.writer.write_u8(stage + 0x22c, state);
        m.writer.write_u64(m.season + 0x370, stage);
        m.writer.write_u8(m.season + 0x3a6, kind);
    };
    // 0xfffd is -3 in 16 bits, and ~0x20040 sets all flags except the two that end a season. A
    // matching live id overrules these fields, and the two cases for it set them on purpose. Kind
    // matters in state 1: kind 8 is refused there but passes in state 0. The kinds tested lie on
    // either side of each change, such as 7 and 8 or 22 and 23.
    const std::vector<Case> cases = {
        {"a plain season", nullptr, "true"},
        {"+0x39e -3 without a stage", [](FormMemory& m) { m.writer.write_u16(m.season + 0x39e, 0xfffd); },
         "false"},
        {"flag 0x40", [](FormMemory& m) { m.writer.write_u32(m.season + 0x34, 0x40); }, "false"},
        {"flag 0x20000", [](FormMemory& m) { m.writer.write_u32(m.season + 0x34, 0x20000); }, "false"},
        {"other flags", [](FormMemory& m) { m.writer.write_u32(m.season + 0x34, ~0x20040U); }, "true"},
        {"+0x4a8 3", [](FormMemory& m) { m.writer.write_u8(m.season + 0x4a8, 3); }, "false"},
        {"+0x4f8 set", [](FormMemory& m) { m.writer.write_u64(m.season + 0x4f8, m.club); }, "false"},
        {"the live id matches whatever else is set",
         [](FormMemory& m) {
             const std::uint64_t competition = synthetic::lay_out_object(m.writer, 0x40, 0, 77);
             m.writer.write_u64(m.season + 0x120, competition);
             synthetic::write_global_u32(m.writer, MODULE, m.rvas, 0x5820e58, 77);
             m.writer.write_u32(m.season + 0x34, 0x40);
             m.writer.write_u16(m.season + 0x39e, 0xfffd);
         },
         "true"},
        {"the live id -1 matches a season without +0x120",
         [](FormMemory& m) {
             synthetic::write_global_u32(m.writer, MODULE, m.rvas, 0x5820e58, 0xffffffff);
             m.writer.write_u8(m.season + 0x4a8, 3);
         },
         "true"},
        {"stage state 3", [&](FormMemory& m) { with_stage(m, 3, 0); }, "false"},
        {"stage state 0", [&](FormMemory& m) { with_stage(m, 0, 8); }, "true"},
        {"stage state 0 with +0x39e -3",
         [&](FormMemory& m) {
             with_stage(m, 0, 0);
             m.writer.write_u16(m.season + 0x39e, 0xfffd);
         },
         "false"},
        {"state 1, kind 7", [&](FormMemory& m) { with_stage(m, 1, 7); }, "true"},
        {"state 1, kind 8", [&](FormMemory& m) { with_stage(m, 1, 8); }, "false"},
        {"state 1, kind 22", [&](FormMemory& m) { with_stage(m, 1, 22); }, "true"},
        {"state 1, kind 23", [&](FormMemory& m) { with_stage(m, 1, 23); }, "false"},
        {"state 1, kind 104", [&](FormMemory& m) { with_stage(m, 1, 104); }, "true"},
        {"state 1, kind 105", [&](FormMemory& m) { with_stage(m, 1, 105); }, "false"},
        {"state 1, kind 110", [&](FormMemory& m) { with_stage(m, 1, 110); }, "false"},
        {"state 1, kind 111", [&](FormMemory& m) { with_stage(m, 1, 111); }, "false"},
        {"state 1, kind 122", [&](FormMemory& m) { with_stage(m, 1, 122); }, "false"},
        {"state 1, kind 123", [&](FormMemory& m) { with_stage(m, 1, 123); }, "true"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FormMemory m(build);
            if (c.change) c.change(m);
            EXPECT_EQ(outcome(competition_live(m.memory, m.season, MODULE)), c.expected);
        }
    }
    // An address that cannot be read gives a refusal naming +0x120, which shows that the id is
    // fetched before the other season fields.
    FormMemory m(Build::Reference);
    EXPECT_EQ(outcome(competition_live(m.memory, 0x10, MODULE)), "X +0x120");
}

TEST(RelationTargetClub, TakesTheClubOfTheTargetsTeamOrContract) {
    struct Case {
        const char* name;
        std::function<std::uint64_t(FormMemory&)> target;
        // The expected text is a function because the club's address is known just after the
        // memory has been built.
        std::function<std::string(FormMemory&)> expected;
    };
    auto club = [](FormMemory& m) { return hex(m.club); };
    auto none = [](FormMemory&) { return std::string("0x0"); };
    // The inner lambda copies the pointer to the refusal, since it is called long after text() has
    // returned.
    auto text = [](const char* refusal) { return [refusal](FormMemory&) { return std::string(refusal); }; };
    // A contract holder whose getter (slot 0x3c0 = `getter`) reads the contract through vbptr offset
    // 0x280 and field offset 0x200.
    auto contract_target = [](FormMemory& m, std::uint8_t c26, std::uint64_t kind, std::uint8_t c2,
                              std::uint8_t team_2f, std::uint64_t getter = 0x166b8a0) {
        const std::uint64_t block = m.object(0x800);
        const std::uint64_t target = block + 0x400;
        m.writer.write_u64(target,
                           m.vtable({{0x238, TARGET_PERSON}, {0x228, CONTRACT_HOLDER}, {0x3c0, getter}}));
        // The displacement 0x10 moves the base back to target - 0x10. The table pointer lies 0x280
        // before that base, and its entry at 8 adds 0x20 to the field's address, which is why the
        // contract pointer goes to target - 0x10 - 0x200 + 0x20 = target - 0x1f0.
        m.i32(target - 4, 0x10);
        m.vbtable(target - 0x10 - 0x280, 8, 0x20);
        const std::uint64_t contract = m.kind_object(0x68, kind, 0x100);
        // With 2 here the contract's class is not asked for, so even UNKNOWN_RVA gives the club.
        // With 0 or 1 the class in slot 0x68 decides, and for kind 0x319a10 also the byte at
        // +0xc2.
        m.writer.write_u8(contract + 0x26, c26);
        m.writer.write_u8(contract + 0xc2, c2);
        const std::uint64_t team = m.object(0x40);
        m.writer.write_u8(team + 0x2f, team_2f);
        m.writer.write_u64(team + 0x30, m.club);
        m.writer.write_u64(contract + 0x10, team);
        m.writer.write_u64(target - 0x10 - 0x200 + 0x20, contract);
        return target;
    };
    const std::vector<Case> cases = {
        {"a class-A team", [](FormMemory& m) { return m.team_target(m.club); }, club},
        {"a class-B team", [](FormMemory& m) { return m.team_target(m.club, TEAM_HOLDER_B); }, club},
        {"a team whose +0x2f is set", [](FormMemory& m) { return m.team_target(m.club, TEAM_HOLDER_A, 1); },
         none},
        {"a team without a club", [](FormMemory& m) { return m.team_target(0); }, none},
        {"another slot 0x238", [](FormMemory& m) { return m.kind_object(0x238, UNKNOWN_RVA); },
         text("relation target vt+0x238: untranscribed class")},
        {"another slot 0x228",
         [](FormMemory& m) {
             const std::uint64_t target = m.object(0x100);
             m.writer.write_u64(target, m.vtable({{0x238, TARGET_PERSON}, {0x228, UNKNOWN_RVA}}));
             return target;
         },
         text("relation target vt+0x228: untranscribed class")},
        {"a senior contract", [&](FormMemory& m) { return contract_target(m, 2, UNKNOWN_RVA, 0, 0); }, club},
        {"a contract of its team's +0x2f set",
         [&](FormMemory& m) { return contract_target(m, 2, UNKNOWN_RVA, 0, 1); }, none},
        {"a junior contract of kind 0x319c40",
         [&](FormMemory& m) { return contract_target(m, 1, 0x319c40, 5, 0); }, none},
        {"a junior contract of kind 0x319a10 with +0xc2 2",
         [&](FormMemory& m) { return contract_target(m, 1, 0x319a10, 2, 0); }, club},
        {"a junior contract of kind 0x319a10 with +0xc2 1",
         [&](FormMemory& m) { return contract_target(m, 1, 0x319a10, 1, 0); }, none},
        {"a junior contract of another kind",
         [&](FormMemory& m) { return contract_target(m, 0, UNKNOWN_RVA, 5, 0); },
         text("contract vt+0x68: untranscribed class")},
        {"another getter",
         [&](FormMemory& m) { return contract_target(m, 2, UNKNOWN_RVA, 0, 0, UNKNOWN_RVA); },
         text("relation target vt+0x3c0: untranscribed class")},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FormMemory m(build);
            // Building the target writes to m, so it must come before the call; it stays a
            // separate statement because the order of a call's arguments is not fixed.
            const std::uint64_t target = c.target(m);
            EXPECT_EQ(outcome(relation_target_club(m.memory, target, MODULE)), c.expected(m));
        }
    }
}

TEST(GetterFieldAddress, StepsBackByTheVtordispAndOnByTheTableEntry) {
    FormMemory m(Build::Reference);
    const std::uint64_t object = m.object(0x800) + 0x400;
    // Subtracting -0x18 moves the base forward to object + 0x18. The table's entry of -0x30 and
    // the field offset 0x80 then give object + 0x18 - 0x80 - 0x30 = object - 0x98. The three calls
    // after it break one step each: the table pointer, the table's entry and the displacement.
    m.i32(object - 4, -0x18);
    m.vbtable(object + 0x18 - 0x100, 8, -0x30);
    EXPECT_EQ(outcome(getter_field_address(m.memory, object, 0x100, 0x80)), hex(object + 0x18 - 0x80 - 0x30));
    EXPECT_EQ(outcome(getter_field_address(m.memory, object, 0x1000'0000, 0x80)), "getter vbtable");
    EXPECT_EQ(outcome(getter_field_address(m.memory, object, 0x180, 0x80)), "getter vbtable[8]")
        << "a null table";
    EXPECT_EQ(outcome(getter_field_address(m.memory, 0x10, 0x100, 0x80)), "vtordisp");
}

// The relation and team-mate paths for a club other than the one evaluated: form 80 adds 2000 only when
// the person has a reason to care.
TEST(ClubRelationsForm, ACountingRelationAtTheClubLetsTheFormCount) {
    struct Case {
        const char* name;
        std::function<std::vector<synthetic::G1ListEntry>(FormMemory&)> relations;
        const char* expected;
    };
    // The defaults describe a relation that counts; changing the kind to 4 or the type to 2 is
    // enough to make it count for nothing.
    auto at = [](std::uint64_t target, std::uint8_t kind = 3, std::uint8_t type = 1) {
        return synthetic::G1ListEntry{.value = target, .kind = kind, .type = type};
    };
    // The last case puts an unknown class after a relation that already counts. The refusal shows
    // that the walk reads on to the end and does not stop at the first match.
    const std::vector<Case> cases = {
        {"a relation playing at the club",
         [&](FormMemory& m) { return std::vector{at(m.team_target(m.club))}; }, "3000"},
        {"a relation playing elsewhere",
         [&](FormMemory& m) { return std::vector{at(m.team_target(m.object(0x40)))}; }, "1000"},
        {"a relation of type 2", [&](FormMemory& m) { return std::vector{at(m.team_target(m.club), 3, 2)}; },
         "1000"},
        {"a relation of +0xa 4", [&](FormMemory& m) { return std::vector{at(m.team_target(m.club), 4)}; },
         "1000"},
        {"a null target", [&](FormMemory&) { return std::vector{at(0)}; }, "1000"},
        {"a counting relation, then one whose class is unknown",
         [&](FormMemory& m) {
             return std::vector{at(m.team_target(m.club)), at(m.kind_object(0x238, UNKNOWN_RVA))};
         },
         "relation target vt+0x238: untranscribed class"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FormMemory m(build);
            m.form(80);
            // 40 years old: the team-mate path never goes on.
            m.context.person = m.person(40, 9, m.object(0x20), c.relations(m)).person;
            // Both 0 and a foreign club take the path through the person, and the relation is
            // matched with the evaluated club, so the two calls must agree.
            EXPECT_EQ(m.run(0), c.expected);
            EXPECT_EQ(m.run(m.object(0x40)), c.expected) << "another club";
        }
    }
}

TEST(ClubRelationsForm, RelationsOutOfBoundsRefuse) {
    struct Case {
        std::uint64_t span;
        const char* expected;
    };
    // A span of 8 bytes is refused, but 24 passes like 16, so the check does not ask for a span of
    // equal 16-byte steps. Equal bounds are an empty list.
    const Case cases[] = {{0, "1000"}, {8, "relations bounds"}, {16, "1000"}, {24, "1000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        FormMemory m(Build::Reference);
        m.form(80);
        const synthetic::G1Person person = m.person(40, 0, 0, {{.value = 0, .kind = 0, .type = 0}});
        // The relations record: begin at the first entry, end `span` bytes on.
        const std::uint64_t record = m.object(0x20);
        const std::uint64_t entries = m.object(0x40);
        synthetic::write_vector_bounds(m.writer, record, entries, entries + c.span);
        // Replaces the list that person() has just attached, which is the way to give the record
        // bounds of a chosen span.
        m.writer.write_u64(person.vbase2 + 0x50, record);
        m.context.person = person.person;
        EXPECT_EQ(m.run(0), c.expected);
    }
    FormMemory m(Build::Reference);
    const synthetic::G1Person person = m.person(40, 0, 0);
    const std::uint64_t record = m.object(0x20);
    synthetic::write_vector_bounds(m.writer, record, 0x3000, 0x2000);
    m.writer.write_u64(person.vbase2 + 0x50, record);
    m.context.person = person.person;
    EXPECT_EQ(m.run(0), "relations bounds") << "an end before the begin";
}

TEST(ClubRelationsForm, ATeamMateOfHisNationCountsByAgeAndWord) {
    struct Case {
        const char* name;
        std::uint8_t age;
        std::uint16_t word; // the person's +0x114
        std::uint16_t mate_word;
        bool same_nation;
        const char* expected;
    };
    // The word a person needs rises with age: at 22 word 1 is enough, at 23 and 34 it takes 6, and
    // at 35 even 6 does not help. The team-mate needs word 6 and the same nation, whatever the
    // person's own word.
    const Case cases[] = {
        {"22 with word 1", 22, 1, 6, true, "3000"},
        {"22 with word 0", 22, 0, 6, true, "1000"},
        {"23 with word 5", 23, 5, 6, true, "1000"},
        {"23 with word 6", 23, 6, 6, true, "3000"},
        {"34 with word 6", 34, 6, 6, true, "3000"},
        {"35 with word 6", 35, 6, 6, true, "1000"},
        {"a team-mate of word 5", 22, 1, 5, true, "1000"},
        {"a team-mate of another nation", 22, 1, 6, false, "1000"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FormMemory m(build);
            m.form(80);
            const std::uint64_t nation = m.object(0x20);
            // He has no relations, so the 2000 can come from a team-mate alone.
            m.context.person = m.person(c.age, c.word, nation).person;
            // Nations are compared as objects: a second object of the same size counts as another
            // nation.
            m.vector_at(m.team0 + 0x38, {m.member(c.same_nation ? nation : m.object(0x20), c.mate_word)});
            EXPECT_EQ(m.run(0), c.expected);
        }
    }
}

TEST(ClubRelationsForm, TheTeamMateWalkVisitsEveryMember) {
    FormMemory m(Build::Reference);
    m.form(80);
    const std::uint64_t nation = m.object(0x20);
    m.context.person = m.person(20, 1, nation).person;
    // Word 9 lies above the 6 asked of a team-mate, so these members differ in their class alone.
    const std::uint64_t counting = m.member(nation, 9);
    const std::uint64_t skipped = m.member(nation, 9, MEMBER_SKIPPED);
    const std::uint64_t unknown = m.member(nation, 9, UNKNOWN_RVA);
    m.vector_at(m.team0 + 0x38, {skipped, counting});
    EXPECT_EQ(m.run(0), "3000") << "a skipped member, then a counting one";
    // The counting member stands first, so a walk that stopped at a match would answer 3000 and
    // hide the unknown class.
    m.vector_at(m.team0 + 0x38, {counting, unknown});
    EXPECT_EQ(m.run(0), "member vt+0x4e0: untranscribed class") << "a counting member, then an unknown class";
    m.vector_at(m.team0 + 0x38, {});
    EXPECT_EQ(m.run(0), "1000") << "no members";
    // A known player whose word getter is not recognised: the class check passes, and the refusal
    // comes from slot 0x1f0.
    const std::uint64_t no_getter =
        m.person(25, 9, nation, {}, synthetic::PersonClass::A,
                 {{0x4e0, MEMBER_PLAYER}, {0x1c8, 0x166a980}, {0x1f0, UNKNOWN_RVA}})
            .person;
    m.vector_at(m.team0 + 0x38, {no_getter});
    EXPECT_EQ(m.run(0), "member vt+0x1f0");
    m.vector_at(m.team0 + 0x38, {0x10});
    EXPECT_EQ(m.run(0), "person vbtable[4]") << "a null member";
}

TEST(ClubRelationsForm, TheClubItselfReadsNoPerson) {
    FormMemory m(Build::Reference);
    m.form(80);
    // No person can be read at this address. The club itself still gets its 3000, while another
    // club refuses as soon as the person is needed.
    m.context.person = 0x10;
    EXPECT_EQ(m.run(m.club), "3000");
    EXPECT_EQ(m.run(0), "person vbtable");
}

} // namespace
} // namespace tessary::interest27::native::club_relations_form_test
