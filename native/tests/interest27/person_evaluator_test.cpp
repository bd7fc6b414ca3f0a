/*
 * Drives the person evaluator over a small synthetic memory image and checks which score, refusal
 * text and order of terms comes out. A Spec describes the person and his clubs, PersonGame writes
 * them into memory and builds the matching EvalContext, and evaluate() runs person_evaluator_with
 * on it with stubbed ops and terms. The stubs log their names and take their answers from a Stubs
 * object reached through a thread-local pointer, which has to be set before the evaluator runs.
 * Since most stubs hand the score back unchanged, what is left in the result is what the evaluator
 * adds or decides itself. The last two tests use the ops table from person_eval_ops() instead of
 * the stubs.
 */
#include "interest27/native/person_evaluator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/manager_details.hpp"
#include "interest27/native/person_records.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_evaluator_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

// Written into the game memory and also put into EvalContext, so both sources of the date agree.
// Birth dates are derived from these two as well.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;

// What the stand-in terms answer and what they saw, for the evaluation on this thread.
struct Stubs {
    // Names in the order they were asked; the order test compares the whole list, so a new term
    // has to log itself exactly once.
    std::vector<std::string> calls;
    std::uint64_t slot0_club = 0;     // the club slot 0 was handed
    std::uint64_t slot0_contract = 0; // what slot 0 answers
    bool slot1_refuses = false;
    std::int32_t record = 0;         // slot 2
    std::int32_t veto = 0;           // slot 3
    // Both clubs qualify by default, which leaves the age term open; the default age of 28 then
    // adds nothing to the score.
    std::uint8_t prev_qualifies = 1; // slot 4 for PREV
    std::uint8_t club_qualifies = 1; // slot 4 for the club
    std::uint64_t club = 0;
    std::int32_t relations_score = 0;   // what the club's relations term makes of 0
    std::int32_t finance_state = 1;     // what the finance term sets
    std::uint32_t cell_known_after = 1; // what the manager level term leaves in the cell
    StateCell cell_seen;                // the cell the manager level term was handed
    std::int32_t state_seen = -1;       // the cell value the records term was handed
};
// The ops are plain function pointers, so their lambdas cannot capture anything and reach the
// running test's answers through this pointer. It is null between evaluations, and a stub called
// then would dereference null.
thread_local Stubs* stubs = nullptr;

// Passing the score through untouched keeps the stubs neutral: a result of 10000 can then be
// traced to the evaluator's own age step rather than to a term.
Ported<std::int32_t> logged(const char* name, std::int32_t score) {
    stubs->calls.emplace_back(name);
    return score;
}

// Slots 0 to 7 in table order. Slot 0 answers a contract address, 0 by default, and slot 1 is
// asked only when that address is not null.
PersonEvalOps stub_ops() {
    return PersonEvalOps{
        .person_vbase_path = [](const reader::MemorySource&, EvalContext,
                                std::uint64_t club) -> Ported<std::uint64_t> {
            stubs->calls.emplace_back("slot 0");
            stubs->slot0_club = club;
            return stubs->slot0_contract;
        },
        .contract_kind_entry = [](const reader::MemorySource&, EvalContext,
                                  std::uint64_t) -> Ported<std::uint8_t> {
            stubs->calls.emplace_back("slot 1");
            // The refusal text travels unchanged to the outcome string, where a case expects it
            // word for word.
            if (stubs->slot1_refuses) return refuse("contract vt+0x88: untranscribed class");
            return std::uint8_t{0};
        },
        .record_jump_entry = [](const reader::MemorySource&, EvalContext) -> Ported<std::int32_t> {
            stubs->calls.emplace_back("slot 2");
            return stubs->record;
        },
        .team_contract_entry = [](const reader::MemorySource&, EvalContext) -> Ported<std::int32_t> {
            stubs->calls.emplace_back("slot 3");
            return stubs->veto;
        },
        .competition_id_entry = [](const reader::MemorySource&, EvalContext,
                                   std::uint64_t club) -> Ported<std::uint8_t> {
            // One op serves both clubs, so the address tells the two calls apart. This relies on
            // stubs->club being filled in from the context before the run; when the previous club
            // is the club itself, both would be logged as the club.
            stubs->calls.emplace_back(club == stubs->club ? "slot 4 club" : "slot 4 prev");
            return club == stubs->club ? stubs->club_qualifies : stubs->prev_qualifies;
        },
        .previous_club_term = [](const reader::MemorySource&, EvalContext,
                                 std::int32_t s) { return logged("slot 5", s); },
        .manager_event_term = [](const reader::MemorySource&, EvalContext,
                                 std::int32_t s) { return logged("slot 6", s); },
        .manager_details = [](const reader::MemorySource&, EvalContext,
                              std::int32_t s) { return logged("slot 7", s); },
    };
}

// The name is pasted into the lambda body as a literal, so each use gives a separate lambda that
// needs no capture.
#define TERM(name)                                                                                           \
    [](const reader::MemorySource&, const EvalContext&, std::int32_t s) { return logged(name, s); }

PersonEvaluatorTerms stub_terms() {
    return PersonEvaluatorTerms{
        .prev_club_relations =
            [](const reader::MemorySource&, const EvalContext&, std::int32_t) {
                // Drops the incoming score and answers relations_score, which lets a case set the
                // running score before the later checks. With -99'999 the rejoin check is still
                // reached; with -100'000 it is passed over.
                return logged("prev_club_relations", stubs->relations_score);
            },
        .person_nation_dates = TERM("person_nation_dates"),
        .club_finance_nation =
            [](const reader::MemorySource&, const EvalContext&, std::int32_t& state, std::int32_t s) {
                // State is an out parameter: the evaluator hands this value on to the manager
                // level term inside a cell, and the records term receives a state later.
                state = stubs->finance_state;
                return logged("club_finance_nation", s);
            },
        .manager_level_path =
            [](const reader::MemorySource&, const EvalContext&, StateCell& cell, std::int32_t s) {
                // Copied before known is overwritten, so the test sees the cell as the evaluator
                // passed it. Leaving known at 0 makes the evaluation end with the unknown state
                // refusal.
                stubs->cell_seen = cell;
                cell.known = stubs->cell_known_after;
                return logged("manager_level_path", s);
            },
        .contract_clauses_entry = TERM("contract_clauses_entry"),
        .club_teams_objectives_entry = TERM("club_teams_objectives_entry"),
        .loan_contract_block = TERM("loan_contract_block"),
        .person_age =
            [](const reader::MemorySource& source, const EvalContext& context) {
                // Logs its name and then calls the real person_age, so the age cases depend on the
                // birth date laid out in memory and not on a canned number.
                stubs->calls.emplace_back("person_age");
                return person_age(source, context.person, context.module_base, context.day, context.year);
            },
        .person_links_nation_entry = TERM("person_links_nation_entry"),
        .prev_club_c262 = TERM("prev_club_c262"),
        .prev_club_person_relations = TERM("prev_club_person_relations"),
        .prev_club_links_nation = TERM("prev_club_links_nation"),
        .city_rejoin_entry = TERM("city_rejoin_entry"),
        .competition_rejoin_entry = TERM("competition_rejoin_entry"),
        .club_records_secondary =
            [](const reader::MemorySource&, const EvalContext&, std::int32_t state, std::int32_t s) {
                // Keeps the state as the evaluator passed it after the level term, -1 meaning that
                // this term was not asked.
                stubs->state_seen = state;
                return logged("club_records_secondary", s);
            },
        .own_club_nation = TERM("own_club_nation"),
        .person_league_nation = [](const reader::MemorySource&, const EvalContext&, std::int32_t,
                                   std::int32_t s) { return logged("person_league_nation", s); },
        .person_relations_links = TERM("person_relations_links"),
        .club_person_relations = TERM("club_person_relations"),
        .club_relations_form = TERM("club_relations_form"),
        .manager_records = TERM("manager_records"),
        .club_objective_test = TERM("club_objective_test"),
        .club_teams_manager = TERM("club_teams_manager"),
        .candidate_offer_path = TERM("candidate_offer_path"),
    };
}

#undef TERM

// One club relation record: the target is the person unless `other`.
struct Relation {
    std::uint8_t kind = 1;
    std::int8_t value = 0;
    bool other = false;
};

// The defaults describe a person who goes through the whole evaluation and ends at 0, so a case
// changes just the fields it is about.
struct Spec {
    std::uint16_t flags = 0;
    std::uint8_t mode = 4;
    std::uint8_t byte_21 = 0;
    std::uint32_t nation_id = 7;
    bool nation = true;
    // Kinds 11 and 23 are examined by the evaluator while 12 is passed over. When empty, no record
    // is laid out and the year and id below are unused.
    std::optional<std::uint8_t> status_kind; // a status record at C +0xe8
    std::uint16_t status_year = 2026;
    std::uint32_t status_id = 0xffffffff;
    std::vector<Relation> relations;
    std::uint16_t age = 28; // neither gains nor loses
    // SAME stores the club's own address as the previous club, which is what makes the evaluator
    // see a rejoin.
    enum Previous { NONE, OTHER, SAME } previous = OTHER;
    bool previous_d8 = true;
    bool first_team = true;
};

// Objects are laid out in dependency order: nation and previous club before the person who points
// to them, status and relations after him because they need his addresses. The fixture owns the
// memory, so the context is valid only while this object lives.
struct PersonGame {
    ScoreMemory m;
    EvalContext context;
    std::uint64_t team_club = 0;
    std::uint64_t status = 0;

    PersonGame(const Spec& spec, Build build) : m(build) {
        testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, TODAY_YEAR});
        const std::uint64_t club = m.object(0x100);
        if (spec.first_team) {
            const std::uint64_t team = m.object(0x60);
            team_club = m.object(0x100);
            m.writer.write_u64(team + 0x30, team_club);
            // A vector of one pointer: begin at club +0x18 and end at +0x20, one 8-byte entry
            // further on. Without a first team neither field is written, and slot 0 is not asked.
            const std::uint64_t teams = m.object(0x10);
            m.writer.write_u64(teams, team);
            m.writer.write_u64(club + 0x18, teams);
            m.writer.write_u64(club + 0x20, teams + 8);
        }
        std::uint64_t nation = 0;
        if (spec.nation) {
            nation = m.object(0x20);
            m.writer.write_u32(nation + 0xc, spec.nation_id);
        }
        std::uint64_t previous = 0;
        if (spec.previous == Spec::OTHER) previous = m.object(0x100);
        if (spec.previous == Spec::SAME) previous = club;
        // The age term needs this pointer of the previous club to be set; a person of 30 scores 0
        // without it instead of 10000.
        if (previous != 0 && spec.previous_d8) m.writer.write_u64(previous + 0xd8, m.object(0x20));
        // His birthday falls on day 190, ten days before today, so it has already passed and the
        // age is the plain difference of years: 2026 - 28 gives a birth year of 1998 and an age of
        // exactly 28.
        const testkit::synthetic::G1Person person = testkit::synthetic::lay_out_g1_person(
            m.writer, MODULE, m.rvas,
            {.byte_19 = spec.byte_21, // B +0x21, B being the sub-object less 8
             .birth_day = TODAY_DAY - 10,
             .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age),
             .slot_1c8_object = nation, // P +0x48
             .prev_club = previous});
        if (spec.status_kind) {
            status = m.object(0x40);
            m.writer.write_u8(status + 0x37, *spec.status_kind);
            m.writer.write_u16(status + 0x2a, spec.status_year);
            m.writer.write_u32(status + 0x14, spec.status_id);
            m.writer.write_u64(person.person + 0xe8, status);
        }
        if (!spec.relations.empty()) {
            // Records of 16 bytes each: target at +0, kind at +0xb, signed value at +0xc. The
            // range must end exactly one past the last record, as the evaluator takes its bounds
            // from club +0x48 and +0x50.
            const std::uint64_t records = m.object(16 * spec.relations.size());
            for (std::size_t i = 0; i < spec.relations.size(); ++i) {
                const std::uint64_t r = records + 16 * i;
                // The target is the person's sub-object and not the address held in
                // context.person; a relation written with the latter would not be laid out the way
                // these cases expect.
                m.writer.write_u64(r, spec.relations[i].other ? m.object(0x10) : person.sub_object);
                m.writer.write_u8(r + 0xb, spec.relations[i].kind);
                // The cast keeps the bit pattern, so -50 is stored as 0xce and has to be read back
                // as a signed byte.
                m.writer.write_u8(r + 0xc, static_cast<std::uint8_t>(spec.relations[i].value));
            }
            m.writer.write_u64(club + 0x48, records);
            m.writer.write_u64(club + 0x50, records + 16 * spec.relations.size());
        }
        context = EvalContext{.person = person.person,
                              .club = club,
                              .module_base = MODULE,
                              .day = TODAY_DAY,
                              .year = TODAY_YEAR,
                              .flags = spec.flags,
                              .mode = spec.mode,
                              .club_level = 7};
    }
};

// An empty change or answers keeps the defaults. The expected text is either the score in decimal
// or the message of the refusal that ended the evaluation.
struct Case {
    const char* name;
    std::function<void(Spec&)> change;
    std::function<void(Stubs&)> answers;
    const char* expected;
};

// The game is built first because the club's address is known only afterwards, and the answers are
// set before the pointer is published. The caller keeps seen, so it can inspect the log once this
// returns.
std::string evaluate(const Spec& spec, Build build, Stubs& seen, const std::function<void(Stubs&)>& answers) {
    PersonGame game(spec, build);
    seen.club = game.context.club;
    if (answers) answers(seen);
    stubs = &seen;
    const PersonEvalOps ops = stub_ops();
    const std::string result = outcome(person_evaluator_with(game.m.memory, game.context, ops, stub_terms()));
    stubs = nullptr;
    return result;
}

TEST(PersonEvaluator, RulesOutAnswersEarlyOrScores) {
    // Many cases come in pairs around a limit: 0x7f against 0x80, -49 against -50, -99'999 against
    // -100'000. The ages show the scale of the home term, with 20 giving -8, 28 giving 0, 29
    // giving 5000 and 30 giving 10000, provided both clubs qualify.
    const Case cases[] = {
        {"a plain person goes through every term", nullptr, nullptr, "0"},
        {"B +0x21 of 0x80 rules him out", [](Spec& s) { s.byte_21 = 0x80; }, nullptr, "-100000"},
        {"not looked at with flags bit 2",
         [](Spec& s) {
             // The same byte gave -100000 in the case before; with flags 4, which is bit 2, the
             // result is 0, so the check was skipped.
             s.byte_21 = 0x80;
             s.flags = 4;
         },
         nullptr, "0"},
        {"B +0x21 of 0x7f goes on", [](Spec& s) { s.byte_21 = 0x7f; }, nullptr, "0"},
        {"a record answers", nullptr, [](Stubs& a) { a.record = 100'000; }, "100000"},
        {"the team and contract veto answers", nullptr, [](Stubs& a) { a.veto = -100'000; }, "-100000"},
        {"nation 390 is not ported", [](Spec& s) { s.nation_id = 390; }, nullptr,
         "nation 0x186 path (0x375455a) not ported"},
        {"a null nation faults in its id", [](Spec& s) { s.nation = false; }, nullptr, "person nation id"},
        {"status 11 of 1900", [](Spec& s) { s.status_kind = 11, s.status_year = 1900; }, nullptr, "-100000"},
        {"status 11 of 2026 without an id goes on", [](Spec& s) { s.status_kind = 11; }, nullptr, "0"},
        {"status 23 of 2026 with an id", [](Spec& s) { s.status_kind = 23, s.status_id = 5; }, nullptr,
         "-100000"},
        {"status 12 of 1900 is not looked at", [](Spec& s) { s.status_kind = 12, s.status_year = 1900; },
         nullptr, "0"},
        {"mode 2 reads neither nation nor status",
         [](Spec& s) {
             // Under the default mode 4 the null nation alone would end in a fault and the status
             // record of 1900 in -100000. A result of 0 therefore shows that mode 2 touches
             // neither.
             s.mode = 2;
             s.nation = false;
             s.status_kind = 11, s.status_year = 1900;
         },
         nullptr, "0"},
        {"a club relation of kind 2 at 50", [](Spec& s) { s.relations = {{.kind = 2, .value = 50}}; },
         nullptr, "-100000"},
        {"of kind 1 at 50 ends the scan",
         [](Spec& s) {
             // The second record would rule him out on its own, as the case above shows. The
             // answer 0 proves that the scan stopped at the first one, so the order of the records
             // matters.
             s.relations = {{.kind = 1, .value = 50}, {.kind = 2, .value = 50}};
         },
         nullptr, "0"},
        {"of kind 1 at -50", [](Spec& s) { s.relations = {{.kind = 1, .value = -50}}; }, nullptr, "-100000"},
        {"of kind 1 at -49", [](Spec& s) { s.relations = {{.kind = 1, .value = -49}}; }, nullptr, "0"},
        {"of kind 3 and to another are passed",
         [](Spec& s) {
             // The first two records look decisive by value but do not count, one for its kind and
             // one for its target. Reaching -100000 shows that the scan carries on to the third.
             s.relations = {{.kind = 3, .value = -80},
                            {.kind = 2, .value = 80, .other = true},
                            {.kind = 2, .value = 50}};
         },
         nullptr, "-100000"},
        {"a person of 30 whose clubs both qualify gains 10000", [](Spec& s) { s.age = 30; }, nullptr,
         "10000"},
        {"one of 20 loses 8", [](Spec& s) { s.age = 20; }, nullptr, "-8"},
        {"one of 29 gains 5000", [](Spec& s) { s.age = 29; }, nullptr, "5000"},
        {"PREV not qualifying", [](Spec& s) { s.age = 30; }, [](Stubs& a) { a.prev_qualifies = 0; }, "0"},
        {"the club not qualifying", [](Spec& s) { s.age = 30; }, [](Stubs& a) { a.club_qualifies = 0; }, "0"},
        {"no age term at -100000", [](Spec& s) { s.age = 30; },
         [](Stubs& a) { a.relations_score = -100'000; }, "-100000"},
        {"no age term without PREV +0xd8", [](Spec& s) { s.age = 30, s.previous_d8 = false; }, nullptr, "0"},
        {"rejoining the club is not ported above -100000", [](Spec& s) { s.previous = Spec::SAME; },
         [](Stubs& a) { a.relations_score = -99'999; }, "rejoin path 0x3754996 not ported"},
        {"and goes on at -100000", [](Spec& s) { s.previous = Spec::SAME; },
         [](Stubs& a) { a.relations_score = -100'000; }, "-100000"},
        {"an unknown state after the level term", nullptr, [](Stubs& a) { a.cell_known_after = 0; },
         "STATE unknown (0xec1620 path)"},
        {"slot 1's refusal ends it", nullptr,
         [](Stubs& a) {
             // Both answers are needed: without a contract address slot 1 is not asked, and its
             // refusal would go unnoticed, as the next case checks.
             a.slot0_contract = 0x1234;
             a.slot1_refuses = true;
         },
         "contract vt+0x88: untranscribed class"},
        {"slot 1 is not asked without a contract", nullptr, [](Stubs& a) { a.slot1_refuses = true; }, "0"},
    };
    // Spec and Stubs are made anew for each case and build, so no change or logged call carries
    // over. The name and build are printed on failure because all cases share one assertion.
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            Spec spec;
            // A null entry in the table becomes an empty std::function, and calling that would
            // throw.
            if (c.change) c.change(spec);
            Stubs seen;
            EXPECT_EQ(evaluate(spec, build, seen, c.answers), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
    }
}

TEST(PersonEvaluator, RunsItsTermsInOrder) {
    // Slot 1 is missing because the default slot 0 answer is a null contract. Later code indexes
    // into this list by position, so inserting a term before club_records_secondary means
    // adjusting that offset too.
    const std::vector<std::string> full = {"slot 0",
                                           "slot 2",
                                           "slot 3",
                                           "prev_club_relations",
                                           "person_nation_dates",
                                           "club_finance_nation",
                                           "manager_level_path",
                                           "contract_clauses_entry",
                                           "club_teams_objectives_entry",
                                           "loan_contract_block",
                                           "slot 4 prev",
                                           "slot 4 club",
                                           "person_age",
                                           "person_links_nation_entry",
                                           "prev_club_c262",
                                           "prev_club_person_relations",
                                           "prev_club_links_nation",
                                           "city_rejoin_entry",
                                           "competition_rejoin_entry",
                                           "slot 5",
                                           "club_records_secondary",
                                           "own_club_nation",
                                           "person_league_nation",
                                           "person_relations_links",
                                           "club_person_relations",
                                           "slot 6",
                                           "club_relations_form",
                                           "manager_records",
                                           "club_objective_test",
                                           "club_teams_manager",
                                           "candidate_offer_path",
                                           "slot 7"};
    for (Build build : gate1_fixture::BUILDS) {
        Stubs seen;
        EXPECT_EQ(evaluate({}, build, seen, [](Stubs& a) { a.finance_state = 1; }), "0");
        EXPECT_EQ(seen.calls, full);
        // A second game from the same Spec lands on the same addresses, which is what lets its
        // first team's club be compared with the one slot 0 was handed.
        EXPECT_EQ(seen.slot0_club, PersonGame({}, build).team_club);
        // The finance term's state of 1 arrives as a known cell holding 1; the run below sets 0
        // and expects a known cell holding 0.
        EXPECT_EQ(seen.cell_seen, (StateCell{.known = 1, .value = 1}));
        EXPECT_EQ(seen.state_seen, 1);

        // Without PREV: no home-return term, nothing of the previous club.
        Stubs alone;
        Spec no_previous;
        no_previous.previous = Spec::NONE;
        // Bit 0x800 drops club_teams_objectives_entry, which would otherwise stand between
        // contract_clauses_entry and loan_contract_block. The prev_club_relations term is still
        // asked even though there is no previous club.
        no_previous.flags = 0x800; // and no objectives walk
        EXPECT_EQ(evaluate(no_previous, build, alone, [](Stubs& a) { a.finance_state = 0; }), "0");
        std::vector<std::string> expected = {"slot 0",
                                             "slot 2",
                                             "slot 3",
                                             "prev_club_relations",
                                             "club_finance_nation",
                                             "manager_level_path",
                                             "contract_clauses_entry",
                                             "loan_contract_block"};
        // Index 20 is club_records_secondary. Everything from slot 4 up to slot 5, indexes 10 to
        // 19, falls away without a previous club, and the rest runs as before.
        expected.insert(expected.end(), full.begin() + 20, full.end());
        EXPECT_EQ(alone.calls, expected);
        EXPECT_EQ(alone.cell_seen, (StateCell{.known = 1, .value = 0}));

        // A club without a first team asks nothing of slot 0.
        Stubs no_team;
        Spec bare;
        bare.first_team = false;
        EXPECT_EQ(evaluate(bare, build, no_team, nullptr), "0");
        // With no team there is no club to hand to slot 0, so the log begins at the record check.
        EXPECT_EQ(no_team.calls.front(), "slot 2");
    }
}

TEST(PersonEvaluator, ThePersonBaseAndTheClubRelationsBoundTheWalk) {
    PersonGame game({}, Build::Reference);
    Stubs seen;
    seen.club = game.context.club;
    // Set by hand here because evaluate() builds its own game, while this test has to damage the
    // memory between runs. It stays set across all the calls and is cleared at the end.
    stubs = &seen;
    const PersonEvalOps ops = stub_ops();
    EvalContext no_person = game.context;
    // Only the person's address is replaced, so the refusal comes from reading his vbtable and not
    // from the club or the date.
    no_person.person = 0x10;
    EXPECT_EQ(outcome(person_evaluator_with(game.m.memory, no_person, ops, stub_terms())), "person vbtable");
    game.m.writer.write_u64(game.context.club + 0x48, 0x1000);
    // The span is 1,600,016 bytes, which is 100,001 records of 16 bytes. It is refused on its
    // bounds, so no relation records need to exist at 0x1000.
    game.m.writer.write_u64(game.context.club + 0x50, 0x1000 + 1'600'016);
    EXPECT_EQ(outcome(person_evaluator_with(game.m.memory, game.context, ops, stub_terms())),
              "club relations bounds");
    // The end now lies 16 bytes below the begin. Taken as an unsigned difference this would wrap
    // to a huge length, so a reversed range has to be refused as well.
    game.m.writer.write_u64(game.context.club + 0x50, 0x0ff0);
    EXPECT_EQ(outcome(person_evaluator_with(game.m.memory, game.context, ops, stub_terms())),
              "club relations bounds");
    stubs = nullptr;
}

TEST(PersonEvaluator, TheProductionTermsRuleOutBeforeAnyTermIsAsked) {
    for (Build build : gate1_fixture::BUILDS) {
        Spec spec;
        spec.first_team = false;
        spec.byte_21 = 0x80;
        PersonGame game(spec, build);
        // The stubs pointer is null throughout this test, so the stubbed tables must not be mixed
        // in here.
        const PersonEvalOps ops = person_eval_ops();
        EXPECT_EQ(outcome(person_evaluator(game.m.memory, game.context, ops)), "-100000")
            << gate1_fixture::build_name(build);
        // A status record of 1900 rules him out past the record term, which finds no record of his.
        Spec dated;
        dated.first_team = false;
        dated.status_kind = 11;
        dated.status_year = 1900;
        PersonGame status(dated, build);
        // Puts an empty pointer vector where the record term looks, so that it has a list to walk
        // and the evaluation goes on to the status check. The address goes through rvas() because
        // it differs with the build being laid out.
        status.m.writer.write_u64(MODULE + status.m.rvas(0x5820710) + 0x850,
                                  testkit::synthetic::lay_out_pointer_vector(status.m.writer, {}));
        EXPECT_EQ(outcome(person_evaluator(status.m.memory, status.context, ops)), "-100000")
            << gate1_fixture::build_name(build);
    }
}

// Several slots share one signature, such as slots 5, 6 and 7, or 2 and 3, so swapping them would
// still compile. Comparing addresses catches that for five of the slots; for slots 0, 1 and 3 the
// test checks just that something is set.
TEST(PersonEvaluator, TheProductionTableHoldsTheTermsInSlotOrder) {
    const PersonEvalOps ops = person_eval_ops();
    EXPECT_EQ(ops.record_jump_entry, &record_jump_entry);
    EXPECT_EQ(ops.competition_id_entry, &competition_id_entry);
    EXPECT_EQ(ops.previous_club_term, &previous_club_term);
    EXPECT_EQ(ops.manager_event_term, &manager_event_term);
    EXPECT_EQ(ops.manager_details, &manager_details);
    EXPECT_NE(ops.person_vbase_path, nullptr);
    EXPECT_NE(ops.contract_kind_entry, nullptr);
    EXPECT_NE(ops.team_contract_entry, nullptr);
}

} // namespace
} // namespace tessary::interest27::native::person_evaluator_test
