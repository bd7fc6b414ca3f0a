/*
 * Scores one club for one person as a 32-bit number, or refuses where a branch is not carried out.
 * Gates come first: they settle the person's contract and present club, and may answer at once
 * with a score or a ruling out. After them a running score passes from term to term in a fixed
 * order, each result being the next one's input, and the last term's result is the answer. Terms
 * come from two tables, one handed in by the caller and one built here from the production
 * routines. Besides the score, the steps share the decided current club, the contract and a state
 * cell that must be known before its value is used.
 */
#include "interest27/native/club_evaluator.hpp"

#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_city_nationality.hpp"
#include "interest27/native/club_finance_term.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_interest_inputs.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/club_link_chain.hpp"
#include "interest27/native/club_objective_test.hpp"
#include "interest27/native/club_relations_form.hpp"
#include "interest27/native/club_team_contract.hpp"
#include "interest27/native/competition_season_gate.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/home_return.hpp"
#include "interest27/native/loan_term.hpp"
#include "interest27/native/manager_details.hpp"
#include "interest27/native/manager_records.hpp"
#include "interest27/native/nation_change.hpp"
#include "interest27/native/person_contract_term.hpp"
#include "interest27/native/person_evaluator.hpp"
#include "interest27/native/person_records.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/shared_queries.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_eval {

// Bit 2 of the flags skips only the sign test on byte +0x21 of the person's base; the tests of the
// contract's presence and kind run either way.
constexpr std::uint16_t SKIP_CONTRACT_CHECKS = 0x4;
// With bit 3 set, slot 10 runs only if a byte of the club or of the contract is 1. With it clear,
// neither byte is read.
constexpr std::uint16_t CLUB_LEAGUE_BYTE_CHECK = 0x8;
// Bit 4 does two things: the interest inputs are asked only when the two clubs' first-team
// competitions differ, and the contract ring term is left out altogether.
constexpr std::uint16_t SAME_COMPETITION_ONLY = 0x10;
// Tested before bit 3, so flags of 0x28 skip slot 10 without reading the bytes that bit 3 asks
// about.
constexpr std::uint16_t SKIP_PERSON_TEAM_COMPETITION = 0x20;
constexpr std::uint16_t SKIP_TEAMS_OBJECTIVES = 0x800;

constexpr std::uint8_t FULL_CONTRACT_KIND = 0;
// In this mode slot 9 is not called, so the state cell keeps what the earlier steps left in it.
constexpr std::uint8_t MODE_WITHOUT_NATION_STATE = 5;

// These two addresses are relative to the module and go through global_address before they are
// read.
constexpr std::uint64_t CHECKED_COMPETITION_SWITCH = 0x581c353;
constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint32_t CHECKED_COMPETITION_ID = 40;

// Either of these two nation ids selects kind 6 for the level check of the current club; other ids
// select kind 7.
constexpr std::uint32_t LEVEL_CASE_NATION_A = 788;
constexpr std::uint32_t LEVEL_CASE_NATION_B = 796;
constexpr std::uint8_t LEVEL_CASE_OF_THOSE_NATIONS = 6;
constexpr std::uint8_t LEVEL_CASE_OTHERWISE = 7;

constexpr std::uint8_t LINK_TYPE_SKIPPED_A = 17;
constexpr std::uint8_t LINK_TYPE_SKIPPED_B = 24;
// The two skip masks apply to fields of different width: this one to the byte at +0x15, the next
// to the 32-bit word at +0x1c, which also holds the record bit.
constexpr std::uint8_t LINK_SKIP_BIT_15 = 0x20;
constexpr std::uint32_t LINK_SKIP_BIT_1C = 0x40000000;
constexpr std::uint32_t LINK_RECORD_BIT = 0x2;
constexpr std::uint8_t RECORD_TYPE_NONE = 0xff;
// Returned as the whole evaluation, not added to a running score, so no later term changes it.
constexpr std::int32_t LINKED_CLUB_SCORE = 10'000;

// The comparison is strict: -2000 ends the evaluation with that score, while -1999 goes on as the
// starting score.
constexpr std::int32_t RING_SCORE_ANSWERS_BELOW = -1'999;
// Same value as SCORE_RULED_OUT but used with a strict comparison. Later steps test with >=
// instead, so a score exactly equal to it fails the early tests and passes the later ones. Keep
// the two forms apart when moving steps.
constexpr std::int32_t GOING_ON_ABOVE = SCORE_RULED_OUT;

// Ages below 29 count one point a year around the pivot, and from 29 on 5000 points a year. The
// pivot is one less than the limit, so the first age of the steep side already gives 5000.
constexpr std::int32_t YOUNG_BELOW = 29;
constexpr std::int32_t AGE_PIVOT = 28;
constexpr std::int32_t OLDER_POINTS_PER_YEAR = 5'000;

// Each refusal names the address and the branch at which the evaluation stopped, so a caller can
// tell them apart. A refusal is not a score and must not be read as ruled out.
constexpr Refusal NO_FULL_CONTRACT{"0x3756183: person vt+0x228 / vt+0x3f0 (no FULL contract) not ported"};
constexpr Refusal CHECKED_COMPETITION{"0x375646a: 0x3758530 (type-0x28 competition) not ported"};
constexpr Refusal HISTORY_BLOCK{"0x375663c: CLUB +0x108 history block (0x375663c-0x3756f54) not ported"};
constexpr Refusal STATE_UNKNOWN{"STATE unknown (0xec1620 path)"};
constexpr Refusal MANAGER_FLAG{"0x37572d8: 0x1149da0 (0x1631f20 true) not ported"};

// Translates the address with to_build_rva before adding the module base, so callers pass the
// constants as they are written above.
std::uint64_t global_address(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// The competition check of the club's first team: a competition of id 40 whose nation entry's byte +0x566
// is not negative leads into a branch that is not carried out. Any condition not met skips the check.
Ported<void> checked_competition(const reader::MemorySource& source, const EvalContext& context) {
    // Returning an empty success means that the evaluation goes on; this function changes no score
    // and can only let through or refuse.
    const std::optional<std::uint64_t> team = TRY(club_first_team(source, context.club));
    if (!team) return {};
    if (TRY(read_u8(source, global_address(context.module_base, CHECKED_COMPETITION_SWITCH),
                    "G 0x581c353")) != 1)
        return {};
    const std::uint8_t date_mode =
        TRY(read_u8(source, global_address(context.module_base, DATE_MODE), "G 0x581c351"));
    if (date_mode == 1 || date_mode == 2) return {};
    // Both pointers are read before either is tested, because +0x30 decides whether the
    // competition at +0x50 may be taken directly.
    const std::uint64_t at_50 = TRY(read_u64(source, *team + 0x50, "team0 +0x50"));
    const std::uint64_t at_30 = TRY(read_u64(source, *team + 0x30, "team0 +0x30"));
    std::uint64_t competition = 0;
    // The competition at +0x50 wins only if +0x30 is set and its id is 40. For example, with id 40
    // at +0x50 and id 12 at +0x58, a set +0x30 picks the first, while a zero +0x30 picks the
    // second, whose id then ends the check.
    if (at_50 != 0 && at_30 != 0 &&
        TRY(read_u32(source, at_50 + 0xc, "competition +0xc")) == CHECKED_COMPETITION_ID) {
        competition = at_50;
    } else {
        const std::uint64_t at_58 = TRY(read_u64(source, *team + 0x58, "team0 +0x58"));
        // The fallback prefers +0x58 and uses +0x50 only when that is 0. The id must be tested
        // again here, since +0x50 may have been passed over for its id or for the missing +0x30.
        competition = at_58 != 0 ? at_58 : at_50;
        if (competition == 0) return {};
        if (TRY(read_u32(source, competition + 0xc, "competition +0xc")) != CHECKED_COMPETITION_ID) return {};
    }
    const std::uint64_t nation = TRY(read_u64(source, competition + 0x60, "competition +0x60"));
    if (nation == 0) return {};
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "competition +0xf9"));
    // The index byte picks one of the nation's 8-byte entries: index 3 reads the pointer at 0x108
    // + 24 = 0x120.
    const std::uint64_t entry =
        TRY(read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "competition entry"));
    // The byte is compared as signed, so this tests its top bit: 0x7f is 127 and refuses, 0x80 is
    // -128 and goes on.
    if (static_cast<std::int8_t>(TRY(read_u8(source, entry + 0x566, "entry +0x566"))) >= 0)
        return refuse(CHECKED_COMPETITION);
    return {};
}

// The scan of the current club's links toward the evaluated club: 10000 when a link to it, marked for the
// person's record, finds no record of his that ends the scan; nothing otherwise.
Ported<std::optional<std::int32_t>> linked_club_score(const reader::MemorySource& source,
                                                      const EvalContext& context,
                                                      const ClubEvaluatorTerms& terms, std::uint64_t current,
                                                      std::uint64_t b8) {
    // The vector holds 8-byte pointers to links. With no links the loop does not run and the scan
    // gives nothing.
    const GameVector links = TRY(read_vector(source, current + 0x118, 8, "CUR links"));
    for (std::uint64_t i = 0; i < links.count; ++i) {
        const std::uint64_t link = TRY(read_u64(source, links.begin + 8 * i, "CUR link"));
        const std::uint8_t type = TRY(read_u8(source, link + 0x30, "link type"));
        // A skipped link does not end the scan, even if it names the evaluated club; the tests for
        // the club must therefore stay below the three skips.
        if (type == LINK_TYPE_SKIPPED_A || type == LINK_TYPE_SKIPPED_B) continue;
        if ((TRY(read_u8(source, link + 0x15, "link +0x15")) & LINK_SKIP_BIT_15) != 0) continue;
        const std::uint32_t w = TRY(read_u32(source, link + 0x1c, "link +0x1c"));
        if ((w & LINK_SKIP_BIT_1C) != 0) continue;
        // The first unskipped link that names the club decides the result: both outcomes return,
        // so link order matters and later links are not looked at.
        if (TRY(read_u64(source, link, "link +0")) == context.club) {
            if ((w & LINK_RECORD_BIT) == 0) return std::nullopt;
            // The lookup is made only for a link with the record bit. No record at all gives
            // 10000, as does a record whose type is not 0xff; only a record of type 0xff gives
            // nothing.
            const std::uint64_t record = TRY(terms.person_record_lookup(source, context, b8, current));
            if (record != 0 && TRY(read_u8(source, record + 0x29, "record type")) == RECORD_TYPE_NONE)
                return std::nullopt;
            return LINKED_CLUB_SCORE;
        }
        // The club in the link's second place also ends the scan, but with no score. A link that
        // names it in neither place lets the scan go on.
        if (TRY(read_u64(source, link + 8, "link +8")) == context.club) return std::nullopt;
    }
    return std::nullopt;
}

// The evaluated club's history block: its last entry with a byte +0x18 of 0 leads into a branch that is not
// carried out.
Ported<void> history_block(const reader::MemorySource& source, std::uint64_t club) {
    // A missing block and an empty list both let the evaluation go on. The emptiness test must
    // precede the read at end - 8, which would otherwise fall before the first entry.
    const std::uint64_t history = TRY(read_u64(source, club + 0x108, "CLUB +0x108"));
    if (history == 0) return {};
    const std::uint64_t end = TRY(read_u64(source, history + 0x150, "history end"));
    const std::uint64_t begin = TRY(read_u64(source, history + 0x148, "history begin"));
    if (end == begin) return {};
    const std::uint64_t last = TRY(read_u64(source, end - 8, "history last"));
    if (TRY(read_u8(source, last + 0x18, "history last +0x18")) == 0) return refuse(HISTORY_BLOCK);
    return {};
}

// Whether the person's team and competition term (slot 10) runs under flag bit 3.
Ported<bool> league_byte_lets_through(const reader::MemorySource& source, std::uint64_t club,
                                      std::uint64_t contract) {
    // The club's byte is enough by itself; the contract's byte is read only when the club's is not
    // 1. Values other than 1, including other non-zero ones, do not count.
    if (TRY(read_u8(source, club + 0x16a, "CLUB +0x16a")) == 1) return true;
    return TRY(read_u8(source, contract + 0xc3, "contract +0xc3")) == 1;
}

// The production terms in the calling form of the evaluator's table.
Ported<std::uint8_t> contract_kind_term(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t contract) {
    return contract_vt88(source, context.module_base, contract);
}

Ported<std::uint64_t> team_club_term(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t b8) {
    return person_team_club(source, context.module_base, b8);
}

// The wrappers spread the context over the arguments a routine takes. Here the current club comes
// before the evaluated one; both are plain 64-bit addresses, so swapping them would still compile.
Ported<std::int32_t> record_term(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t current) {
    return record_jump_table(source, context.module_base, context.person, current, context.club, context.mode,
                             context.fifth_argument());
}

// Fixes the four arguments after the context, so the evaluator can ask for the estimate with the
// context alone.
Ported<std::int32_t> estimate_term(const reader::MemorySource& source, const EvalContext& context) {
    return rater_estimate(source, context, 1, 0, false, false);
}

Ported<std::int32_t> level_term(const reader::MemorySource& source, const EvalContext& context,
                                std::uint64_t current, std::uint8_t kind) {
    return club_level_check(source, context.module_base, current, context.person, kind);
}

// The table's form has no evaluated club among its arguments; it is taken from the context and
// placed before the current club, which the table's caller passes last.
Ported<std::uint64_t> record_lookup_term(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t b8, std::uint64_t current) {
    return person_record_lookup(source, context.module_base, b8, context.club, current);
}

Ported<std::int32_t> relations_term(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t current, std::int32_t score) {
    return relations_entry(source, context.club, current, context.person, score);
}

Ported<std::uint8_t> competition_term(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t club) {
    return competition_id_entry(source, context, club);
}

// The age is reckoned for the context's day and year, not for today's date.
Ported<std::uint8_t> age_term(const reader::MemorySource& source, const EvalContext& context) {
    return person_age(source, context.person, context.module_base, context.day, context.year);
}

// The cell is passed on by reference, so what the routine writes to it is seen by the evaluator's
// later steps.
Ported<std::int32_t> interest_inputs_term(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint64_t current, std::uint64_t contract, StateCell& cell,
                                          std::int32_t score) {
    return eval_club_interest_inputs(source, context, current, contract, context.mode,
                                     context.fifth_argument(), context.search_context(), cell, score);
}

Ported<std::int32_t> league_nation_term(const reader::MemorySource& source, const EvalContext& context,
                                        std::int32_t state, std::int32_t score) {
    return person_league_nation(source, context, context.mode, state, score);
}

Ported<std::int32_t> person_relations_term(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t current, std::int32_t score) {
    return person_relations(source, current, context, score);
}

Ported<std::int32_t> links_nation_term(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t current, std::int32_t score) {
    return person_links_nation(source, current, context, score);
}

// Returns the score together with a mark telling whether the term applied; the evaluator needs
// both to choose its next step.
Ported<AppliedScore> finance_flag_term(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t current, std::int32_t score) {
    return cur_finance_flag_term(source, context.module_base, context.person, current, score);
}

Ported<std::int32_t> objectives_term(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t current, std::int32_t score) {
    return club_objectives_term(source, context.module_base, context.person, current, score);
}

Ported<std::int32_t> relations_form_term(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t current, std::int32_t score) {
    return club_relations_form(source, current, context, score);
}

Ported<std::int32_t> objective_test_term(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t current, std::int32_t score) {
    return club_objective_test(source, current, context, score);
}

Ported<std::int32_t> manager_records_term(const reader::MemorySource& source, const EvalContext& context,
                                          std::int32_t score) {
    return manager_records(source, context, score);
}

Ported<std::int32_t> teams_manager_term(const reader::MemorySource& source, const EvalContext& context,
                                        std::int32_t score) {
    return club_teams_manager(source, context, score);
}

Ported<std::int32_t> c260_term(const reader::MemorySource& source, const EvalContext& context) {
    return person_c260(source, context.person);
}

// Routines whose signature already fits stand here directly, the others through the wrappers
// above. The entries must keep the order in which the struct declares its members, as designated
// initializers require. A pointer member left out would be null, and the evaluator calls its terms
// without testing them.
constexpr ClubEvaluatorTerms PRODUCTION_TERMS{
    .person_vbase_path = person_vbase_path,
    .contract_vt88 = contract_kind_term,
    .person_team_club = team_club_term,
    .record_jump_table = record_term,
    .rater_estimate = estimate_term,
    .club_level_check = level_term,
    .person_record_lookup = record_lookup_term,
    .club_team_contract = club_team_contract,
    .relations_entry = relations_term,
    .person_nation_dates = person_nation_dates,
    .competition_id_entry = competition_term,
    .person_age = age_term,
    .club_finance_nation = club_finance_nation,
    .eval_club_interest_inputs = interest_inputs_term,
    .loan_contract_block = loan_contract_block,
    .contract_ring_term = contract_ring_term,
    .eval_person_contract = eval_person_contract,
    .own_club_nation = own_club_nation,
    .person_league_nation = league_nation_term,
    .person_relations = person_relations_term,
    .club_person_relations = club_person_relations,
    .person_links_nation = links_nation_term,
    .club_city_nationality = club_city_nationality,
    .cur_finance_flag_term = finance_flag_term,
    .club_objectives_term = objectives_term,
    .contract_competition_nation = contract_competition_nation,
    .club_relations_form = relations_form_term,
    .manager_records = manager_records_term,
    .club_objective_test = objective_test_term,
    .club_teams_manager = teams_manager_term,
    .human_manager_mode_term = human_manager_mode_term,
    .person_c260 = c260_term,
};

} // namespace club_eval
} // namespace

// The table has static storage, so the reference stays valid for the whole run.
const ClubEvaluatorTerms& club_evaluator_terms() {
    return club_eval::PRODUCTION_TERMS;
}

// Binds the production terms; the work is done in club_evaluator_with, which takes the terms as an
// argument so that another table can be put in their place.
Ported<std::int32_t> club_evaluator(const reader::MemorySource& source, const EvalContext& context,
                                    const ClubEvalOps& ops) {
    return club_evaluator_with(source, context, ops, club_evaluator_terms());
}

// Runs the whole evaluation with the given tables. A return before the running score starts is a
// final answer. Once it has started, a low score does not end the evaluation: it switches off some
// steps while others still receive it.
Ported<std::int32_t> club_evaluator_with(const reader::MemorySource& source, const EvalContext& context,
                                         const ClubEvalOps& ops, const ClubEvaluatorTerms& terms) {
    using namespace club_eval;
    const std::uint64_t person = context.person;
    const std::uint64_t club = context.club;
    const std::uint16_t flags = context.flags;

    // Two different base parts of the person are used: the contract pointer is read from p, while
    // the record, team and veto lookups take b8, which lies 8 bytes past the base found through
    // the other table entry.
    const std::uint64_t p = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    const std::uint64_t b8 = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]")) + 8;

    // The person's contract with the club of the club's first team: only a refusal of its kind counts.
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    if (team0 && *team0 != 0) {
        const std::uint64_t team_club = TRY(read_u64(source, *team0 + 0x30, "team0 +0x30"));
        const std::uint64_t held = TRY(terms.person_vbase_path(source, context, team_club));
        if (held != 0) TRY_VOID(terms.contract_vt88(source, context, held));
    }

    if ((flags & SKIP_CONTRACT_CHECKS) == 0) {
        const std::uint64_t b = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]"));
        // The top bit of the byte rules the club out: 0x80 does, 0x7f does not. The offset counts
        // from the base itself, so it is +0x19 seen from b8.
        if (static_cast<std::int8_t>(TRY(read_u8(source, b + 0x21, "person-sub −8 +0x21"))) < 0)
            return SCORE_RULED_OUT;
    }

    // At this point a missing contract or one of another kind refuses, because the answer for such
    // a person depends on a branch that is not carried out.
    const std::uint64_t k = TRY(read_u64(source, p + 0x88, "person contract"));
    if (k == 0 || TRY(terms.contract_vt88(source, context, k)) != FULL_CONTRACT_KIND)
        return refuse(NO_FULL_CONTRACT);

    const std::uint64_t contract_team = TRY(read_u64(source, k + 0x18, "contract +0x18 team"));
    if (contract_team == 0) return SCORE_RULED_OUT;
    // The current club stays 0 when the team's byte +0x2f is not 0, so the steps below may be
    // handed a current club of 0.
    std::uint64_t current = 0;
    if (TRY(read_u8(source, contract_team + 0x2f, "team +0x2f")) == 0)
        current = TRY(read_u64(source, contract_team + 0x30, "team +0x30"));

    const std::uint64_t other = TRY(terms.person_team_club(source, context, b8));
    // A result other than 0 is the final answer, returned before the current club can be replaced
    // below.
    if (const std::int32_t r = TRY(terms.record_jump_table(source, context, current)); r != 0) return r;

    // A club the person's team belongs to, tied to the current club, takes its place when the person's
    // estimate falls short of the level the current club asks.
    if (other != 0 && other != current && TRY(ops.club_links_entry(source, context, other, current)) == 1) {
        const std::int32_t estimate = TRY(terms.rater_estimate(source, context));
        // The level asked depends on the current club's nation, so it must be read before that
        // club is replaced.
        const std::uint64_t nation = TRY(read_u64(source, current + 0xd8, "CUR nation"));
        const std::uint32_t nation_id = TRY(read_u32(source, nation + 0xc, "CUR nation id"));
        const std::uint8_t kind = nation_id == LEVEL_CASE_NATION_A || nation_id == LEVEL_CASE_NATION_B
                                      ? LEVEL_CASE_OF_THOSE_NATIONS
                                      : LEVEL_CASE_OTHERWISE;
        // Strictly less: an estimate of 110 against a level of 120 moves to the other club, 120
        // against 120 keeps the present one. From here on the terms see only the chosen club,
        // which may now be the evaluated club itself.
        if (estimate < TRY(terms.club_level_check(source, context, current, kind))) current = other;
    }

    // Read again, and k2 rather than k goes to the later terms. Here a missing contract or another
    // kind rules the club out instead of refusing.
    const std::uint64_t k2 = TRY(read_u64(source, p + 0x88, "person contract"));
    if (k2 == 0 || TRY(terms.contract_vt88(source, context, k2)) != FULL_CONTRACT_KIND)
        return SCORE_RULED_OUT;

    // Gives no score; it stands here so that its refusal comes before the answers of the checks
    // below.
    TRY_VOID(checked_competition(source, context));

    if (const std::int32_t r = TRY(ops.club_cur_teams_check(source, context, current)); r != 0) return r;
    if (const std::int32_t r = TRY(ops.club_cur_competition_check(source, context, current)); r != 0)
        return r;

    // A club is not scanned for links to itself. A found score ends the evaluation before the
    // contract ring is asked.
    if (club != current) {
        if (const std::optional<std::int32_t> linked =
                TRY(linked_club_score(source, context, terms, current, b8)))
            return *linked;
    }

    // The ring's score is the start of the running score. It is kept apart as s3 because two more
    // gates must pass before it is used.
    const std::int32_t s3 = TRY(ops.contract_ring_score(source, context, k2, current));
    if (s3 < RING_SCORE_ANSWERS_BELOW) return s3;

    if (const std::int32_t r = TRY(terms.club_team_contract(source, context, current, k2)); r != 0) return r;

    if (TRY(club_relation_veto(source, club, b8))) return SCORE_RULED_OUT;

    std::int32_t s = TRY(terms.relations_entry(source, context, current, s3));
    // The block is looked at only while the score is above ruled out, so a club already ruled out
    // does not refuse on its account.
    if (s > GOING_ON_ABOVE) TRY_VOID(history_block(source, club));
    s = TRY(terms.person_nation_dates(source, context, s));

    if (current != 0 && s > GOING_ON_ABOVE &&
        TRY(terms.competition_id_entry(source, context, current)) == 1 &&
        TRY(terms.competition_id_entry(source, context, club)) == 1) {
        // Reached only when both clubs pass the competition test. Age 20 adds 20 - 28 = -8, age 28
        // adds 0, age 29 adds 5000 and age 33 adds 5 * 5000 = 25000.
        const std::int32_t a = TRY(terms.person_age(source, context));
        s = wrapping_add(s, a < YOUNG_BELOW ? a - AGE_PIVOT : (a - AGE_PIVOT) * OLDER_POINTS_PER_YEAR);
    }

    // The finance term takes f as well as the score, and the cell is filled from f afterwards;
    // building the cell before the call would lose what the term wrote. If it writes nothing, the
    // cell starts as a known 0.
    std::int32_t f = 0;
    s = TRY(terms.club_finance_nation(source, context, k2, f, s));
    StateCell cell{.known = 1, .value = f};

    // With bit 4 clear the inputs are asked and no competition is read. With it set, two equal
    // competitions leave them out, and both the score and the cell stay as they are.
    bool ask_inputs = (flags & SAME_COMPETITION_ONLY) == 0;
    if (!ask_inputs) {
        // The club's competition is read before the current club's.
        const std::uint64_t club_competition = TRY(club_first_team_competition(source, club));
        ask_inputs = club_competition != TRY(club_first_team_competition(source, current));
    }
    if (ask_inputs) s = TRY(terms.eval_club_interest_inputs(source, context, current, k2, cell, s));

    if ((flags & SKIP_TEAMS_OBJECTIVES) == 0) s = TRY(ops.walk_club_teams_objectives(source, context, s));
    s = TRY(terms.loan_contract_block(source, context, s));

    if ((flags & SAME_COMPETITION_ONLY) == 0 && s > GOING_ON_ABOVE) {
        // The contract pointer is read once more for this term; a 0 here just skips it.
        if (const std::uint64_t k3 = TRY(read_u64(source, p + 0x88, "person contract")); k3 != 0) {
            const AppliedScore ring =
                TRY(terms.contract_ring_term(source, context, ops.jump_table_target, p, k3, s));
            // A term that did not apply leaves the running score alone, whatever score it carries.
            if (ring.applied) s = ring.score;
        }
    }

    // This table routine is a different one from the person_links_nation term further down; both
    // take part in the score.
    s = TRY(ops.walk_person_links_nation(source, context, current, s));
    s = TRY(ops.person_c262(source, context, current, context.mode, s));
    if (s > GOING_ON_ABOVE) {
        // An absent penalty takes nothing off. With a score of 500 and a penalty of 200 the next
        // step gets 300.
        if (const std::optional<std::int32_t> penalty = TRY(ops.contract_ring_penalty(source, context)))
            s = wrapping_sub(s, *penalty);
    }

    s = TRY(terms.eval_person_contract(source, context, current, k2, s));
    s = TRY(ops.contract_bonus_entry(source, context, k2, s));
    if (context.mode != MODE_WITHOUT_NATION_STATE)
        s = TRY(ops.club_nation_state(source, context, current, cell, s));
    s = TRY(terms.own_club_nation(source, context, s));

    // Must come after the interest inputs and slot 9, since both can change the cell. A value that
    // is not known may not reach the next term, so the evaluation refuses instead of using it.
    if (cell.known != 1) return refuse(STATE_UNKNOWN);
    s = TRY(terms.person_league_nation(source, context, cell.value, s));

    // Flags of 0 run the term, 0x8 lets the two bytes decide, and 0x20 leaves it out whatever bit
    // 3 says.
    if ((flags & SKIP_PERSON_TEAM_COMPETITION) == 0 &&
        ((flags & CLUB_LEAGUE_BYTE_CHECK) == 0 || TRY(league_byte_lets_through(source, club, k2))))
        s = TRY(ops.eval_person_team_competition(source, context, s));

    s = TRY(terms.person_relations(source, context, current, s));
    s = TRY(ops.person_links_relations(source, context, current, k2, s));
    s = TRY(terms.club_person_relations(source, context, s));
    s = TRY(ops.cur_club_bonus_entry(source, context, current, s));

    // A person_c260 result of 150 adds 300 here. It is asked only after the rules answer 1.
    if (s > GOING_ON_ABOVE && TRY(ops.rules_entry(source, context, current)) == 1)
        s = wrapping_add(s, wrapping_mul(2, TRY(terms.person_c260(source, context))));

    s = TRY(terms.person_links_nation(source, context, current, s));
    s = TRY(terms.club_city_nationality(source, context, current, s));

    // From here the tests include a score equal to ruled out, so such a score can still lead to a
    // refusal here.
    if (s >= SCORE_RULED_OUT && TRY(ops.manager_flag_check(source, context, current)) == 1)
        return refuse(MANAGER_FLAG);
    s = TRY(ops.youth_age_term(source, context, current, s));

    if (s >= SCORE_RULED_OUT) {
        // Objectives are skipped only when the finance term applied and brought the score below
        // ruled out; that score then stands. Otherwise they start from finance.score, not from s,
        // so a change the finance term made is carried along.
        const AppliedScore finance = TRY(terms.cur_finance_flag_term(source, context, current, s));
        if (finance.score >= SCORE_RULED_OUT || !finance.applied)
            s = TRY(terms.club_objectives_term(source, context, current, finance.score));
        else
            s = finance.score;
    }

    s = TRY(terms.contract_competition_nation(source, context, current, s));

    // A result of 150 adds 1200. This is separate from the doubling above, so a person who meets
    // both conditions gets ten times the value in all.
    if (s >= SCORE_RULED_OUT && TRY(ops.person_list_entry_check(source, context, current)) == 1)
        s = wrapping_add(s, wrapping_mul(8, TRY(terms.person_c260(source, context))));

    // These six steps run whatever the score is, so a ruled-out score reaches them too and may be
    // changed by them.
    s = TRY(terms.club_relations_form(source, context, current, s));
    s = TRY(terms.manager_records(source, context, s));
    s = TRY(terms.club_objective_test(source, context, current, s));
    s = TRY(terms.club_teams_manager(source, context, s));
    s = TRY(ops.candidate_offer_path(source, context, s));
    s = TRY(ops.contract_inputs_bonus_entry(source, context, s));

    // The last term's result, score or refusal, is handed back as it is.
    return terms.human_manager_mode_term(source, context, s);
}

} // namespace tessary::interest27::native
