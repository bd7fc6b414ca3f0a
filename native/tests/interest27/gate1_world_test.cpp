// The FM27 synthetic game running as a child process, read through the real process layer: every answer
// the world recorded for its Gate 1 objects, its score objects, its rater estimates, its modifiers' and its
// club evaluator hooks' objects is what the ported routine gives on the running game (the ring guard's
// unknown points enumerated by the oracle's driver), and with the interpreted Gate 1 armed over that game,
// its stand-in Gate 1 routine answers in place of the entry's refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "assembled_routines.hpp"
#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/interp/interpreted_score.hpp"
#include "interest27/native/candidate_offer.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/club_hooks.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_ring_hooks.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_clauses.hpp"
#include "interest27/native/gate1_entry.hpp"
#include "interest27/native/gate1_lists.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "interest27/native/hook_adapters.hpp"
#include "interest27/native/manager_level.hpp"
#include "interest27/native/nation_change.hpp"
#include "interest27/native/nationality.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/rule_g3.hpp"
#include "interest27/native/score_entry.hpp"
#include "interest27/native/score_person_club.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "interest27/oracle/oracle.hpp"
#include "reader/process_memory.hpp"
#include "recruit27/setup.hpp"
#include "running_world.hpp"
#include "synthetic/game_date_layout.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/gate1_world.hpp"
#include "synthetic/image_facts.hpp"
#include "synthetic/world.hpp"

// A path of the oracle's driver written out as "prefix: answer".
namespace tessary::testkit::synthetic {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in HookPath's own
// namespace. Without it there, a mismatch in the path lists that expect_hook_answers compares
// would not print in this form.
inline void PrintTo(const HookPath& path, std::ostream* out) {
    // The entries are written without a separator, so a prefix of 1 then 0 answering 7 prints as
    // "10: value 7", and an empty prefix leaves only the ": ".
    for (std::uint32_t entry : path.prefix)
        *out << entry;
    *out << ": ";
    if (path.value)
        *out << "value " << *path.value;
    else
        *out << "refusal \"" << path.refusal << '"';
}
} // namespace tessary::testkit::synthetic

namespace interest27_gate1_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27::native;
namespace synthetic = testkit::synthetic;

using running_world::PLAYERS;
using running_world::SEED;

// The answer as the case records it: a value (booleans as 0 or 1) or the refusal's text.
struct Answer {
    // Both members empty is a third state, neither a value nor a refusal: it stands for a score
    // routine that answers none, and it is also what run returns when no case of its switch
    // matches.
    std::optional<std::uint64_t> value;
    std::string refusal;
    // The refusal's text takes part in the comparison, so a port that refuses a case with other
    // words than the recorded ones fails just as one with a wrong number does.
    bool operator==(const Answer&) const = default;
};
// The test is whether the port refused, not whether its answer is zero: an answer of false or 0 is
// recorded as value 0. A negative answer is sign-extended by the cast, so -1 becomes
// 0xFFFFFFFFFFFFFFFF.
template <class T> Answer answer_of(const Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    return {static_cast<std::uint64_t>(*ported), {}};
}
// An answer with neither member set prints as refusal "", which is how a none shows up in a
// failure message.
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    if (answer.value) return out << "value " << *answer.value;
    return out << "refusal \"" << answer.refusal << '"';
}

// The run overloads are told apart by the case type, and each maps the recorded argument list onto
// one port's parameters by position. The at() calls throw on a list that is too short, so a badly
// recorded case stops the test rather than reading past the end.
Answer run(const synthetic::Gate1Case& c, const reader::MemorySource& memory, std::uint64_t base) {
    const auto& a = c.arguments;
    switch (c.routine) {
    case synthetic::Gate1Routine::PersonAge:
        // The module base follows the person here, while gate1_rules and g1_player_list take it
        // first. Both are plain integers, so swapping them would still compile and read from the
        // wrong address.
        return answer_of(person_age(memory, a.at(0), base, static_cast<std::uint16_t>(a.at(1)),
                                    static_cast<std::uint16_t>(a.at(2))));
    case synthetic::Gate1Routine::Gate1Rules:
        return answer_of(gate1_rules(memory, base, a.at(0), a.at(1)));
    case synthetic::Gate1Routine::G1PlayerList:
        return answer_of(g1_player_list(memory, base, a.at(0), a.at(1)));
    case synthetic::Gate1Routine::Gate1Clauses: {
        // The clause check compares with the game's own date, not the context's.
        const Gate1Context context{&memory, base, 0, 0};
        return answer_of(gate1_clauses(context, a.at(0), a.at(1)));
    }
    case synthetic::Gate1Routine::Gate1Entry:
        // The same call serves with and without an interpreter: a ScopedGate1Interpreter alive in
        // the caller changes what gate1_entry answers, and nothing passed here shows which of the
        // two applies.
        return answer_of(gate1_entry(memory, {.person = a.at(0),
                                              .club = a.at(1),
                                              .module_base = base,
                                              .day = static_cast<std::uint16_t>(a.at(2)),
                                              .year = static_cast<std::uint16_t>(a.at(3))}));
    }
    return {};
}

// A score routine's answer as the case records it: none is neither a value nor a refusal.
template <class T> Answer answer_of(const Ported<std::optional<T>>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    // Being more specialised, this overload wins over the general one for a port that answers an
    // optional. The two checks are on different layers: the outer one asks whether the port
    // refused, this one whether it answered none.
    if (!*ported) return {};
    return {static_cast<std::uint64_t>(**ported), {}};
}

Answer run(const synthetic::ScoreCase& c, const reader::MemorySource& memory, std::uint64_t base) {
    const auto& a = c.arguments;
    switch (c.routine) {
    case synthetic::ScoreRoutine::ScoreClubEntry: {
        // As the verdict asks it: the interest mode, the checking cache mode, the production table.
        const EvalContext context{.person = a.at(0),
                                  .club = a.at(1),
                                  .module_base = base,
                                  .rater = a.at(2),
                                  .day = static_cast<std::uint16_t>(a.at(3)),
                                  .year = static_cast<std::uint16_t>(a.at(4)),
                                  .mode = 4};
        // score_cache_lookup below is given the same cache mode and operations table, so the two
        // routines' recorded answers hold for one configuration.
        return answer_of(score_club_entry(memory, context, SCORE_CACHE_CHECK, production_rater_ops()));
    }
    case synthetic::ScoreRoutine::ScoreCacheRead:
        return answer_of(score_cache_read(memory, a.at(0), base, a.at(1), a.at(2)));
    case synthetic::ScoreRoutine::PersonContractTeam:
        return answer_of(person_contract_team(memory, base, a.at(0)));
    case synthetic::ScoreRoutine::ClubLinkWalk:
        return answer_of(club_link_walk(memory, base, a.at(0), a.at(1)));
    case synthetic::ScoreRoutine::ScoreCacheLookup: {
        // Only these three members are set, and the date travels as separate arguments after the
        // base, unlike the EvalContext of the club entry, which carries day and year itself.
        const ScoreContext context{.person = a.at(0), .team = a.at(1), .rater = a.at(2)};
        return answer_of(score_cache_lookup(memory, base, static_cast<std::uint16_t>(a.at(3)),
                                            static_cast<std::uint16_t>(a.at(4)), context, SCORE_CACHE_CHECK,
                                            production_rater_ops()));
    }
    case synthetic::ScoreRoutine::ClubIdnLevel:
        return answer_of(club_idn_level(memory, base, a.at(0)));
    case synthetic::ScoreRoutine::ClubLevelCase:
        // Arguments are stored unsigned, so a signed one is cut to its low 32 bits and then taken
        // as signed: 0xFFFFFFFF comes out as -1, and so does 0xFFFFFFFFFFFFFFFF.
        return answer_of(club_level_case(memory, base, a.at(0), static_cast<std::uint8_t>(a.at(1)),
                                         static_cast<std::int32_t>(static_cast<std::uint32_t>(a.at(2)))));
    case synthetic::ScoreRoutine::ClubNationEntry:
        return answer_of(club_nation_entry(memory, {.person = a.at(0), .module_base = base}, a.at(1),
                                           static_cast<std::int32_t>(static_cast<std::uint32_t>(a.at(2)))));
    }
    return {};
}

Answer run(const synthetic::RaterCase& c, const reader::MemorySource& memory, std::uint64_t base) {
    // The rater is handed over twice, in the context and as an argument of its own, and both must
    // come from the same field of the case. A case without a rater holds 0 in it.
    const EvalContext context{
        .person = c.person, .module_base = base, .rater = c.rater, .day = c.day, .year = c.year};
    return answer_of(rater_estimate(memory, context, c.type, c.rater, c.skip_form, c.skip_club_check));
}

// A modifier's answer as the case records it: a signed value or the refusal's text.
struct SignedAnswer {
    // Modifiers and hooks can answer below zero, so their values are kept signed: a score of -5 is
    // compared and printed as -5, where Answer would show a number close to 2^64.
    std::optional<std::int64_t> value;
    std::string refusal;
    bool operator==(const SignedAnswer&) const = default;
};
// The widening keeps the sign of a 32-bit answer. A 64-bit unsigned answer of 2^63 or more would
// turn negative, so the recorded value has to be held in the same signed form.
template <class T> SignedAnswer signed_answer_of(const Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    return {static_cast<std::int64_t>(*ported), {}};
}
std::ostream& operator<<(std::ostream& out, const SignedAnswer& answer) {
    if (answer.value) return out << "value " << *answer.value;
    return out << "refusal \"" << answer.refusal << '"';
}

// Rule G3's inputs as its gatherer copies them out of the running game: the two clubs' nations and relation
// lists, the person's relation list and the contract's date against today's.
Ported<G3Decision> rule_g3(const synthetic::ModifierCase& c, const reader::MemorySource& memory,
                           std::uint64_t base) {
    // The arguments are the current club, the other club, the person's relation list or 0, the
    // person's sub-object and the contract or 0. Each read is wrapped in TRY, so the first one
    // that fails ends the function with its refusal, and the order of the reads decides which
    // refusal a case sees.
    const auto& a = c.arguments;
    // One helper serves three lists: it reads the vector's header at the given address, then walks
    // its entries with the reader passed in. Club lists and the person's list need different
    // readers, so pairing a list with the wrong one would misread its entries.
    const auto relations = [&](std::uint64_t record,
                               RelationReader read_next) -> Ported<std::vector<RelationCopy>> {
        const GameVector vector = TRY(read_vector(memory, record, 16, "relations"));
        return collect_relations({&memory, vector.begin, 0, vector.count}, read_next);
    };
    G3Inputs inputs;
    inputs.current_club = a.at(0);
    inputs.club = a.at(1);
    // Present is set without a test and the club's nation is read at once, so argument 0 must be
    // the address of a real club; a case without a current club cannot be expressed here.
    inputs.current_club_state = G3ClubState::Present;
    inputs.current_club_nation = TRY(read_u64(memory, a.at(0) + 0xd8, "Z nation"));
    inputs.club_nation = TRY(read_u64(memory, a.at(1) + 0xd8, "CLUB nation"));
    inputs.current_club_relations = TRY(relations(a.at(0) + 0x48, read_club_relation));
    inputs.club_relations = TRY(relations(a.at(1) + 0x48, read_club_relation));
    // A missing list and an empty one are kept apart. Address 0 marks the list absent and skips
    // the read, while a real address whose vector has no entries leaves absent false with no
    // copies.
    inputs.person_relations.absent = a.at(2) == 0;
    if (a.at(2) != 0) inputs.person_relations.copies = TRY(relations(a.at(2), read_player_club_relation));
    inputs.person_sub_object = a.at(3);
    // Without a contract only the state is set: no date is read and today's date is not asked for,
    // so such a case cannot refuse on either of them.
    if (a.at(4) == 0) {
        inputs.contract.state = G3ContractState::NotApplicable;
    } else {
        // Only the contract's date and today's come from memory; the other fields are fixed, so
        // every case with a contract differs from the next in its dates alone as far as this block
        // goes. The initialisers run in order, so a failing contract date is reported before a
        // failing today.
        inputs.contract = {
            .state = G3ContractState::Contract,
            .date = TRY(read_game_date(memory, a.at(4) + 0x48)),
            .flags = 1,
            .second_date = {synthetic::G3_CONTRACT_SECOND_DAY, synthetic::G3_CONTRACT_SECOND_YEAR},
            .usable = 1,
            .kind = 0,
            .first = TriState::No,
            .second = TriState::Yes,
            .today = TRY(read_game_today(memory, base))};
    }
    // The rule gets the copies and neither the memory nor the base, so whatever it needs has to be
    // gathered above.
    return scan_rule_list(inputs);
}

SignedAnswer run(const synthetic::ModifierCase& c, const reader::MemorySource& memory, std::uint64_t base) {
    using enum synthetic::ModifierRoutine;
    const auto& a = c.arguments;
    // The modifiers taking a context: its person and club on the world's date, then the score.
    const std::size_t first = c.routine == PersonRelations || c.routine == PersonLinksNation ? 1 : 0;
    // The context is built before the switch, for routines that ignore it too. A case with one
    // argument has no club to take: with first 0 and size 1, 1 > 1 is false and the club stays 0
    // where at(1) would throw.
    const EvalContext context{.person = a.at(first),
                              .club = a.size() > first + 1 ? a.at(first + 1) : 0,
                              .module_base = base,
                              .day = synthetic::WORLD_GAME_DAY,
                              .year = synthetic::WORLD_SEASON_YEAR};
    // The score is the last argument whatever the length of the list. It is a function so that it
    // is read only by the routines that take a score; for the others the last argument means
    // something else.
    const auto score = [&] { return static_cast<std::int32_t>(a.back()); };
    switch (c.routine) {
    case ClubRelationsStep:
        return signed_answer_of(club_relations_step(memory, context, score()));
    case PersonRelations:
        return signed_answer_of(person_relations(memory, a.at(0), context, score()));
    case PersonRelationsLinks:
        return signed_answer_of(person_relations_links(memory, context, score()));
    case ClubPersonRelations:
        return signed_answer_of(club_person_relations(memory, context, score()));
    case RejoinPathRelations:
        return signed_answer_of(rejoin_path_relations(memory, context, score()));
    case ClubTeamValue:
        return signed_answer_of(club_team_value(memory, a.at(0)));
    case ContractByte57:
        return signed_answer_of(contract_byte_57(memory, a.at(0), base));
    case ContractRingMatch:
        return signed_answer_of(contract_ring_match(memory, a.at(0)));
    case ContractRingType12:
        return signed_answer_of(contract_ring_type12(memory, a.at(0)));
    case PersonLinksNation:
        return signed_answer_of(person_links_nation(memory, a.at(0), context, score()));
    case RejoinPathNation:
        return signed_answer_of(rejoin_path_nation(memory, context, score()));
    case PersonNationViaLeague:
        // Here the list is at its longest in this switch: person and club in the context, then a
        // byte and three more arguments, with the score behind them.
        return signed_answer_of(person_nation_via_league(memory, context, static_cast<std::uint8_t>(a.at(2)),
                                                         a.at(3), a.at(4), a.at(5), score()));
    case ManagerFlag6a0:
        return signed_answer_of(manager_flag_6a0(memory, a.at(0), base));
    case RuleG3:
        return signed_answer_of(rule_g3(c, memory, base));
    case DaysSincePersonDate:
        return signed_answer_of(days_since_person_date(memory, base, a.at(0)));
    case PersonTeam:
        return signed_answer_of(person_team(memory, base, a.at(0)));
    case Team0CompetitionIs11:
        return signed_answer_of(team0_competition_is_11(memory, a.at(0)));
    case ContractHasClause:
        return signed_answer_of(contract_has_clause(memory, a.at(0), static_cast<std::uint8_t>(a.at(1))));
    case ContractLevel:
    case RaterBoost:
    case PersonC262:
    case RejoinPathClubMove: {
        // These four routines run with the contract team person evaluation replaced by one that
        // ignores its inputs and answers a fixed level. The replacement lasts as long as this
        // object, so it needs a name and must be declared before the calls; an unnamed temporary
        // would be gone at its semicolon.
        const ScopedEvalContractTeamPerson level(
            [](const reader::MemorySource&, const EvalContext&, std::uint64_t) {
                return Ported<std::uint8_t>{synthetic::CLUB_MOVE_TEAM_PERSON_LEVEL};
            });
        if (c.routine == ContractLevel) return signed_answer_of(contract_level(memory, context, a.at(2)));
        if (c.routine == RaterBoost)
            return signed_answer_of(
                rater_boost(memory, context, a.at(2), static_cast<std::uint8_t>(a.at(3)), score()));
        // Once this check is past, PersonC262 is the only one of the four routines left, and the
        // rest of the block is for it alone.
        if (c.routine == RejoinPathClubMove)
            return signed_answer_of(rejoin_path_club_move(memory, context, score()));
        // The club evaluator's slot 6 hands the same arguments on unchanged.
        const auto through_hook = signed_answer_of(
            hook_person_c262(memory, context, a.at(2), static_cast<std::uint8_t>(a.at(3)), score()));
        const auto answer = signed_answer_of(
            person_c262(memory, context, a.at(2), static_cast<std::uint8_t>(a.at(3)), score()));
        // EXPECT_EQ is used because an ASSERT macro can only return from a function returning
        // void. The direct answer goes back to the caller, which compares it with the recorded
        // one, so both routes are held to the same value.
        EXPECT_EQ(through_hook, answer) << "through hook_person_c262";
        return answer;
    }
    }
    return {};
}

// A hook's answer as the case records it: a signed value, none, or the refusal's text; a passing guard is 0.
template <class T> SignedAnswer hook_answer_of(const Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    // A guard with no result has nothing to dereference, so this branch has to be settled at
    // compile time before the last one, where *ported would not compile for void.
    if constexpr (std::is_void_v<T>) {
        return {0, {}};
    } else if constexpr (requires { ported->has_value(); }) {
        // Here the port did not refuse but its optional is empty. That gives neither value nor
        // refusal, which keeps a hook answering none apart from one answering 0.
        if (!*ported) return {};
        return {static_cast<std::int64_t>(**ported), {}};
    } else {
        return {static_cast<std::int64_t>(*ported), {}};
    }
}

// Arguments 0 and 1 must be the person and the club, so it suits only the hooks recorded that way.
// It leaves flags and rater at their defaults; candidate_offer_path and manager_level_path have
// theirs filled in by the caller. Mode 4 is the one the club score entry is asked with.
EvalContext hook_context(const synthetic::HookCase& c, std::uint64_t base, std::uint8_t mode = 4) {
    return {.person = c.arguments.at(0),
            .club = c.arguments.at(1),
            .module_base = base,
            .day = synthetic::WORLD_GAME_DAY,
            .year = synthetic::WORLD_SEASON_YEAR,
            .mode = mode};
}

// The paths of the oracle's driver as the case records them.
std::vector<synthetic::HookPath> ring_paths(const synthetic::HookCase& c, const reader::MemorySource& memory,
                                            std::uint64_t base) {
    const auto& a = c.arguments;
    const EvalContext context = hook_context(c, base);
    std::vector<synthetic::HookPath> out;
    // The driver calls the guard again for each path, giving the unknown points the choices listed
    // in that path's prefix. The call therefore has to start from the same state each time, which
    // it does: it only reads memory and captured values.
    for (const auto& path : interest27::oracle::oracle_enumerate(
             [&] { return contract_ring_guard(memory, context, a.at(2), a.at(3)); })) {
        const SignedAnswer answer = hook_answer_of(path.outcome);
        // Paths are kept in the driver's order, and the caller compares whole lists, so the
        // recorded paths must stand in that order as well.
        out.push_back({path.prefix, answer.value, answer.refusal});
    }
    return out;
}

SignedAnswer run(const synthetic::HookCase& c, const reader::MemorySource& memory, std::uint64_t base) {
    using enum synthetic::HookRoutine;
    const auto& a = c.arguments;
    // It takes the low 32 bits as a signed number, so a recorded 0xFFFFFFFE reaches the hook as
    // -2.
    const auto as_i32 = [](std::uint64_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    };
    switch (c.routine) {
    case HookClubLinks:
        // The adapter leaves the context alone: none is made.
        return hook_answer_of(hook_club_links(memory, EvalContext{}, a.at(0), a.at(1)));
    case HookJumpTable:
        return hook_answer_of(
            hook_jump_table(memory, EvalContext{.module_base = base}, static_cast<std::uint16_t>(a.at(0))));
    case ObjectChildrenWalk:
        return hook_answer_of(object_children_walk(memory, a.at(0)));
    case ObjectFirstChild:
        return hook_answer_of(object_first_child(memory, a.at(0)));
    case StageDatesBefore:
        return hook_answer_of(stage_dates_before(memory, a.at(0), static_cast<std::uint16_t>(a.at(1)),
                                                 static_cast<std::uint16_t>(a.at(2))));
    case ClubFinanceCompetition:
        return hook_answer_of(club_finance_competition(memory, a.at(0)));
    case CandidateOfferPath: {
        EvalContext context = hook_context(c, base, static_cast<std::uint8_t>(a.at(2)));
        // The flags have no place in hook_context and must be set before the call, since the path
        // sees nothing but this context and the last argument.
        context.flags = static_cast<std::uint16_t>(a.at(3));
        return hook_answer_of(candidate_offer_path(memory, context, as_i32(a.at(4))));
    }
    case NegotiationGuard:
        return hook_answer_of(negotiation_guard(memory, base, a.at(0), a.at(1), a.at(2)));
    case SpecialTeamHook:
        return hook_answer_of(special_team_hook(memory, hook_context(c, base), a.at(2)));
    case NationReputationVeto: {
        // The lookup of a team's nation is replaced for this one call: whatever it is asked, it
        // answers argument 4. That argument is thus the nation entry the veto works with, although
        // it is never passed to it.
        const ScopedTeamClubNation nation(
            [entry = a.at(4)](const reader::MemorySource&, std::uint64_t, std::uint64_t) {
                return Ported<std::uint64_t>{entry};
            });
        return hook_answer_of(nation_reputation_veto(
            memory, hook_context(c, base, static_cast<std::uint8_t>(a.at(3))), a.at(2)));
    }
    case TeamManager:
        return hook_answer_of(team_manager(memory, base, a.at(0)));
    case ContractEndDate: {
        const Ported<GameDate> date = contract_end_date(memory, base, a.at(0));
        if (!date) return {std::nullopt, std::string(date.error().text())};
        // A date becomes one number, with the year above the low 16 bits and the day in them: year
        // 2 and day 5 give 2 * 65536 + 5 = 131077. The year is widened before the shift, and the
        // day goes in unmasked, so the recorded value must hold the day exactly as the port
        // returns it.
        return {std::int64_t{date->year} << 16 | date->day, {}};
    }
    case ClubListGuard:
        return hook_answer_of(club_list_guard(memory, hook_context(c, base), a.at(2)));
    case YouthGuard:
        return hook_answer_of(youth_guard(memory, hook_context(c, base), a.at(2), as_i32(a.at(3))));
    case ContractFlagHook:
        return hook_answer_of(contract_flag_hook(memory, hook_context(c, base), a.at(2)));
    case TeamValueGuard:
        return hook_answer_of(team_value_guard(memory, a.at(0), a.at(1)));
    case ContractRingGuard:
        return hook_answer_of(contract_ring_guard(memory, hook_context(c, base), a.at(2), a.at(3)));
    case ContractRingPaths:
        // An enumeration has a list of paths and no single answer. expect_hook_answers sends these
        // cases to ring_paths before it would call run, so this line only completes the switch.
        return {};
    case ContractExpiryGuard:
        return hook_answer_of(contract_expiry_guard(memory, hook_context(c, base)));
    case ManagerLevelPath: {
        EvalContext context = hook_context(c, base);
        context.rater = a.at(2);
        // The pair is both input and output: the case gives its starting values and the path may
        // change them, so it has to be a local variable that outlives the call.
        ManagerFlagPair flags{as_i32(a.at(3)), as_i32(a.at(4))};
        const ScopedClubNationFinance finance([](const reader::MemorySource&, const EvalContext&) {
            return Ported<std::uint8_t>{synthetic::HOOK_NATION_FINANCE_ANSWER};
        });
        const SignedAnswer answer =
            hook_answer_of(manager_level_path(memory, context, flags, as_i32(a.at(5))));
        // This check has to come after the call, since it looks at what the path left in the pair.
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_EQ((std::pair{flags.validity, flags.value}), c.flags_after) << "the flag pair it leaves";
        return answer;
    }
    }
    return {};
}

// Each hook's recorded answers, and the enumerations' paths, on `memory`.
void expect_hook_answers(const synthetic::World& world, const reader::MemorySource& memory) {
    // Both the running process and the built image go through this loop, so a new kind of hook
    // case is handled for the two of them here.
    for (const auto& c : world.hook_cases) {
        // The trace is attached to every failure inside this iteration, including the EXPECT_EQ in
        // run, which by itself would not say which case it belongs to.
        SCOPED_TRACE(std::string(synthetic::hook_routine_name(c.routine)) + ": " + c.what);
        if (c.routine == synthetic::HookRoutine::ContractRingPaths) {
            EXPECT_EQ(ring_paths(c, memory, world.image.module_base), c.paths);
            continue;
        }
        EXPECT_EQ(run(c, memory, world.image.module_base), (SignedAnswer{c.value, c.refusal}));
    }
}

class Gate1RunningWorld : public running_world::RunningFm27World<Gate1RunningWorld> {
protected:
    // The game module as the running process lists it.
    std::optional<reader::ModuleEntry> module() const {
        // The entry is returned as a copy, so it stays valid after the module list is gone. With
        // no module of that name the result is empty, and the tests assert on it before using the
        // base.
        for (const auto& module : memory_->modules())
            if (module.name == synthetic::MODULE_NAME) return module;
        return std::nullopt;
    }
};

TEST_F(Gate1RunningWorld, MapsTheWholeModuleAndKeepsTodayWhereTheRoutinesReadIt) {
    auto found = module();
    ASSERT_TRUE(found.has_value());
    // The cases' arguments are passed on as recorded, together with this base and without any
    // relocation, so the process has to hold the module exactly where the world was built for it.
    EXPECT_EQ(found->base, world_->image.module_base);
    EXPECT_EQ(found->size, world_->image.module_file.size());
    // The holes read as zeros in the process, as a mapped image's untouched pages do.
    auto hole = memory_->read(found->base + 0x2000000, 16);
    ASSERT_TRUE(hole.has_value());
    EXPECT_TRUE(std::ranges::all_of(*hole, [](std::uint8_t b) { return b == 0; }));

    auto today = read_game_today(*memory_, found->base);
    ASSERT_TRUE(today.has_value()) << today.error();
    // The packed date holds the day in the nine bits from bit 8 and the year from bit 17 up. For
    // year 2 and day 5 it is 262144 + 1280 = 263424: shifted by 8 that is 1029, whose low nine
    // bits are 5, and shifted by 17 it is 2.
    EXPECT_EQ(today->day & GAME_DAY_MASK, world_->game_date_packed >> 8 & 0x1FF);
    EXPECT_EQ(today->year, world_->game_date_packed >> 17);
    auto day = g1_today_day(*memory_, found->base);
    ASSERT_TRUE(day.has_value()) << day.error();
    // g1_today_day gives the day already masked, while read_game_today may carry further bits,
    // hence the mask on this side only.
    EXPECT_EQ(*day, today->day & GAME_DAY_MASK);
}

TEST_F(Gate1RunningWorld, EveryRecordedAnswerIsThePortsOnTheRunningGame) {
    // An empty list would let the loop below pass without checking anything; the same holds for a
    // single routine, which is why each of them is looked for as well.
    ASSERT_FALSE(world_->gate1_cases.empty());
    // Each routine has cases of both outcomes or a refusal.
    for (auto routine : {synthetic::Gate1Routine::PersonAge, synthetic::Gate1Routine::Gate1Rules,
                         synthetic::Gate1Routine::G1PlayerList, synthetic::Gate1Routine::Gate1Clauses,
                         synthetic::Gate1Routine::Gate1Entry})
        EXPECT_TRUE(std::ranges::any_of(world_->gate1_cases, [&](const synthetic::Gate1Case& c) {
            return c.routine == routine;
        })) << synthetic::gate1_routine_name(routine);
    for (const auto& c : world_->gate1_cases) {
        SCOPED_TRACE(std::string(synthetic::gate1_routine_name(c.routine)) + ": " + c.what);
        const Answer expected{c.value, c.refusal};
        EXPECT_EQ(run(c, *memory_, world_->image.module_base), expected);
    }
}

// Armed with a configuration made over the running game, the interpreted Gate 1 runs the module's stand-in
// Gate 1 routine: its answer takes the place of each refusal of the entry, and the entry's own answers
// stay.
TEST_F(Gate1RunningWorld, TheStandInAnswersInPlaceOfTheEntrysRefusals) {
    auto found = module();
    ASSERT_TRUE(found.has_value());
    const auto facts = std::make_shared<const recruit27::ImageFacts>(synthetic::module_image_facts());
    // The module holds the stand-in where the facts name Gate 1's entry.
    const auto& standin = testkit::assembled_routine("gate1_standin");
    auto code = memory_->read(found->base + facts->gate1_rva, standin.bytes.size());
    ASSERT_TRUE(code.has_value());
    EXPECT_TRUE(std::ranges::equal(*code, standin.bytes));

    // The process memory outlives the configuration.
    const std::shared_ptr<const reader::MemorySource> memory(std::shared_ptr<void>{}, memory_.get());
    // The pointer passed in owns nothing: it is built on an empty shared_ptr, so releasing the
    // configuration does not delete the fixture's memory. In return the fixture has to keep that
    // memory alive for as long as the configuration is used.
    auto config = recruit27::recruit_image_setup(memory, *found, facts);
    ASSERT_TRUE(config) << config.error();
    // The interpreter is armed until the end of the test, so every gate1_entry call below runs
    // under it. The configuration is moved into it, and config must not be read after this.
    interest27::interp::ScopedGate1Interpreter armed(
        std::make_shared<const recruit27::RunConfig>(std::move(*config)));
    int replaced = 0;
    for (const auto& c : world_->gate1_cases) {
        if (c.routine != synthetic::Gate1Routine::Gate1Entry) continue;
        SCOPED_TRACE(c.what);
        if (!c.value) {
            // Without this check a case lacking the interpreted answer would be expected to give
            // neither value nor refusal, and the failure would point at the port and not at the
            // recorded case.
            ASSERT_TRUE(c.interpreted.has_value()) << "a refused entry case records the stand-in's answer";
            ++replaced;
        }
        const Answer expected{c.value ? c.value : c.interpreted, {}};
        EXPECT_EQ(run(c, *memory_, found->base), expected);
    }
    EXPECT_GT(replaced, 0);
}

// Armed over the running game, the interpreted SCORE runs routines of the module: one that returns 7, one
// whose value stub answers 3 or 5 (13 or 15: an oracle point, one path per value inside an enumeration) and
// one that runs into the wall.
TEST_F(Gate1RunningWorld, TheInterpretedScoreRunsTheModulesRoutines) {
    auto found = module();
    ASSERT_TRUE(found.has_value());
    const auto facts = std::make_shared<const recruit27::ImageFacts>(synthetic::module_image_facts());
    // The process memory outlives the configuration.
    const std::shared_ptr<const reader::MemorySource> memory(std::shared_ptr<void>{}, memory_.get());
    auto config = recruit27::recruit_image_setup(memory, *found, facts);
    ASSERT_TRUE(config) << config.error();
    interest27::interp::ScopedGate1Interpreter armed(
        std::make_shared<const recruit27::RunConfig>(std::move(*config)));
    const interest27::native::EvalContext ctx{.module_base = found->base, .mode = 4};
    // The SCORE object: an address of the module's data, which the routines only pass on.
    const std::uint64_t object = found->base + synthetic::MODULE_DATA_RVA;
    auto score = [&](std::string_view label) -> interest27::native::Ported<std::int32_t> {
        auto answer =
            interest27::interp::interpreted_score(object, found->base + synthetic::routine_rva(label), ctx);
        // Two layers come back: the outer one is empty when the interpreter did not take the call,
        // the inner one is the routine's answer or refusal. The first is turned into a refusal
        // with its own text, so it cannot pass for either of the errors expected below.
        if (!answer) return interest27::native::refuse("did not run");
        return *answer;
    };
    EXPECT_EQ(score("locked_seven"), interest27::native::Ported<std::int32_t>{7});
    EXPECT_EQ(score("calls_trap").error(), interest27::interp::INTERPRETED_SCORE_NO_ANSWER);
    // The same routine is asked twice. Outside an enumeration nothing can choose the stub's value,
    // so it refuses; inside one, below, each possible value gets its own path.
    EXPECT_EQ(score("value_plus_ten").error(), interest27::oracle::ORACLE_OUTSIDE_ENUMERATION);
    auto paths = interest27::oracle::oracle_enumerate([&] { return score("value_plus_ten"); });
    // The count is asserted, not just expected, because the lines after it index both paths.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].prefix, std::vector<std::uint32_t>{0});
    // Choice 0 is the stub's first value, 3, and the routine adds 10 to it; choice 1 is 5, which
    // gives 15 in the second path.
    EXPECT_EQ(paths[0].outcome, interest27::native::Ported<std::int32_t>{13});
    EXPECT_EQ(paths[1].prefix, std::vector<std::uint32_t>{1});
    EXPECT_EQ(paths[1].outcome, interest27::native::Ported<std::int32_t>{15});
}

TEST_F(Gate1RunningWorld, EveryRecordedScoreAnswerIsThePortsOnTheRunningGame) {
    // Each routine has cases, the club-level input completes at least once, SCORE reaches a level through
    // the production table and every level kind of 0 to 11 has a case.
    for (auto routine : {synthetic::ScoreRoutine::ScoreClubEntry, synthetic::ScoreRoutine::ScoreCacheRead,
                         synthetic::ScoreRoutine::PersonContractTeam, synthetic::ScoreRoutine::ClubLinkWalk,
                         synthetic::ScoreRoutine::ScoreCacheLookup, synthetic::ScoreRoutine::ClubIdnLevel,
                         synthetic::ScoreRoutine::ClubLevelCase, synthetic::ScoreRoutine::ClubNationEntry})
        EXPECT_TRUE(std::ranges::any_of(world_->score_cases, [&](const synthetic::ScoreCase& c) {
            return c.routine == routine;
        })) << synthetic::score_routine_name(routine);
    // A world whose club entry cases all refused would still match its records, so at least one
    // has to reach a value.
    EXPECT_TRUE(std::ranges::any_of(world_->score_cases, [](const synthetic::ScoreCase& c) {
        return c.routine == synthetic::ScoreRoutine::ScoreClubEntry && c.value;
    }));
    EXPECT_TRUE(std::ranges::any_of(world_->score_cases, [](const synthetic::ScoreCase& c) {
        // The value is tested for presence before it is read. Answers of 0 and 1 do not count
        // here, only a level above them.
        return c.routine == synthetic::ScoreRoutine::ScoreCacheLookup && c.value && *c.value > 1;
    }));
    for (std::uint64_t kind = 0; kind <= 11; ++kind)
        EXPECT_TRUE(std::ranges::any_of(world_->score_cases,
                                        [&](const synthetic::ScoreCase& c) {
                                            // The routine is compared first so that
                                            // arguments.at(1) is evaluated for level cases alone;
                                            // routines recorded with a single argument would make
                                            // it throw.
                                            return c.routine == synthetic::ScoreRoutine::ClubLevelCase &&
                                                   c.arguments.at(1) == kind && c.value;
                                        }))
            << "kind " << kind;
    for (const auto& c : world_->score_cases) {
        SCOPED_TRACE(std::string(synthetic::score_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory_, world_->image.module_base), (Answer{c.value, c.refusal}));
    }
}

TEST_F(Gate1RunningWorld, EveryRecordedRaterEstimateIsThePortsOnTheRunningGame) {
    // Types 1 to 4 each with and without the rater.
    for (std::uint8_t type = 1; type <= 4; ++type)
        for (bool through_rater : {false, true})
            EXPECT_TRUE(std::ranges::any_of(world_->rater_cases,
                                            [&](const synthetic::RaterCase& c) {
                                                // This covers eight combinations, four types with
                                                // and without a rater, and each needs a case that
                                                // gives a value; one that refuses does not count.
                                                return c.type == type && (c.rater != 0) == through_rater &&
                                                       c.value;
                                            }))
                << "type " << int{type} << (through_rater ? " through the rater" : " without a rater");
    for (const auto& c : world_->rater_cases) {
        SCOPED_TRACE("rater_estimate: " + c.what);
        EXPECT_EQ(run(c, *memory_, world_->image.module_base), (Answer{c.value, c.refusal}));
    }
}

TEST_F(Gate1RunningWorld, EveryRecordedModifierAnswerIsThePortsOnTheRunningGame) {
    using enum synthetic::ModifierRoutine;
    // Each routine has an answer; each modifier of the running score one that changes it.
    const auto answered = [&](synthetic::ModifierRoutine routine, bool changed) {
        return std::ranges::any_of(world_->modifier_cases, [&](const synthetic::ModifierCase& c) {
            // With changed set, the answer must differ from the score that went in, since a
            // modifier returning its input untouched would otherwise satisfy the check. The last
            // argument is read as signed 32-bit, the way run reads it: 0xFFFFFFFB is -5.
            return c.routine == routine && c.value &&
                   (!changed || *c.value != static_cast<std::int32_t>(c.arguments.back()));
        });
    };
    for (auto routine :
         {ClubRelationsStep, PersonRelations, PersonRelationsLinks, ClubPersonRelations, RejoinPathRelations,
          PersonC262, RejoinPathClubMove, PersonLinksNation, RejoinPathNation, PersonNationViaLeague})
        EXPECT_TRUE(answered(routine, true)) << synthetic::modifier_routine_name(routine);
    // These need only a value. Most of them take no score, so their last argument is not something
    // the answer could be compared with.
    for (auto routine : {ClubTeamValue, ContractByte57, ContractRingMatch, ContractRingType12,
                         ContractHasClause, ContractLevel, RaterBoost, ManagerFlag6a0, RuleG3,
                         DaysSincePersonDate, PersonTeam, Team0CompetitionIs11})
        EXPECT_TRUE(answered(routine, false)) << synthetic::modifier_routine_name(routine);
    for (const auto& c : world_->modifier_cases) {
        SCOPED_TRACE(std::string(synthetic::modifier_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory_, world_->image.module_base), (SignedAnswer{c.value, c.refusal}));
    }
}

TEST_F(Gate1RunningWorld, EveryRecordedHookAnswerIsThePortsOnTheRunningGame) {
    using enum synthetic::HookRoutine;
    // Each routine has cases; each of the enumerations runs more than one path.
    for (auto routine : {HookClubLinks,        HookJumpTable,     ObjectChildrenWalk,
                         ObjectFirstChild,     StageDatesBefore,  ClubFinanceCompetition,
                         CandidateOfferPath,   NegotiationGuard,  SpecialTeamHook,
                         NationReputationVeto, TeamManager,       ContractEndDate,
                         ClubListGuard,        YouthGuard,        ContractFlagHook,
                         TeamValueGuard,       ContractRingGuard, ContractRingPaths,
                         ContractExpiryGuard,  ManagerLevelPath})
        EXPECT_TRUE(std::ranges::any_of(world_->hook_cases, [&](const synthetic::HookCase& c) {
            return c.routine == routine;
        })) << synthetic::hook_routine_name(routine);
    // The switch's whole range is asked, and answered by its three kinds of entry.
    EXPECT_EQ(std::ranges::count_if(world_->hook_cases,
                                    [](const synthetic::HookCase& c) { return c.routine == HookJumpTable; }),
              204 + 2);
    expect_hook_answers(*world_, *memory_);
}

// The same answers from the world's own memory, the unit tests' view of it.
TEST_F(Gate1RunningWorld, TheBuiltImageGivesTheSameAnswers) {
    // Running the same cases without the process in between helps to place a failure: one seen in
    // both tests lies in the port or the record, one seen only on the running game points to how
    // the process is set up or read.
    auto memory = synthetic::memory_of(world_->image);
    for (const auto& c : world_->gate1_cases) {
        SCOPED_TRACE(std::string(synthetic::gate1_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory, world_->image.module_base), (Answer{c.value, c.refusal}));
    }
    for (const auto& c : world_->score_cases) {
        SCOPED_TRACE(std::string(synthetic::score_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory, world_->image.module_base), (Answer{c.value, c.refusal}));
    }
    for (const auto& c : world_->rater_cases) {
        SCOPED_TRACE("rater_estimate: " + c.what);
        EXPECT_EQ(run(c, *memory, world_->image.module_base), (Answer{c.value, c.refusal}));
    }
    for (const auto& c : world_->modifier_cases) {
        SCOPED_TRACE(std::string(synthetic::modifier_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory, world_->image.module_base), (SignedAnswer{c.value, c.refusal}));
    }
    // The hooks go through the same function as in the running test, so their scoped replacements
    // and enumerations are set up identically for both memories.
    expect_hook_answers(*world_, *memory);
}

} // namespace

} // namespace interest27_gate1_world_test
