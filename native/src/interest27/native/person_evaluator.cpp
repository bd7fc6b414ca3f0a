/*
 * Runs early checks and then score terms in a fixed order to rate a club for a person. An early
 * check can end the run with the ruled-out score or with a term's own non-zero answer. After that,
 * one running score passes from term to term, and a low score no longer ends the run, though two
 * steps test it. A second value travels in a StateCell from the finance term through the level
 * term to two later terms, which need it to be known. Any failed read or term ends the run with
 * its refusal, which is a separate outcome from a score.
 */
#include "interest27/native/person_evaluator.hpp"

#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/candidate_offer.hpp"
#include "interest27/native/club_city_nationality.hpp"
#include "interest27/native/club_finance_term.hpp"
#include "interest27/native/club_link_chain.hpp"
#include "interest27/native/club_objective_test.hpp"
#include "interest27/native/club_records_secondary.hpp"
#include "interest27/native/club_relations_form.hpp"
#include "interest27/native/club_team_contract.hpp"
#include "interest27/native/club_teams_objectives.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/home_return.hpp"
#include "interest27/native/loan_term.hpp"
#include "interest27/native/manager_details.hpp"
#include "interest27/native/manager_level.hpp"
#include "interest27/native/manager_records.hpp"
#include "interest27/native/person_links_nation.hpp"
#include "interest27/native/person_records.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/shared_queries.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace person_eval {

constexpr std::uint16_t SKIP_CONTRACT_CHECKS = 0x4;
constexpr std::uint16_t SKIP_TEAMS_OBJECTIVES = 0x800;
constexpr std::uint8_t MODE_WITHOUT_NATION = 2;
// Passed unchanged to both the records term and the league nation term by their wrappers below.
constexpr std::uint8_t MOVE_KIND = 7;
constexpr std::uint32_t UNPORTED_NATION_ID = 390;
constexpr std::uint8_t STATUS_DATED_A = 23;
constexpr std::uint8_t STATUS_DATED_B = 11;
constexpr std::uint16_t STATUS_YEAR_FROM = 1901;
constexpr std::uint32_t STATUS_NO_ID = 0xffffffff;
// At 16 bytes a record this admits 100,000 relations; a longer span is refused before any record
// is read.
constexpr std::uint64_t MAX_RELATIONS_SPAN = 1'600'000;
constexpr std::uint64_t RELATION_SIZE = 16;
constexpr std::int8_t RELATION_VETO_BELOW = -49;
constexpr std::int32_t SCORE_GOING_ON_ABOVE = -100'000;
constexpr std::int32_t YOUNG_BELOW = 29;
constexpr std::int32_t AGE_PIVOT = 28;
constexpr std::int32_t OLDER_POINTS_PER_YEAR = 5'000;

// Whether the person's status record (C +0xe8) rules him out: of kind 23 or 11, dated before 1901 or
// naming an id.
Ported<bool> status_veto(const reader::MemorySource& source, std::uint64_t person) {
    const std::uint64_t status = TRY(read_u64(source, person + 0xe8, "C +0xe8"));
    if (status == 0) return false;
    // Kinds other than 23 and 11 never veto, so the date and the id are read for these two alone.
    const std::uint8_t kind = TRY(read_u8(source, status + 0x37, "status +0x37"));
    if (kind != STATUS_DATED_A && kind != STATUS_DATED_B) return false;
    // The year is tested first and settles the matter: with 1900 the id is not read, while with
    // 1901 or later the veto depends on the id differing from 0xffffffff.
    if (TRY(read_u16(source, status + 0x2a, "status +0x2a")) < STATUS_YEAR_FROM) return true;
    return TRY(read_u32(source, status + 0x14, "status +0x14")) != STATUS_NO_ID;
}

// The production terms in the calling form of the evaluator's table.
Ported<std::int32_t> finance_term(const reader::MemorySource& source, const EvalContext& context,
                                  std::int32_t& state, std::int32_t score) {
    return club_finance_nation(source, context, 0, state, score);
}

// Bridges the evaluator's StateCell and the ManagerFlagPair that the level path works on. The pair
// is copied back before the result is returned, so the cell takes over the changes even when the
// path refuses.
Ported<std::int32_t> level_term(const reader::MemorySource& source, const EvalContext& context,
                                StateCell& cell, std::int32_t score) {
    ManagerFlagPair pair{.validity = static_cast<std::int32_t>(cell.known), .value = cell.value};
    const Ported<std::int32_t> next = manager_level_path(source, context, pair, score);
    cell.known = static_cast<std::uint32_t>(pair.validity);
    cell.value = pair.value;
    return next;
}

Ported<std::uint8_t> age_term(const reader::MemorySource& source, const EvalContext& context) {
    return person_age(source, context.person, context.module_base, context.day, context.year);
}

// Takes the state by value, unlike the finance and level wrappers: from here on the terms can read
// it but not change it for the others.
Ported<std::int32_t> records_secondary_term(const reader::MemorySource& source, const EvalContext& context,
                                            std::int32_t state, std::int32_t score) {
    return club_records_secondary(source, context, context.fifth_argument(), MOVE_KIND, state, score);
}

Ported<std::int32_t> league_nation_term(const reader::MemorySource& source, const EvalContext& context,
                                        std::int32_t state, std::int32_t score) {
    return person_league_nation(source, context, MOVE_KIND, state, score);
}

Ported<std::int32_t> relations_form_term(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score) {
    return club_relations_form(source, 0, context, score);
}

Ported<std::int32_t> objective_term(const reader::MemorySource& source, const EvalContext& context,
                                    std::int32_t score) {
    return club_objective_test(source, 0, context, score);
}

Ported<std::int32_t> manager_records_term(const reader::MemorySource& source, const EvalContext& context,
                                          std::int32_t score) {
    return manager_records(source, context, score);
}

Ported<std::int32_t> teams_manager_term(const reader::MemorySource& source, const EvalContext& context,
                                        std::int32_t score) {
    return club_teams_manager(source, context, score);
}

// Designated initializers must follow the declaration order of PersonEvaluatorTerms. A member left
// out would be a null pointer, and the evaluator calls its entries without testing them. The
// wrappers stand where a routine's own parameters differ from the table's form.
constexpr PersonEvaluatorTerms PRODUCTION_TERMS{
    .prev_club_relations = prev_club_relations,
    .person_nation_dates = person_nation_dates,
    .club_finance_nation = finance_term,
    .manager_level_path = level_term,
    .contract_clauses_entry = contract_clauses_step,
    .club_teams_objectives_entry = club_teams_objectives_entry,
    .loan_contract_block = loan_contract_block,
    .person_age = age_term,
    .person_links_nation_entry = person_links_nation_entry,
    .prev_club_c262 = rejoin_path_club_move,
    .prev_club_person_relations = rejoin_path_relations,
    .prev_club_links_nation = rejoin_path_nation,
    .city_rejoin_entry = city_rejoin_entry,
    .competition_rejoin_entry = competition_rejoin_entry,
    .club_records_secondary = records_secondary_term,
    .own_club_nation = own_club_nation,
    .person_league_nation = league_nation_term,
    .person_relations_links = person_relations_links,
    .club_person_relations = club_person_relations,
    .club_relations_form = relations_form_term,
    .manager_records = manager_records_term,
    .club_objective_test = objective_term,
    .club_teams_manager = teams_manager_term,
    .candidate_offer_path = candidate_offer_path,
};

} // namespace person_eval
} // namespace

Ported<bool> club_relation_veto(const reader::MemorySource& source, std::uint64_t club,
                                std::uint64_t person_sub) {
    using namespace person_eval;
    const std::uint64_t begin = TRY(read_u64(source, club + 0x48, "club relations begin"));
    const std::uint64_t end = TRY(read_u64(source, club + 0x50, "club relations end"));
    // An end before the begin spans more than any vector the game keeps.
    if (end - begin > MAX_RELATIONS_SPAN) return refuse("club relations bounds");
    if (end == begin) return false;
    const std::uint64_t count = (end - begin) / RELATION_SIZE;
    // At least one record is read once the range is not empty: a span of 8 bytes gives a count of
    // 0 but still one pass. Whole records follow in list order.
    for (std::uint64_t i = 0; i < (count == 0 ? 1 : count); ++i) {
        const std::uint64_t record = begin + RELATION_SIZE * i;
        // Relations are matched by address, so the caller must pass exactly the base plus 8 that
        // the records store, not the person pointer itself.
        if (TRY(read_u64(source, record, "club relation target")) != person_sub) continue;
        // The value is read before the kind is tested, so an unreadable value refuses even for a
        // record whose kind would be skipped.
        const std::uint8_t value = TRY(read_u8(source, record + 0xc, "club relation value"));
        const std::uint8_t kind = TRY(read_u8(source, record + 0xb, "club relation kind"));
        if (kind != 1 && kind != 2) continue;
        // The negation is done on the byte and then read as signed. Kind 2 with value 50 becomes
        // 206, which is -50 and vetoes; value 49 becomes -49 and does not. Kind 1 takes the byte
        // as it is, so 206 vetoes there too.
        const auto signed_value =
            static_cast<std::int8_t>(kind == 1 ? value : static_cast<std::uint8_t>(-value));
        // Returning here, whatever the comparison gives, is what makes the first matching relation
        // final; later ones are not looked at.
        return signed_value < RELATION_VETO_BELOW;
    }
    return false;
}

// Function pointers do not convert between parameter types, so the entries stored directly must
// take the context by value. The two lambdas adapt the others and capture nothing, which lets them
// convert to plain pointers.
PersonEvalOps person_eval_ops() {
    return PersonEvalOps{
        .person_vbase_path = [](const reader::MemorySource& source, EvalContext context,
                                std::uint64_t club) { return person_vbase_path(source, context, club); },
        .contract_kind_entry =
            [](const reader::MemorySource& source, EvalContext context, std::uint64_t contract) {
                return contract_kind_entry(source, context, contract);
            },
        .record_jump_entry = record_jump_entry,
        .team_contract_entry = team_contract_entry,
        .competition_id_entry = competition_id_entry,
        .previous_club_term = previous_club_term,
        .manager_event_term = manager_event_term,
        .manager_details = manager_details,
    };
}

// The term form has no parameter for the previous club, so it is looked up again here, apart from
// the evaluator's own lookup.
Ported<std::int32_t> prev_club_relations(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score) {
    const std::uint64_t previous = TRY(person_id_e8(source, context.person));
    return relations_entry(source, context.club, previous, context.person, score);
}

const PersonEvaluatorTerms& person_evaluator_terms() {
    return person_eval::PRODUCTION_TERMS;
}

Ported<std::int32_t> person_evaluator(const reader::MemorySource& source, const EvalContext& context,
                                      const PersonEvalOps& ops) {
    return person_evaluator_with(source, context, ops, person_evaluator_terms());
}

// Control falls into three stretches: checks that may return at once, the terms that build the
// score and the state, and the closing terms that read the state. The order matters because each
// term receives the score left by the one before, and because the first refusal or early answer
// hides everything after it.
Ported<std::int32_t> person_evaluator_with(const reader::MemorySource& source, const EvalContext& context,
                                           const PersonEvalOps& ops, const PersonEvaluatorTerms& terms) {
    using namespace person_eval;
    const std::uint64_t person = context.person;
    const std::uint64_t club = context.club;

    // Both bases are resolved before any check, so an unreadable table refuses even a person who
    // would be ruled out. The nation is read from the first; the sign byte and the relation target
    // come from the second.
    const std::uint64_t p = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    const std::uint64_t b = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]"));

    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    if (team0 && *team0 != 0) {
        const std::uint64_t team_club = TRY(read_u64(source, *team0 + 0x30, "team0 +0x30"));
        const std::uint64_t held = TRY(ops.person_vbase_path(source, context, team_club));
        // The kind itself is dropped and does not touch the score; the call matters only because a
        // refusal from it ends the evaluation.
        if (held != 0) TRY_VOID(ops.contract_kind_entry(source, context, held));
    }

    // The sign test picks out bit 7 of the byte: 0x80 and above rule the person out. With the skip
    // flag set the byte is not read at all.
    if ((context.flags & SKIP_CONTRACT_CHECKS) == 0 &&
        static_cast<std::int8_t>(TRY(read_u8(source, b + 0x21, "C + vbtable[4] + 0x21"))) < 0)
        return SCORE_RULED_OUT;

    if (const std::int32_t r = TRY(ops.record_jump_entry(source, context)); r != 0) return r;

    // In mode 2 both the nation test and the status veto are left out, not the nation test alone.
    if (context.mode != MODE_WITHOUT_NATION) {
        const std::uint64_t nation = TRY(read_u64(source, p + 0x48, "person nation"));
        if (TRY(read_u32(source, nation + 0xc, "person nation id")) == UNPORTED_NATION_ID)
            return refuse("nation 0x186 path (0x375455a) not ported");
        if (TRY(status_veto(source, person))) return SCORE_RULED_OUT;
    }

    if (TRY(club_relation_veto(source, club, b + 8))) return SCORE_RULED_OUT;

    if (const std::int32_t r = TRY(ops.team_contract_entry(source, context)); r != 0) return r;

    const std::uint64_t previous = TRY(person_id_e8(source, person));
    // Runs even without a previous club and starts the running score from 0; the nation dates term
    // follows only when there is one.
    std::int32_t s = TRY(terms.prev_club_relations(source, context, 0));
    if (previous != 0) {
        // Coming back to the same club is refused only while the score is above -100,000; at or
        // below that the evaluation goes on with the next term.
        if (previous == club && s > SCORE_GOING_ON_ABOVE) return refuse("rejoin path 0x3754996 not ported");
        s = TRY(terms.person_nation_dates(source, context, s));
    }

    std::int32_t f = 0;
    s = TRY(terms.club_finance_nation(source, context, f, s));
    // Built only after the finance term has run, so the cell starts from the value that term may
    // have written, or from 0 if it wrote none.
    StateCell cell{.known = 1, .value = f};
    s = TRY(terms.manager_level_path(source, context, cell, s));
    s = TRY(terms.contract_clauses_entry(source, context, s));
    if ((context.flags & SKIP_TEAMS_OBJECTIVES) == 0)
        s = TRY(terms.club_teams_objectives_entry(source, context, s));
    s = TRY(terms.loan_contract_block(source, context, s));

    // The previous club is tested first, so +0xd8 is not read from a null address. When either is
    // 0, the whole block is skipped and the score passes on unchanged.
    if (previous != 0 && TRY(read_u64(source, previous + 0xd8, "PREV +0xd8")) != 0) {
        // The previous club is asked before the context's club, and the second question is put
        // only if the first answers 1. Failing this condition skips the age points alone; the
        // terms below still run.
        if (s > SCORE_GOING_ON_ABOVE && TRY(ops.competition_id_entry(source, context, previous)) == 1 &&
            TRY(ops.competition_id_entry(source, context, club)) == 1) {
            const std::int32_t a = static_cast<std::int8_t>(TRY(terms.person_age(source, context)));
            // The scale changes sharply past the pivot: age 20 gives -8 points, 28 gives 0, 29
            // gives 5,000 and 31 gives 15,000.
            s = wrapping_add(s, a < YOUNG_BELOW ? a - AGE_PIVOT : (a - AGE_PIVOT) * OLDER_POINTS_PER_YEAR);
        }
        // The array fixes the call order, and each term receives the score its predecessor
        // returned, so reordering can change the result.
        for (const PersonScoreTerm term :
             {terms.person_links_nation_entry, terms.prev_club_c262, terms.prev_club_person_relations,
              terms.prev_club_links_nation, terms.city_rejoin_entry, terms.competition_rejoin_entry})
            s = TRY(term(source, context, s));
        s = TRY(ops.previous_club_term(source, context, s));
    }

    // The level term can clear the known mark. It is tested only here, just before the first use
    // of the value, so a refusal from any term in between is reported first.
    if (cell.known == 0) return refuse("STATE unknown (0xec1620 path)");

    s = TRY(terms.club_records_secondary(source, context, cell.value, s));
    s = TRY(terms.own_club_nation(source, context, s));
    s = TRY(terms.person_league_nation(source, context, cell.value, s));
    s = TRY(terms.person_relations_links(source, context, s));
    s = TRY(terms.club_person_relations(source, context, s));
    s = TRY(ops.manager_event_term(source, context, s));
    for (const PersonScoreTerm term :
         {terms.club_relations_form, terms.manager_records, terms.club_objective_test,
          terms.club_teams_manager, terms.candidate_offer_path})
        s = TRY(term(source, context, s));
    // The last term's result is the answer as it stands, with no clamp or veto applied afterwards.
    return ops.manager_details(source, context, s);
}

} // namespace tessary::interest27::native
