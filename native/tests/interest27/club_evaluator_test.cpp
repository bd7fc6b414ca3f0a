/*
 * Checks how the club evaluator reaches its answer for one person and one club, with nearly every
 * scoring term replaced by a stub. A Spec describes the situation, ClubGame writes it into game
 * memory and builds the matching EvalContext, and evaluate runs the evaluator over both. The stubs
 * read their answers from a Stubs object and log their calls there, reaching it through a
 * thread-local pointer that must be set before the evaluator runs. Since most stubs hand the score
 * back unchanged, the default situation scores 0 and a different result can be traced to the one
 * input a case alters. Results are compared as text, so a score and a refusal message go through
 * the same check.
 */
#include "interest27/native/club_evaluator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_evaluator_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
namespace synthetic = testkit::synthetic;

// ClubGame uses this day and year twice, for the game's own date in memory and for the context, so
// both sources agree about today.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
constexpr std::uint64_t CHECKED_COMPETITION_SWITCH = 0x581c353;
constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint64_t DETAILS_MODE = 0x581c350;
constexpr std::uint64_t MANAGER_TABLE = 0x50466b4;
// Serves both as the id of the person laid out and as the key of the human manager's item about
// him. If the two differed, the manager's standing would not be found for this person.
constexpr std::uint32_t PERSON_KEY = 42;

// Compared word for word with the evaluator's message, so a change of wording there has to be made
// here too.
const char* const NO_FULL_CONTRACT = "0x3756183: person vt+0x228 / vt+0x3f0 (no FULL contract) not ported";

// What the stand-in terms answer and what they saw, for the evaluation on this thread.
struct Stubs {
    // Names in the order the stubs ran. Tests compare the whole list to check the order, or count
    // one name to see whether a term was asked at all.
    std::vector<std::string> calls;
    std::uint64_t club = 0;    // the evaluated club
    std::uint64_t current = 0; // the current club the contract's team gives
    std::uint64_t other = 0;   // what person_team_club answers
    std::uint64_t held = 0;    // what person_vbase_path answers
    // At 0 the evaluation goes on to the later terms; the case with 7 expects 7 as the final
    // answer.
    std::int32_t record = 0;
    std::uint8_t linked = 1; // slot 0
    // Weighed against level: with level at 100, an estimate of 99 lets the other club take the
    // current club's place and 100 does not. Both default to 0, which counts as not below.
    std::int32_t estimate = 0;
    std::int32_t level = 0;
    // Stays 0 when the level check is not called, which is how the tie cases tell "not asked" from
    // case 6 or 7.
    std::uint8_t level_kind = 0; // the case the level check was asked for
    std::int32_t teams_check = 0;
    std::int32_t competition_check = 0;
    std::uint64_t person_record = 0;
    // The cases set the limit between -2000, which ends the evaluation, and -1999, which is
    // carried on as the score. Both come back as the result, because the later stubs pass a score
    // through.
    std::int32_t ring_score = 0; // slot 3
    std::int32_t team_contract = 0;
    // When set, it replaces the running score at an early term. Cases use it to put the rest of
    // the evaluation at a chosen score, such as -100000 or -100001, and see which later terms are
    // still asked.
    std::optional<std::int32_t> relations_score; // what relations_entry makes of its score
    // With this at 0 the evaluated club is not asked whether it qualifies and the age is not read,
    // so the age term stays out of every case that does not set it to 1.
    std::uint8_t cur_qualifies = 0;
    std::uint8_t club_qualifies = 1;
    // The neutral age: when both clubs qualify, 28 leaves the score at 0, while 20 gives -8, 29
    // gives 5000 and 30 gives 10000. Tests can thus reach the age term without moving their
    // expected score.
    std::uint8_t age = 28;
    // Comes back through the finance term's state parameter rather than its score, and the
    // evaluator then passes it on in the state cell.
    std::int32_t finance_state = 1;
    // Empty leaves the evaluator's cell as it was. A cell whose known is not 1 makes the default
    // mode answer that the state is unknown.
    std::optional<StateCell> inputs_cell; // what the interest inputs leave in the cell
    StateCell inputs_cell_seen;
    std::optional<std::int32_t> ring_term; // what the ring term answers, applied
    // Empty means no penalty at all, while 0 is a penalty that subtracts nothing. A value is taken
    // off the score, so 300 gives -300.
    std::optional<std::int32_t> penalty;   // slot 7
    std::optional<StateCell> nation_cell;  // what slot 9 leaves in the cell
    // Starts at -1, a value no test feeds in as a state, so it shows whether the league nation
    // term ran.
    std::int32_t state_seen = -1;          // the cell value the league nation term was handed
    std::uint8_t rules = 0;                // slot 13
    std::uint8_t manager_flag = 0;         // slot 14
    std::uint8_t list_entry = 0;           // slot 16
    std::optional<AppliedScore> finance_flag;
    std::int32_t objectives_add = 0; // what the objectives term adds
    // The person's value, counted twice by the rules term and eight times by the list entry. The
    // default 100 therefore shows up as 200 or 800, and as 1000 when both apply.
    std::int32_t c260 = 100;
    std::optional<std::int32_t> teams_manager_score; // what the last term before the slots makes of it
    std::vector<std::uint64_t> currents;             // the current club each CUR term was handed
};
// The stub lambdas capture nothing, so this pointer is their one way to the answers and the log.
// It must point at a live Stubs whenever the evaluator runs; a stub called while it is null would
// dereference null.
thread_local Stubs* stubs = nullptr;

// Logs the call and gives the score back as it came, so a term built on this helper has no effect
// on the result unless its caller alters the score first.
Ported<std::int32_t> logged(const char* name, std::int32_t score) {
    stubs->calls.emplace_back(name);
    return score;
}

// Also notes which current club the evaluator handed over, so a test can check that the terms
// agree on it after the tied club may have taken its place.
Ported<std::int32_t> logged_current(const char* name, std::uint64_t current, std::int32_t score) {
    stubs->currents.push_back(current);
    return logged(name, score);
}

// Gives each entry of the ops table a stub that logs as "slot N", numbered in the order of the
// table. The term-order test relies on those exact names.
ClubEvalOps stub_ops() {
    using Source = const reader::MemorySource&;
    return ClubEvalOps{
        .club_links_entry = [](Source, EvalContext, std::uint64_t, std::uint64_t) -> Ported<std::uint8_t> {
            stubs->calls.emplace_back("slot 0");
            return stubs->linked;
        },
        .club_cur_teams_check = [](Source, EvalContext, std::uint64_t current) -> Ported<std::int32_t> {
            // Slot 1 is the first stub in the calling order to note its current club, so the front
            // of currents shows the club chosen once the tie has been settled.
            stubs->currents.push_back(current);
            stubs->calls.emplace_back("slot 1");
            return stubs->teams_check;
        },
        .club_cur_competition_check = [](Source, EvalContext, std::uint64_t) -> Ported<std::int32_t> {
            stubs->calls.emplace_back("slot 2");
            return stubs->competition_check;
        },
        .contract_ring_score = [](Source, EvalContext, std::uint64_t, std::uint64_t) -> Ported<std::int32_t> {
            stubs->calls.emplace_back("slot 3");
            return stubs->ring_score;
        },
        .walk_club_teams_objectives = [](Source, EvalContext, std::int32_t s) { return logged("slot 4", s); },
        .walk_person_links_nation = [](Source, EvalContext, std::uint64_t current,
                                       std::int32_t s) { return logged_current("slot 5", current, s); },
        .person_c262 = [](Source, EvalContext, std::uint64_t, std::uint8_t,
                          std::int32_t s) { return logged("slot 6", s); },
        .contract_ring_penalty = [](Source, EvalContext) -> Ported<std::optional<std::int32_t>> {
            // Passes the optional through untouched, so the evaluator itself has to tell no
            // penalty from a penalty of 0.
            stubs->calls.emplace_back("slot 7");
            return stubs->penalty;
        },
        .contract_bonus_entry = [](Source, EvalContext, std::uint64_t,
                                   std::int32_t s) { return logged("slot 8", s); },
        .club_nation_state =
            [](Source, EvalContext, std::uint64_t, StateCell& cell, std::int32_t s) {
                // Writes through the reference to the evaluator's own cell. The evaluator has to
                // look at the cell again after this call, as the case with known set to 2 checks.
                if (stubs->nation_cell) cell = *stubs->nation_cell;
                return logged("slot 9", s);
            },
        .eval_person_team_competition = [](Source, EvalContext,
                                           std::int32_t s) { return logged("slot 10", s); },
        .person_links_relations = [](Source, EvalContext, std::uint64_t, std::uint64_t,
                                     std::int32_t s) { return logged("slot 11", s); },
        .cur_club_bonus_entry = [](Source, EvalContext, std::uint64_t,
                                   std::int32_t s) { return logged("slot 12", s); },
        .rules_entry = [](Source, EvalContext, std::uint64_t) -> Ported<std::uint8_t> {
            stubs->calls.emplace_back("slot 13");
            return stubs->rules;
        },
        .manager_flag_check = [](Source, EvalContext, std::uint64_t) -> Ported<std::uint8_t> {
            stubs->calls.emplace_back("slot 14");
            return stubs->manager_flag;
        },
        .youth_age_term = [](Source, EvalContext, std::uint64_t,
                             std::int32_t s) { return logged("slot 15", s); },
        .person_list_entry_check = [](Source, EvalContext, std::uint64_t) -> Ported<std::uint8_t> {
            stubs->calls.emplace_back("slot 16");
            return stubs->list_entry;
        },
        .jump_table_target = [](Source, const EvalContext&, std::uint16_t) -> Ported<bool> {
            // Not called by the evaluator's own sequence here: it is logged when the ring term's
            // stub runs the check it was given, so it appears right after contract_ring_term.
            stubs->calls.emplace_back("slot 17");
            return true;
        },
        .candidate_offer_path = [](Source, EvalContext, std::int32_t s) { return logged("slot 18", s); },
        .contract_inputs_bonus_entry = [](Source, EvalContext,
                                          std::int32_t s) { return logged("slot 19", s); },
    };
}

// Both macros expand to lambdas that name Source, so they work only where that alias is in scope,
// as in stub_terms. They are undefined right after it.
#define TERM(name) [](Source, const EvalContext&, std::int32_t s) { return logged(name, s); }
#define CUR_TERM(name)                                                                                       \
    [](Source, const EvalContext&, std::uint64_t current, std::int32_t s) {                                  \
        return logged_current(name, current, s);                                                             \
    }

// Stand-ins for every term called by name but the contract kind, which reads the contracts laid out.
ClubEvaluatorTerms stub_terms() {
    using Source = const reader::MemorySource&;
    // Starts from the production table and overwrites entries one by one. An entry that is not
    // overwritten keeps running its real code on the memory ClubGame laid out, which is how the
    // contract kind is still worked out from the contract.
    ClubEvaluatorTerms terms = club_evaluator_terms();
    terms.person_vbase_path = [](Source, const EvalContext&, std::uint64_t) -> Ported<std::uint64_t> {
        stubs->calls.emplace_back("person_vbase_path");
        // The address of the person's contract with the first team's club, or 0 for none. The real
        // contract kind term then reads whatever was laid out there.
        return stubs->held;
    };
    terms.person_team_club = [](Source, const EvalContext&, std::uint64_t) -> Ported<std::uint64_t> {
        stubs->calls.emplace_back("person_team_club");
        return stubs->other;
    };
    terms.record_jump_table = [](Source, const EvalContext&, std::uint64_t) -> Ported<std::int32_t> {
        stubs->calls.emplace_back("record_jump_table");
        return stubs->record;
    };
    terms.rater_estimate = [](Source, const EvalContext&) -> Ported<std::int32_t> {
        stubs->calls.emplace_back("rater_estimate");
        return stubs->estimate;
    };
    terms.club_level_check = [](Source, const EvalContext&, std::uint64_t,
                                std::uint8_t kind) -> Ported<std::int32_t> {
        stubs->calls.emplace_back("club_level_check");
        // Keeps the requested case so a test can check that nations 788 and 796 lead to case 6 and
        // nation 797 to case 7.
        stubs->level_kind = kind;
        return stubs->level;
    };
    terms.person_record_lookup = [](Source, const EvalContext&, std::uint64_t,
                                    std::uint64_t) -> Ported<std::uint64_t> {
        stubs->calls.emplace_back("person_record_lookup");
        return stubs->person_record;
    };
    terms.club_team_contract = [](Source, const EvalContext&, std::uint64_t,
                                  std::uint64_t) -> Ported<std::int32_t> {
        stubs->calls.emplace_back("club_team_contract");
        return stubs->team_contract;
    };
    terms.relations_entry = [](Source, const EvalContext&, std::uint64_t current, std::int32_t s) {
        return logged_current("relations_entry", current, stubs->relations_score.value_or(s));
    };
    terms.person_nation_dates = TERM("person_nation_dates");
    terms.competition_id_entry = [](Source, const EvalContext&, std::uint64_t club) -> Ported<std::uint8_t> {
        // One term serves both clubs, so the stub tells them apart by address. That works only
        // because evaluate stores the evaluated club's address before the run; any other address
        // is answered as the current club.
        const bool evaluated = club == stubs->club;
        stubs->calls.emplace_back(evaluated ? "competition_id_entry club" : "competition_id_entry cur");
        return evaluated ? stubs->club_qualifies : stubs->cur_qualifies;
    };
    terms.person_age = [](Source, const EvalContext&) -> Ported<std::uint8_t> {
        stubs->calls.emplace_back("person_age");
        return stubs->age;
    };
    terms.club_finance_nation = [](Source, const EvalContext&, std::uint64_t, std::int32_t& state,
                                   std::int32_t s) {
        // The state travels through the reference and not through the returned score. A test sets
        // it to 3 and looks for 3 in the cell given to the interest inputs and in the state given
        // to the league nation term.
        state = stubs->finance_state;
        return logged("club_finance_nation", s);
    };
    terms.eval_club_interest_inputs = [](Source, const EvalContext&, std::uint64_t, std::uint64_t,
                                         StateCell& cell, std::int32_t s) {
        // Copied before the next line may overwrite the cell, so the test sees what the evaluator
        // handed in and not what the stub left behind.
        stubs->inputs_cell_seen = cell;
        if (stubs->inputs_cell) cell = *stubs->inputs_cell;
        return logged("eval_club_interest_inputs", s);
    };
    terms.loan_contract_block = TERM("loan_contract_block");
    terms.contract_ring_term = [](Source source, const EvalContext& context, RingCodeCheck check,
                                  std::uint64_t, std::uint64_t, std::int32_t s) -> Ported<AppliedScore> {
        stubs->calls.emplace_back("contract_ring_term");
        // Running the given check logs slot 17, which shows that the evaluator passes that op
        // along as the ring term's check.
        TRY_VOID(check(source, context, 675));
        if (stubs->ring_term) return AppliedScore{.score = *stubs->ring_term, .applied = true};
        // The score is shifted on purpose while applied is false. An evaluator that took the score
        // without looking at the flag would be off by 12345 in the ordinary cases. The addition
        // wraps because one case arrives here with 2147483647, where a plain signed addition would
        // be undefined.
        return AppliedScore{.score = wrapping_add(s, 12345), .applied = false};
    };
    terms.eval_person_contract = [](Source, const EvalContext&, std::uint64_t, std::uint64_t,
                                    std::int32_t s) { return logged("eval_person_contract", s); };
    terms.own_club_nation = TERM("own_club_nation");
    terms.person_league_nation = [](Source, const EvalContext&, std::int32_t state, std::int32_t s) {
        stubs->state_seen = state;
        return logged("person_league_nation", s);
    };
    terms.person_relations = CUR_TERM("person_relations");
    terms.club_person_relations = TERM("club_person_relations");
    terms.person_links_nation = CUR_TERM("person_links_nation");
    terms.club_city_nationality = CUR_TERM("club_city_nationality");
    terms.cur_finance_flag_term = [](Source, const EvalContext&, std::uint64_t,
                                     std::int32_t s) -> Ported<AppliedScore> {
        stubs->calls.emplace_back("cur_finance_flag_term");
        // By default the score comes back unapplied and unchanged. Unlike with the ring term, the
        // evaluator does use an unapplied score from here, as the case with an unapplied -100001
        // shows.
        return stubs->finance_flag.value_or(AppliedScore{.score = s, .applied = false});
    };
    terms.club_objectives_term = [](Source, const EvalContext&, std::uint64_t current, std::int32_t s) {
        return logged_current("club_objectives_term", current, s + stubs->objectives_add);
    };
    terms.contract_competition_nation = CUR_TERM("contract_competition_nation");
    terms.club_relations_form = CUR_TERM("club_relations_form");
    terms.manager_records = TERM("manager_records");
    terms.club_objective_test = CUR_TERM("club_objective_test");
    terms.club_teams_manager = [](Source, const EvalContext&, std::int32_t s) {
        // Replaces the score after the other named terms but before slots 18 and 19 and the human
        // manager term, so a test can choose the exact score that last term receives.
        return logged("club_teams_manager", stubs->teams_manager_score.value_or(s));
    };
    terms.human_manager_mode_term = TERM("human_manager_mode_term");
    terms.person_c260 = [](Source, const EvalContext&) -> Ported<std::int32_t> {
        stubs->calls.emplace_back("person_c260");
        return stubs->c260;
    };
    return terms;
}

#undef TERM
#undef CUR_TERM

// One link of the current club's links vector.
struct Link {
    // The defaults describe a link that earns 10000 on its own: aimed at the evaluated club, of
    // type 5 and marked for a record. A default link placed second therefore reveals whether the
    // scan got past the first one.
    bool to_club = true; // its +0 is the evaluated club
    bool owner_is_club = false;
    std::uint8_t type = 5;
    std::uint8_t flags_15 = 0;
    // Bit 1 is the mark for a record: with the field at 0 the scan ends without the 10000. Bit 30
    // (0x40000000) makes the scan pass the link by, even when bit 1 is set too.
    std::uint32_t flags_1c = 0x2;
};

// The competition of the evaluated club's first team that the competition check looks at.
struct Checked {
    // The defaults meet the conditions for the evaluator's refusal, and each case changes one of
    // them. With id 41 instead of 40 the evaluation goes on.
    std::uint32_t id = 40;
    // Signed, and the sign decides: 0 and 0x7f lead to the refusal, while -1 lets the evaluation
    // go on.
    std::int8_t standing = 0; // the nation entry's byte +0x566
    bool at_58 = false;       // at team0 +0x58 rather than +0x50
    bool team_club = true;    // team0 +0x30 set
};

// The situation to lay out. Its defaults are a person under a full contract with a team of the
// current club, who passes every check and scores 0, so a case has to state only what differs.
struct Spec {
    // Bits change which checks and terms run: bit 2 (4) skips the rule on byte_21, bit 3 (8) puts
    // a condition on slot 10, and bit 4 (0x10) drops the ring term and limits the interest inputs.
    std::uint16_t flags = 0;
    std::uint8_t mode = 4;
    // 0x80 rules the person out and 0x7f does not, so the limit lies where the top bit is set.
    std::uint8_t byte_21 = 0;
    bool contract = true;
    std::uint64_t contract_class = score_fixture::PLAIN_CONTRACT;
    std::uint8_t contract_c3 = 0;
    bool contract_team = true;
    std::uint8_t team_2f = 0;
    std::uint32_t cur_nation_id = 7;
    // Makes the current club and the evaluated club one object. ClubGame then writes no links, and
    // the evaluator does not scan for any.
    bool current_is_club = false;
    std::vector<Link> links;
    // -50 rules the person out and -49 does not. 0 means that no relation is written.
    std::int8_t club_relation = 0; // a kind-1 relation of the club toward the person, when not 0
    // The byte +0x18 of the last history entry: 0 leads to a refusal and 1 goes on. Empty leaves
    // the club without a history block.
    std::optional<std::uint8_t> history_last_18;
    std::uint8_t club_16a = 0;
    bool first_team = false;
    std::optional<Checked> checked;
    std::uint8_t checked_switch = 1;
    std::uint8_t date_mode = 0;
    // A human manager of the first team whose standing with the person gives the last term's case.
    std::optional<std::int16_t> manager_standing;
};

// Owns the memory and the addresses needed to run the evaluator on it. Tests may go on writing
// through its writer after construction, and run the evaluator several times on the same game.
struct ClubGame {
    ScoreMemory m;
    EvalContext context;
    synthetic::G1Person person;
    std::uint64_t current = 0;
    std::uint64_t contract = 0;

    // The order of the steps follows the pointers: an object has to exist before another can hold
    // its address. So teams come before the club, the clubs before the links and the contract, the
    // contract before the person, and the person before the club's relation to him.
    ClubGame(const Spec& spec, Build build) : m(build) {
        synthetic::write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, TODAY_YEAR});
        m.global_u8(CHECKED_COMPETITION_SWITCH, spec.checked_switch);
        m.global_u8(DATE_MODE, spec.date_mode);

        std::vector<std::uint64_t> teams;
        // Each of these three needs a first team to hang on, so asking for a competition or a
        // manager creates the team even when first_team is false.
        if (spec.first_team || spec.checked || spec.manager_standing) {
            // The team's club is an object of its own, not the evaluated club, which is laid out
            // only later and takes the team's address.
            synthetic::G1TeamLayout team{.id = 8, .club = m.object(0x40)};
            if (spec.checked) {
                const std::uint64_t competition =
                    synthetic::lay_out_g1_competition(m.writer, {.id = spec.checked->id});
                synthetic::lay_out_g1_competition_entry(m.writer, competition, 3, spec.checked->standing);
                (spec.checked->at_58 ? team.competition_58 : team.competition_50) = competition;
                // Leaves the team without a club, for the case that checks that a competition at
                // +0x50 is still found then.
                if (!spec.checked->team_club) team.club = 0;
            }
            // Sets up what the real human manager term reads. Other specs leave the switch and the
            // table alone, since the stubbed term does not look at them.
            if (spec.manager_standing) {
                const synthetic::G1Manager manager =
                    synthetic::lay_out_g1_manager(m.writer, MODULE, m.rvas, {});
                team.manager = manager.manager;
                synthetic::lay_out_human_manager_items(m.writer, manager,
                                                       {{PERSON_KEY, *spec.manager_standing}});
                m.global_u8(DETAILS_MODE, 1);
                // Five targets in order: a standing of 250 leads to the second, 0x37576fb, and one
                // of 850 to the fourth, 0x375770d.
                synthetic::lay_out_g1_jump_table(
                    m.writer, MODULE, m.rvas, MANAGER_TABLE,
                    std::vector<std::uint64_t>{0x37576f4, 0x37576fb, 0x3757702, 0x375770d, 0x3757723});
            }
            teams.push_back(synthetic::lay_out_g1_team(m.writer, team));
        }
        // Without a first team the list is empty, and the evaluator then does not ask for the
        // person's contract with that team's club.
        const std::uint64_t club =
            synthetic::lay_out_g1_club(m.writer, {.id = 5, .teams = teams, .byte_16a = spec.club_16a});

        std::uint64_t cur_nation = m.object(0x20);
        // The nation's id decides which case the level check is asked for. It hangs on the current
        // club only when that is a separate club.
        m.writer.write_u32(cur_nation + 0xc, spec.cur_nation_id);
        current = spec.current_is_club
                      ? club
                      : synthetic::lay_out_g1_club(m.writer, {.id = 6, .nation_d8 = cur_nation});
        std::vector<std::uint64_t> links;
        // An end that is not the club is a fresh object on the target side and the current club on
        // the owner side. With to_club and owner_is_club both false, the link does not touch the
        // evaluated club at all.
        for (const Link& link : spec.links)
            links.push_back(
                synthetic::lay_out_club_link(m.writer, {.target = link.to_club ? club : m.object(0x40),
                                                        .owner = link.owner_is_club ? club : current,
                                                        .flags_15 = link.flags_15,
                                                        .flags_1c = link.flags_1c,
                                                        .type = link.type}));
        if (!spec.current_is_club) synthetic::write_g1_club_links(m.writer, current, links);

        // Builds a list of two 8-byte entries, as the end lies 0x10 past the start. Only the
        // second is filled, so the byte is found by taking the last entry and not the first.
        if (spec.history_last_18) {
            const std::uint64_t last = m.object(0x20);
            m.writer.write_u8(last + 0x18, *spec.history_last_18);
            const std::uint64_t entries = m.object(0x10);
            m.writer.write_u64(entries + 8, last);
            const std::uint64_t history = m.object(0x160);
            m.writer.write_u64(history + 0x148, entries);
            m.writer.write_u64(history + 0x150, entries + 0x10);
            m.writer.write_u64(club + 0x108, history);
        }

        // Without a contract the address stays 0, and the person is laid out with that 0.
        if (spec.contract) {
            std::uint64_t team = 0;
            // A contract whose team stays 0 is still a full contract, but it gives no current
            // club; the expected answer is then -100000 and not a refusal.
            if (spec.contract_team) {
                team =
                    synthetic::lay_out_g1_team(m.writer, {.id = 9, .club = current, .byte_2f = spec.team_2f});
            }
            contract = synthetic::lay_out_g1_contract(
                m.writer, MODULE, m.rvas,
                {.kind_rva = spec.contract_class, .field_18 = team, .state = spec.contract_c3});
        }
        person =
            synthetic::lay_out_g1_person(m.writer, MODULE, m.rvas,
                                         {.id = PERSON_KEY,
                                          .byte_19 = spec.byte_21, // B +0x21, B being the sub-object less 8
                                          .contract = contract});
        // Written last because the relation points at the person's sub-object, whose address is
        // known only now.
        if (spec.club_relation != 0)
            synthetic::write_g1_club_relations(
                m.writer, club,
                std::vector<synthetic::G1ClubRelation>{
                    {.target = person.sub_object, .type = 1, .value = spec.club_relation}});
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

// One row of a table: change edits the Spec before the memory is laid out, answers edits the stubs
// afterwards, and a null for either keeps the defaults. The expected text is a score or a refusal
// message.
struct Case {
    const char* name;
    std::function<void(Spec&)> change;
    std::function<void(Stubs&)> answers;
    const char* expected;
};

// Publishes the Stubs for the length of one evaluation and clears the pointer afterwards, so the
// caller can read the log from seen. The two addresses are filled in first because the stubs
// compare clubs by address.
std::string evaluate(const ClubGame& game, Stubs& seen, const ClubEvaluatorTerms& terms) {
    seen.club = game.context.club;
    seen.current = game.current;
    stubs = &seen;
    const ClubEvalOps ops = stub_ops();
    const std::string result = outcome(club_evaluator_with(game.m.memory, game.context, ops, terms));
    stubs = nullptr;
    return result;
}

std::string evaluate(const Spec& spec, Build build, Stubs& seen, const std::function<void(Stubs&)>& answers) {
    ClubGame game(spec, build);
    // The answers run once the game exists, with the club addresses already filled in, so a case
    // may refer to them.
    if (answers) {
        seen.club = game.context.club;
        seen.current = game.current;
        answers(seen);
    }
    return evaluate(game, seen, stub_terms());
}

void run_cases(std::span<const Case> cases) {
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            // Each case gets a fresh Spec, Stubs and game on each build, so neither memory nor
            // logged calls carry over from one row to the next.
            Spec spec;
            if (c.change) c.change(spec);
            Stubs seen;
            EXPECT_EQ(evaluate(spec, build, seen, c.answers), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
    }
}

// Follows the checks that can end or refuse an evaluation, from the first rule on the person to
// the manager flag. Pairs of rows on either side of a limit, such as -2000 and -1999 or -50 and
// -49, pin down where it lies.
TEST(ClubEvaluator, RefusesWithoutAFullContractAndRulesOutWithoutItsTeam) {
    const Case cases[] = {
        {"a plain person under contract goes through every term", nullptr, nullptr, "0"},
        {"no contract", [](Spec& s) { s.contract = false; }, nullptr, NO_FULL_CONTRACT},
        {"a contract of kind 2", [](Spec& s) { s.contract_class = score_fixture::KIND_2_CONTRACT; }, nullptr,
         NO_FULL_CONTRACT},
        {"a contract of kind 3", [](Spec& s) { s.contract_class = score_fixture::KIND_3_CONTRACT; }, nullptr,
         NO_FULL_CONTRACT},
        {"a contract of a class not carried out",
         [](Spec& s) { s.contract_class = score_fixture::UNKNOWN_RVA; }, nullptr,
         "contract vt+0x88: untranscribed class"},
        {"a contract without a team", [](Spec& s) { s.contract_team = false; }, nullptr, "-100000"},
        {"B +0x21 of 0x80 rules him out first",
         [](Spec& s) {
             // Two reasons to stop at once: the answer is -100000 and not the contract refusal, so
             // this byte is looked at before the contract.
             s.byte_21 = 0x80;
             s.contract = false;
         },
         nullptr, "-100000"},
        {"not looked at with flags bit 2",
         [](Spec& s) {
             // The same byte as in the row above, but flags bit 2 (value 4) turns the rule off and
             // the score stays 0.
             s.byte_21 = 0x80;
             s.flags = 4;
         },
         nullptr, "0"},
        {"B +0x21 of 0x7f goes on", [](Spec& s) { s.byte_21 = 0x7f; }, nullptr, "0"},
        {"a record answers", nullptr, [](Stubs& a) { a.record = 7; }, "7"},
        {"the current club's teams check answers", nullptr, [](Stubs& a) { a.teams_check = 3; }, "3"},
        {"its competition check answers", nullptr, [](Stubs& a) { a.competition_check = -100'000; },
         "-100000"},
        {"a ring score of -2000 answers", nullptr, [](Stubs& a) { a.ring_score = -2'000; }, "-2000"},
        {"one of -1999 goes on", nullptr, [](Stubs& a) { a.ring_score = -1'999; }, "-1999"},
        {"the team and contract veto answers", nullptr, [](Stubs& a) { a.team_contract = -100'000; },
         "-100000"},
        {"a club relation of -50 rules him out", [](Spec& s) { s.club_relation = -50; }, nullptr, "-100000"},
        {"one of -49 goes on", [](Spec& s) { s.club_relation = -49; }, nullptr, "0"},
        {"a history block whose last entry has +0x18 of 0", [](Spec& s) { s.history_last_18 = 0; }, nullptr,
         "0x375663c: CLUB +0x108 history block (0x375663c-0x3756f54) not ported"},
        {"of 1 goes on", [](Spec& s) { s.history_last_18 = 1; }, nullptr, "0"},
        {"not looked at once he is ruled out", [](Spec& s) { s.history_last_18 = 0; },
         [](Stubs& a) { a.relations_score = -100'000; }, "-100000"},
        {"an unknown state after the interest inputs", nullptr,
         [](Stubs& a) { a.inputs_cell = StateCell{.known = 0, .value = 0}; },
         "STATE unknown (0xec1620 path)"},
        {"a state slot 9 clears", nullptr,
         [](Stubs& a) { a.nation_cell = StateCell{.known = 2, .value = 1}; },
         "STATE unknown (0xec1620 path)"},
        {"which mode 5 does not ask", [](Spec& s) { s.mode = 5; },
         [](Stubs& a) { a.nation_cell = StateCell{.known = 0, .value = 1}; }, "0"},
        {"the manager flag refuses", nullptr, [](Stubs& a) { a.manager_flag = 1; },
         "0x37572d8: 0x1149da0 (0x1631f20 true) not ported"},
        {"a flag of 2 is not 1", nullptr, [](Stubs& a) { a.manager_flag = 2; }, "0"},
        {"and is not asked below -100000", nullptr,
         [](Stubs& a) {
             // One below the limit: at -100001 the manager flag is not asked, so the score comes
             // out instead of the refusal.
             a.manager_flag = 1;
             a.relations_score = -100'001;
         },
         "-100001"},
        {"but is at -100000", nullptr,
         [](Stubs& a) {
             // Exactly at the limit the flag is still asked. The test is for a score below
             // -100000, not for one at or below it.
             a.manager_flag = 1;
             a.relations_score = -100'000;
         },
         "0x37572d8: 0x1149da0 (0x1631f20 true) not ported"},
    };
    run_cases(cases);
}

// The person's contract with the first team's club is examined for its kind, but the kind itself
// does not alter the result: none, a full one and one of kind 2 all give 0. Only a failure to work
// out the kind comes through, as the text for an unknown class.
TEST(ClubEvaluator, OnlyARefusalOfTheFirstTeamClubsContractKindCounts) {
    struct HeldCase {
        const char* name;
        std::uint64_t contract_class; // 0: no contract with that club
        const char* expected;
    };
    const HeldCase cases[] = {
        {"none", 0, "0"},
        {"a full contract", score_fixture::PLAIN_CONTRACT, "0"},
        {"one of kind 2", score_fixture::KIND_2_CONTRACT, "0"},
        {"one of a class not carried out", score_fixture::UNKNOWN_RVA,
         "contract vt+0x88: untranscribed class"},
    };
    for (Build build : gate1_fixture::BUILDS)
        for (const HeldCase& c : cases) {
            Spec spec;
            spec.first_team = true;
            ClubGame game(spec, build);
            Stubs seen;
            // The contract can be laid out only after the game exists, because it goes into the
            // same memory. Class 0 leaves held at 0, which stands for no contract.
            if (c.contract_class != 0)
                seen.held = synthetic::lay_out_g1_contract(game.m.writer, MODULE, game.m.rvas,
                                                           {.kind_rva = c.contract_class});
            EXPECT_EQ(evaluate(game, seen, stub_terms()), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
}

// Most rows put a link under test first and a default link second. A result of 10000 means the
// scan passed the first link and reached the second; 0 means the first one ended the scan.
TEST(ClubEvaluator, TheCurrentClubsLinkToTheClubGives10000) {
    const Case cases[] = {
        {"a type-5 link to the club marked for a record, with no record", [](Spec& s) { s.links = {{}}; },
         nullptr, "10000"},
        {"not marked: the scan ends",
         [](Spec& s) {
             // The first link fits in every way but the mark for a record, so it stops the scan
             // and the good link behind it is not reached.
             s.links = {{.flags_1c = 0}, {}};
         },
         nullptr, "0"},
        {"types 17 and 24 are passed",
         [](Spec& s) {
             s.links = {{.type = 17, .flags_1c = 0}, {.type = 24, .flags_1c = 0}, {}};
         },
         nullptr, "10000"},
        {"+0x15 bit 0x20 is passed",
         [](Spec& s) {
             s.links = {{.flags_15 = 0x20, .flags_1c = 0}, {}};
         },
         nullptr, "10000"},
        {"+0x1c bit 30 is passed",
         [](Spec& s) {
             // Bit 1 is clear here as well, which would end the scan as in the unmarked case; bit
             // 30 is therefore looked at before the mark.
             s.links = {{.flags_1c = 0x40000000}, {}};
         },
         nullptr, "10000"},
        {"a link of the club to another ends the scan",
         [](Spec& s) {
             // The evaluated club owns this link and another object is its target. That is enough
             // to end the scan, although the link does not lead to the club.
             s.links = {{.to_club = false, .owner_is_club = true}, {}};
         },
         nullptr, "0"},
        {"a link between two others is passed",
         [](Spec& s) {
             // Here neither end is the evaluated club, so the link has no bearing on the scan and
             // the next one earns the 10000.
             s.links = {{.to_club = false}, {}};
         },
         nullptr, "10000"},
        {"not scanned when the current club is the club", [](Spec& s) { s.current_is_club = true; }, nullptr,
         "0"},
    };
    run_cases(cases);

    // A record of type 0xff ends the scan.
    for (Build build : gate1_fixture::BUILDS) {
        Spec spec;
        spec.links = {{}};
        ClubGame game(spec, build);
        const std::uint64_t record = game.m.object(0x40);
        game.m.writer.write_u8(record + 0x29, 0xff);
        Stubs seen;
        seen.person_record = record;
        EXPECT_EQ(evaluate(game, seen, stub_terms()), "0") << gate1_fixture::build_name(build);
        // The same game runs again with only the type byte changed, from 0xff to 0xfe, so the
        // change from 0 to 10000 can come from nothing else.
        game.m.writer.write_u8(record + 0x29, 0xfe);
        Stubs other;
        other.person_record = record;
        EXPECT_EQ(evaluate(game, other, stub_terms()), "10000") << gate1_fixture::build_name(build);
    }
}

// The refusal needs several things together: id 40, a nation byte that is not negative, the switch
// on, and a date mode of 0 or 3. The rows break one condition at a time and expect 0.
TEST(ClubEvaluator, TheFirstTeamsCompetitionOfId40WithAMarkedNationIsNotCarriedOut) {
    const char* const refused = "0x375646a: 0x3758530 (type-0x28 competition) not ported";
    const Case cases[] = {
        {"+0x566 of 0", [](Spec& s) { s.checked = Checked{}; }, nullptr, refused},
        {"+0x566 of 0x7f", [](Spec& s) { s.checked = Checked{.standing = 0x7f}; }, nullptr, refused},
        {"a negative +0x566 goes on", [](Spec& s) { s.checked = Checked{.standing = -1}; }, nullptr, "0"},
        {"another id", [](Spec& s) { s.checked = Checked{.id = 41}; }, nullptr, "0"},
        {"at +0x58", [](Spec& s) { s.checked = Checked{.at_58 = true}; }, nullptr, refused},
        {"at +0x50 of a team without a club", [](Spec& s) { s.checked = Checked{.team_club = false}; },
         nullptr, refused},
        {"the switch off",
         [](Spec& s) {
             s.checked = Checked{};
             s.checked_switch = 0;
         },
         nullptr, "0"},
        {"date mode 1",
         [](Spec& s) {
             // Of the modes tried, 1 and 2 keep the check from happening, while 0, the default of
             // the other rows, and 3 let it run.
             s.checked = Checked{};
             s.date_mode = 1;
         },
         nullptr, "0"},
        {"date mode 2",
         [](Spec& s) {
             s.checked = Checked{};
             s.date_mode = 2;
         },
         nullptr, "0"},
        {"date mode 3",
         [](Spec& s) {
             s.checked = Checked{};
             s.date_mode = 3;
         },
         nullptr, refused},
        {"a first team without competitions", [](Spec& s) { s.first_team = true; }, nullptr, "0"},
    };
    run_cases(cases);
}

// The club of the person's team replaces the current club when the link answers exactly 1 and the
// estimate is below the level. The final score is 0 either way, so the test reads the choice from
// the addresses handed to the terms.
TEST(ClubEvaluator, TheTiedClubOfThePersonsTeamTakesThePlaceOfTheCurrentClub) {
    struct TieCase {
        const char* name;
        std::uint8_t linked;
        std::int32_t estimate;
        std::uint32_t nation_id;
        bool takes_place;
        // 0 means the level check must not be called, as when the link does not tie the two clubs.
        std::uint8_t kind;
    };
    const TieCase cases[] = {
        {"an estimate below the level", 1, 99, 7, true, 7},
        {"at the level", 1, 100, 7, false, 7},
        {"not tied", 0, 99, 7, false, 0},
        {"a link answer of 2 is not 1", 2, 99, 7, false, 0},
        {"nation 788 asks case 6", 1, 99, 788, true, 6},
        {"nation 796 asks case 6", 1, 100, 796, false, 6},
        {"nation 797 asks case 7", 1, 100, 797, false, 7},
    };
    for (Build build : gate1_fixture::BUILDS)
        for (const TieCase& c : cases) {
            Spec spec;
            spec.cur_nation_id = c.nation_id;
            ClubGame game(spec, build);
            Stubs seen;
            seen.other = game.m.object(0x200);
            seen.linked = c.linked;
            seen.estimate = c.estimate;
            // A fixed level for every row, so the estimates 99 and 100 lie just below it and
            // exactly at it.
            seen.level = 100;
            seen.cur_qualifies = 1;
            EXPECT_EQ(evaluate(game, seen, stub_terms()), "0") << c.name;
            // Has to be a fatal check, since taking the front of an empty list on the next line
            // would be undefined.
            ASSERT_FALSE(seen.currents.empty());
            EXPECT_EQ(seen.currents.front(), c.takes_place ? seen.other : game.current) << c.name;
            // Every later term works with the same current club.
            for (std::uint64_t current : seen.currents)
                EXPECT_EQ(current, seen.currents.front()) << c.name;
            EXPECT_EQ(seen.level_kind, c.kind) << c.name;
        }

    // The person's team club that is the current club asks nothing of the link; nor does none.
    for (Build build : gate1_fixture::BUILDS) {
        ClubGame game({}, build);
        // Covers both ways of having no tied club to consider: a team club of 0 and one that is
        // already the current club. In both, slot 0 must not be called.
        for (const bool none : {false, true}) {
            Stubs seen;
            seen.other = none ? 0 : game.current;
            EXPECT_EQ(evaluate(game, seen, stub_terms()), "0");
            EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), "slot 0"), 0);
        }
    }
}

// Covers the terms whose answers the evaluator combines with the score itself, and the places
// where a score at or below -100000 keeps a term from being asked. The age and ring terms are
// already skipped at -100000, the objectives only below it.
TEST(ClubEvaluator, ScoresTheAgeTheStateAndThePersonsValue) {
    const Case cases[] = {
        {"a person of 30 whose clubs both qualify gains 10000", nullptr,
         [](Stubs& a) {
             a.cur_qualifies = 1;
             a.age = 30;
         },
         "10000"},
        {"one of 20 loses 8", nullptr,
         [](Stubs& a) {
             // 20 lies 8 below the neutral 28, which gives the -8.
             a.cur_qualifies = 1;
             a.age = 20;
         },
         "-8"},
        {"one of 29 gains 5000", nullptr,
         [](Stubs& a) {
             a.cur_qualifies = 1;
             a.age = 29;
         },
         "5000"},
        {"the club not qualifying", nullptr,
         [](Stubs& a) {
             a.cur_qualifies = 1;
             a.club_qualifies = 0;
             a.age = 30;
         },
         "0"},
        {"no age term at -100000", nullptr,
         [](Stubs& a) {
             a.cur_qualifies = 1;
             a.age = 30;
             a.relations_score = -100'000;
         },
         "-100000"},
        {"the ring term applied gives its score", nullptr, [](Stubs& a) { a.ring_term = 777; }, "777"},
        {"not asked under flags bit 4", [](Spec& s) { s.flags = 0x10; }, [](Stubs& a) { a.ring_term = 777; },
         "0"},
        {"not asked at -100000", nullptr,
         [](Stubs& a) {
             a.ring_term = 777;
             a.relations_score = -100'000;
         },
         "-100000"},
        {"a ring penalty is subtracted", nullptr, [](Stubs& a) { a.penalty = 300; }, "-300"},
        {"and wraps", nullptr,
         [](Stubs& a) {
             // Subtracting -1 from 2147483647 passes the largest 32-bit value, and the evaluator
             // is expected to wrap round to -2147483648. That is below -100000, so the objectives
             // are not asked afterwards.
             a.penalty = -1;
             a.relations_score = 2'147'483'647;
         },
         "-2147483648"},
        {"the rules count the value twice", nullptr, [](Stubs& a) { a.rules = 1; }, "200"},
        {"a rules answer of 2 is not 1", nullptr, [](Stubs& a) { a.rules = 2; }, "0"},
        {"the list entry counts it eight times", nullptr, [](Stubs& a) { a.list_entry = 1; }, "800"},
        {"both", nullptr,
         [](Stubs& a) {
             // Twice -7 is -14 and eight times -7 is -56, together -70. Both counts therefore add
             // up, and a negative value lowers the score.
             a.rules = 1;
             a.list_entry = 1;
             a.c260 = -7;
         },
         "-70"},
        {"the finance flag applied below -100000 skips the objectives", nullptr,
         [](Stubs& a) {
             // Applied and below the limit, so the objectives are skipped; had they run, the
             // result would be -100000.
             a.finance_flag = AppliedScore{.score = -100'001, .applied = true};
             a.objectives_add = 1;
         },
         "-100001"},
        {"at -100000 the objectives follow", nullptr,
         [](Stubs& a) {
             a.finance_flag = AppliedScore{.score = -100'000, .applied = true};
             a.objectives_add = 1;
         },
         "-99999"},
        {"not applied the objectives take its score", nullptr,
         [](Stubs& a) {
             // The same score as in the first of these rows, but not applied: the objectives run
             // on it and add 1, giving -100000. The applied flag therefore matters as well as the
             // score.
             a.finance_flag = AppliedScore{.score = -100'001, .applied = false};
             a.objectives_add = 1;
         },
         "-100000"},
        {"the objectives are not asked below -100000", nullptr,
         [](Stubs& a) {
             // Here the score is already below the limit on its way into the finance flag term,
             // whereas in the row above it went in at 0. That is why the objectives stay out this
             // time.
             a.relations_score = -100'001;
             a.objectives_add = 1;
         },
         "-100001"},
    };
    run_cases(cases);
}

// Compares the complete call log twice: once with the situation arranged so that the optional
// terms run, and once with flags, mode and plain data leaving many out. When a term is added or
// moved in the evaluator, both lists need the same change.
TEST(ClubEvaluator, RunsItsTermsInOrder) {
    const std::vector<std::string> full = {"person_team_club",
                                           "record_jump_table",
                                           "slot 0",
                                           "rater_estimate",
                                           "club_level_check",
                                           "slot 1",
                                           "slot 2",
                                           "person_record_lookup",
                                           "slot 3",
                                           "club_team_contract",
                                           "relations_entry",
                                           "person_nation_dates",
                                           "competition_id_entry cur",
                                           "competition_id_entry club",
                                           "person_age",
                                           "club_finance_nation",
                                           "eval_club_interest_inputs",
                                           "slot 4",
                                           "loan_contract_block",
                                           "contract_ring_term",
                                           "slot 17",
                                           "slot 5",
                                           "slot 6",
                                           "slot 7",
                                           "eval_person_contract",
                                           "slot 8",
                                           "slot 9",
                                           "own_club_nation",
                                           "person_league_nation",
                                           "slot 10",
                                           "person_relations",
                                           "slot 11",
                                           "club_person_relations",
                                           "slot 12",
                                           "slot 13",
                                           "person_c260",
                                           "person_links_nation",
                                           "club_city_nationality",
                                           "slot 14",
                                           "slot 15",
                                           "cur_finance_flag_term",
                                           "club_objectives_term",
                                           "contract_competition_nation",
                                           "slot 16",
                                           "person_c260",
                                           "club_relations_form",
                                           "manager_records",
                                           "club_objective_test",
                                           "club_teams_manager",
                                           "slot 18",
                                           "slot 19",
                                           "human_manager_mode_term"};
    for (Build build : gate1_fixture::BUILDS) {
        Spec spec;
        spec.first_team = true;
        // The first link has bit 30 and is passed, although it is marked too. The second leads to
        // the record lookup, which therefore appears once in the log.
        spec.links = {{.flags_1c = 0x40000002}, {.flags_1c = 0x2}};
        ClubGame game(spec, build);
        Stubs seen;
        // A team club other than the current one makes the evaluator ask slot 0, the estimate and
        // the level. Estimate and level are both 0, so the current club keeps its place.
        seen.other = game.m.object(0x200);
        seen.cur_qualifies = 1;
        seen.rules = 1;
        seen.list_entry = 1;
        seen.finance_state = 3;
        // A penalty that is present but subtracts nothing, so slot 7 answers a value without
        // moving the score.
        seen.penalty = 0;
        // The link answers 10000 unless the record ends the scan: one of type 0xff does.
        const std::uint64_t record = game.m.object(0x40);
        game.m.writer.write_u8(record + 0x29, 0xff);
        seen.person_record = record;
        // 2 times 100 from the rules and 8 times 100 from the list entry make 1000. The age of 28
        // adds nothing, and the record of type 0xff keeps the link's 10000 out.
        EXPECT_EQ(evaluate(game, seen, stub_terms()), "1000");
        // This call comes ahead of all the others because the club has a first team; the second
        // run, without one, does not make it.
        std::vector<std::string> expected = {"person_vbase_path"};
        expected.insert(expected.end(), full.begin(), full.end());
        EXPECT_EQ(seen.calls, expected);
        // The state 3 from the finance term reaches the interest inputs as a known cell, and the
        // next check follows the same 3 to the league nation term.
        EXPECT_EQ(seen.inputs_cell_seen, (StateCell{.known = 1, .value = 3}));
        EXPECT_EQ(seen.state_seen, 3);

        // Flags 0x20, 0x800 and 0x10 with one competition: no interest inputs, objectives walk, ring term
        // or person team term; mode 5: no slot 9.
        Spec quiet;
        // 0x830 is 0x800, 0x20 and 0x10 together.
        quiet.flags = 0x830;
        quiet.mode = 5;
        ClubGame plain(quiet, build);
        Stubs few;
        EXPECT_EQ(evaluate(plain, few, stub_terms()), "0");
        // Some names are absent because of the data and not the flags: there is no team club to
        // compare, no link to scan, a current club that does not qualify, and rules and list entry
        // answers of 0, so the person's value is not read.
        std::vector<std::string> skipped = {"person_team_club",
                                            "record_jump_table",
                                            "slot 1",
                                            "slot 2",
                                            "slot 3",
                                            "club_team_contract",
                                            "relations_entry",
                                            "person_nation_dates",
                                            "competition_id_entry cur",
                                            "club_finance_nation",
                                            "loan_contract_block",
                                            "slot 5",
                                            "slot 6",
                                            "slot 7",
                                            "eval_person_contract",
                                            "slot 8",
                                            "own_club_nation",
                                            "person_league_nation",
                                            "person_relations",
                                            "slot 11",
                                            "club_person_relations",
                                            "slot 12",
                                            "slot 13",
                                            "person_links_nation",
                                            "club_city_nationality",
                                            "slot 14",
                                            "slot 15",
                                            "cur_finance_flag_term",
                                            "club_objectives_term",
                                            "contract_competition_nation",
                                            "slot 16",
                                            "club_relations_form",
                                            "manager_records",
                                            "club_objective_test",
                                            "club_teams_manager",
                                            "slot 18",
                                            "slot 19",
                                            "human_manager_mode_term"};
        EXPECT_EQ(few.calls, skipped);
    }
}

TEST(ClubEvaluator, FlagBit4AsksTheInterestInputsOnlyForClubsOfTwoCompetitions) {
    for (Build build : gate1_fixture::BUILDS) {
        Spec spec;
        spec.flags = 0x10;
        spec.first_team = true; // the club's first team plays in no competition; the current club has none
        ClubGame game(spec, build);
        // Neither club has a competition here, and two times none counts as the same one, so under
        // bit 4 the interest inputs are not asked.
        Stubs same;
        EXPECT_EQ(evaluate(game, same, stub_terms()), "0");
        EXPECT_EQ(std::count(same.calls.begin(), same.calls.end(), "eval_club_interest_inputs"), 0);

        // A competition of the club's first team differs from the current club's none.
        const std::uint64_t team =
            *read_u64(game.m.memory, *read_u64(game.m.memory, game.context.club + 0x18, ""), "");
        game.m.writer.write_u64(team + 0x50, game.m.object(0x100));
        Stubs different;
        EXPECT_EQ(evaluate(game, different, stub_terms()), "0");
        EXPECT_EQ(std::count(different.calls.begin(), different.calls.end(), "eval_club_interest_inputs"), 1);
    }
}

TEST(ClubEvaluator, FlagBit3LetsThePersonTeamTermRunOnTheClubsOrTheContractsByte) {
    struct ByteCase {
        std::uint8_t club_16a;
        std::uint8_t contract_c3;
        bool runs;
    };
    // Either byte is enough, but it has to be exactly 1: the last row has 2 in both and the term
    // does not run.
    const ByteCase cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}, {2, 2, false}};
    for (Build build : gate1_fixture::BUILDS)
        for (const ByteCase& c : cases) {
            Spec spec;
            // Without bit 3 the term runs regardless of these bytes, as slot 10 in the full term
            // list shows.
            spec.flags = 0x8;
            spec.club_16a = c.club_16a;
            spec.contract_c3 = c.contract_c3;
            ClubGame game(spec, build);
            Stubs seen;
            EXPECT_EQ(evaluate(game, seen, stub_terms()), "0");
            EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), "slot 10"), c.runs ? 1 : 0)
                << int{c.club_16a} << " " << int{c.contract_c3};
        }
}

// Standing 250 adds 5000, so 1000 becomes 6000. Standing 850 raises the score to at least 30000:
// 20000 becomes 30000, while 35000 is already higher and stays.
TEST(ClubEvaluator, TheHumanManagersJobEndsTheEvaluation) {
    struct EndCase {
        const char* name;
        std::int16_t standing;
        std::int32_t score;
        const char* expected;
    };
    // Standings 250 and 850 lead to the targets 0x37576fb (+5000) and 0x375770d (at least 30000).
    const EndCase cases[] = {
        {"+5000", 250, 1000, "6000"},
        {"35000 stays", 850, 35'000, "35000"},
        {"20000 becomes 30000", 850, 20'000, "30000"},
    };
    ClubEvaluatorTerms terms = stub_terms();
    // Puts the real term back in place of its stub, so the manager, his item about the person and
    // the jump table in memory are actually read. The other terms stay stubbed.
    terms.human_manager_mode_term = club_evaluator_terms().human_manager_mode_term;
    for (Build build : gate1_fixture::BUILDS)
        for (const EndCase& c : cases) {
            Spec spec;
            spec.manager_standing = c.standing;
            ClubGame game(spec, build);
            Stubs seen;
            // Sets the score just before the end. Slots 18 and 19 pass it on unchanged, so the
            // human manager term works on exactly this number.
            seen.teams_manager_score = c.score;
            EXPECT_EQ(evaluate(game, seen, terms), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
}

TEST(ClubEvaluator, ThePersonBaseAndTheCurrentClubBoundTheWalk) {
    ClubGame game({}, Build::Reference);
    Stubs seen;
    EvalContext no_person = game.context;
    // An address where no person was laid out. The first read through it fails, and the expected
    // text names that read.
    no_person.person = 0x10;
    // The helper evaluate takes the context from the game, so with an altered context the pointer
    // has to be set and cleared by hand.
    stubs = &seen;
    const ClubEvalOps ops = stub_ops();
    EXPECT_EQ(outcome(club_evaluator_with(game.m.memory, no_person, ops, stub_terms())), "person vbtable");
    stubs = nullptr;

    // The current club's links vector is read with the layer's bounds.
    Spec spec;
    // One link gives the list a real start address, from which the next write derives a false end.
    spec.links = {{.flags_1c = 0}};
    ClubGame bounded(spec, Build::Reference);
    // Puts the end 4 bytes after the start, which is not a whole number of 8-byte entries. The
    // evaluator must answer with an error rather than read a partial entry.
    bounded.m.writer.write_u64(bounded.current + 0x120,
                               *read_u64(bounded.m.memory, bounded.current + 0x118, "") + 4);
    Stubs links;
    EXPECT_EQ(evaluate(bounded, links, stub_terms()), "CUR links");
}

// Runs club_evaluator itself, with its own table of terms, where the other tests hand in a table.
// Both situations end at an early check, so they need none of the data the real scoring terms
// would read.
TEST(ClubEvaluator, TheProductionTermsRefuseAPersonWithoutAFullContract) {
    for (Build build : gate1_fixture::BUILDS) {
        Spec spec;
        spec.contract = false;
        ClubGame game(spec, build);
        Stubs seen;
        // The ops are still stubs, so the pointer has to be valid for both evaluations below and
        // is cleared only after the second.
        stubs = &seen;
        const ClubEvalOps ops = stub_ops();
        EXPECT_EQ(outcome(club_evaluator(game.m.memory, game.context, ops)), NO_FULL_CONTRACT)
            << gate1_fixture::build_name(build);
        Spec ruled_out;
        ruled_out.byte_21 = 0x80;
        ClubGame out(ruled_out, build);
        // The person is under a full contract here, so the -100000 comes from the byte and not
        // from the contract check.
        EXPECT_EQ(outcome(club_evaluator(out.m.memory, out.context, ops)), "-100000")
            << gate1_fixture::build_name(build);
        stubs = nullptr;
    }
}

} // namespace
} // namespace tessary::interest27::native::club_evaluator_test
