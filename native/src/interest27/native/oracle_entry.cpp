/*
 * Works out how strongly a club wants a person by repeating the game's scoring steps over its
 * memory, which is reached through a MemorySource. club_teams_links checks the club's first team
 * and own links, then starts the walk on a copy of the context with flags 0 and mode 4. The walk
 * finds the person's current club, tries the checks that can answer at once, and otherwise hands
 * over to the person evaluator or the club evaluator. A read that fails or a branch that is not
 * carried out comes back as a refusal through TRY, and a refused walk may still be answered by the
 * interpreter.
 */
#include "interest27/native/oracle_entry.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "interest27/interp/interpreted_score.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/candidate_offer.hpp"
#include "interest27/native/club_bonus_entries.hpp"
#include "interest27/native/club_evaluator.hpp"
#include "interest27/native/club_hooks.hpp"
#include "interest27/native/club_link_chain.hpp"
#include "interest27/native/club_nation_state.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_ring_hooks.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/hook_adapters.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_evaluator.hpp"
#include "interest27/native/person_relations.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rules_entry.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::interest27::native {
namespace {
namespace oracle_entry {

using reader::MemorySource;

// The game's person check object and the date whose reject path the walk does not carry out.
constexpr std::uint64_t PERSON_CHECK_GLOBAL = 0x581f938;
constexpr std::uint64_t PERSON_CHECK_SLOT = 0xc8;
constexpr std::uint64_t PERSON_CHECK_RVA = 0x253bea0;
// person_checks goes on while this date is unset; a set date refuses.
constexpr std::uint64_t REJECT_DATE_GLOBAL = 0x4bff83c;
constexpr std::uint64_t TODAY_GLOBAL = 0x57ca3b8;
// The season switches of the league check.
constexpr std::uint64_t SEASON_SWITCH_GLOBAL = 0x581c353;
// The values 1 and 2 here turn the league check off, as does any value but 1 in the switch above.
constexpr std::uint64_t DATE_MODE_GLOBAL = 0x581c351;
// SCORE's switch over its mode and the two cases carried out.
constexpr std::uint64_t MODE_TABLE = 0x5046630;
// The walk indexes the table with mode - 1, so modes 1 to 17 have a case.
constexpr std::uint8_t MODE_CASES = 17;
constexpr std::uint64_t MODE_EARLY_EXIT = 0x375377b;
constexpr std::uint64_t MODE_EVALUATORS = 0x3753a8d;
// The human manager's class, and the distance of his human object below the sub-object's base.
constexpr std::uint64_t HUMAN_MANAGER_CLASS = 0xf706a0;
constexpr std::uint64_t HUMAN_OBJECT_DISTANCE = 0x440;
// The person classes' slot 0x670, each with where its player part lies.
constexpr std::uint64_t PLAYER_PART_A = 0x166cb00;
constexpr std::uint64_t PLAYER_PART_B = 0x3b581e0;

constexpr std::uint32_t LEAGUE_COMPETITION_ID = 40;
// A row keeps its target pointer at +0, its kind at +0xa, its type at +0xb and its level at +0xc.
constexpr std::uint64_t ROW_BYTES = 16;
// A league check's rows vector of this many bytes or more refuses.
constexpr std::uint64_t LEAGUE_ROWS_LIMIT = 1'600'016;
// The person rows scan refuses on reaching this row index.
constexpr std::uint64_t PERSON_ROWS_LIMIT = 100'001;
// A player part's rows range of more bytes refuses.
constexpr std::uint64_t PART_ROWS_LIMIT = 1'600'000;

// The types by which a link of the club counts in scan_own_links.
constexpr std::array<std::uint8_t, 6> CLUB_LINK_TYPES = {4, 5, 6, 7, 8, 20};
// The +0x28 bytes of a row's target that satisfy the league check; 8 counts for club links but not
// here.
constexpr std::array<std::uint8_t, 5> ROW_TARGET_TYPES = {4, 5, 6, 7, 20};
// Contract bytes that keep the current club whatever the date of a release clause says.
constexpr std::array<std::uint8_t, 3> CLUB_KEEPING_KINDS = {2, 4, 16};

// A row of an unexpected kind is treated like a null target: the game would read through it, so
// there is no answer to give and the scan refuses.
constexpr Refusal LEAGUE_ROW_FAULT{"SCORE 0x3753587: null row target dereferenced"};
constexpr Refusal PERSON_ROW_FAULT{"SCORE 0x3753612: null row target dereferenced"};

template <std::size_t N> bool among(const std::array<std::uint8_t, N>& set, std::uint8_t value) {
    return std::ranges::find(set, value) != set.end();
}

// The RVAs above go through to_build_rva before the base is added, so they must not be added to
// the module base directly.
std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// Days from today to the date, 365 a year and days by their low 9 bits, at most 30000, kept as the game
// keeps it: the low 16 bits, signed.
std::int16_t days_ahead(GameDate date, GameDate today) {
    // Leap days are not counted: day 10 of 2025 seen from day 360 of 2024 gives (10 - 360) + 365 =
    // 15.
    const std::int32_t days =
        (std::int32_t{date.day & GAME_DAY_MASK} - std::int32_t{today.day & GAME_DAY_MASK}) +
        365 * (std::int32_t{date.year} - std::int32_t{today.year});
    // The cap works upwards only. A date far in the past wraps: the same day in 1900 seen from
    // 2024 is -45260 days, whose low 16 bits read as +20276, so it passes for a date far ahead.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::min(days, std::int32_t{30'000})));
}

// The day is compared by its low 9 bits, so bits set above them do not hide the match.
bool is_day_2_of_1900(GameDate date) {
    return date.year == UNSET_DATE_YEAR && (date.day & GAME_DAY_MASK) == 2;
}

// The person counts as without a club from 30 on.
Ported<std::uint64_t> club_unless_30(const MemorySource& source, const EvalContext& context,
                                     std::uint64_t club) {
    // The age is compared as a signed byte: 29 keeps the club and 30 gives 0, while a byte of 128
    // or more reads as negative and keeps it.
    const auto age = static_cast<std::int8_t>(
        TRY(person_age(source, context.person, context.module_base, context.day, context.year)));
    return age >= 30 ? std::uint64_t{0} : club;
}

// The person's current club through his contract `contract` (not null): the contract team's club, unless a
// release clause (54 or 63) that is due lets him count as without one.
Ported<std::uint64_t> current_club(const MemorySource& source, const EvalContext& context,
                                   std::uint64_t contract) {
    const std::uint64_t base = context.module_base;
    // A contract of any other kind gives 0, which later sends the walk to the person evaluator.
    if (TRY(contract_vt88(source, base, contract)) != CONTRACT_KIND_PLAIN) return std::uint64_t{0};
    const std::uint64_t team = TRY(read_u64(source, contract + 0x18, "contract +0x18 team"));
    // Stays 0 when the contract has no team or the team's +0x2f byte is set, so "keeps the club"
    // below can still mean no club.
    std::uint64_t kc = 0;
    if (team != 0 && TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0)
        kc = TRY(read_u64(source, team + 0x30, "team +0x30"));

    // Clause 54 is looked at first and its block returns on every path, so clause 63 has no say on
    // a contract that holds both.
    if (TRY(contract_clause_present(source, contract, 54))) {
        if (among(CLUB_KEEPING_KINDS, TRY(evaluator_contract_byte_c3(source, base, contract)))) return kc;
        const GameDate date = TRY(contract_date(source, base, contract));
        if (is_day_2_of_1900(date)) {
            // The club being evaluated keeps its own player at any age; for another club the age
            // rule decides.
            if (context.club == kc) return kc;
            return club_unless_30(source, context, kc);
        }
        if (TRY(contract_date_unset(source, contract))) return kc;
        const GameDate again = TRY(contract_date(source, base, contract));
        const GameDate today = TRY(read_game_date(source, global(base, TODAY_GLOBAL)));
        // For another club, a date 249 days ahead or nearer leaves the answer to the age rule, and
        // one 250 days ahead keeps the club. Passed dates normally count as negative and so fall
        // under the age rule too.
        if (context.club != kc && days_ahead(again, today) < 250) return club_unless_30(source, context, kc);
        return kc;
    }
    if (TRY(contract_clause_present(source, contract, 63))) {
        if (among(CLUB_KEEPING_KINDS, TRY(evaluator_contract_byte_c3(source, base, contract)))) return kc;
        const GameDate date = TRY(contract_date(source, base, contract));
        // Unlike under clause 54, this date drops the club at once, without a look at the age or
        // at which club is asking.
        if (is_day_2_of_1900(date)) return std::uint64_t{0};
        if (TRY(contract_date_unset(source, contract))) return kc;
        const GameDate today = TRY(read_game_date(source, global(base, TODAY_GLOBAL)));
        // 41 days ahead drops the club, 42 keeps it; again neither the age nor the asking club
        // matters.
        return days_ahead(date, today) < 42 ? std::uint64_t{0} : kc;
    }
    return kc;
}

// The club's own links: a parent link with a target leads into a path that is not carried out.
Ported<void> scan_own_links(const MemorySource& source, std::uint64_t club) {
    // With this bit set the links are not looked at, and the check passes.
    if ((TRY(read_u8(source, club + 0x163, "club +0x163")) & 0x10) != 0) return {};
    const GameVector links = TRY(read_vector(source, club + 0x118, 8, "club links"));
    for (std::uint64_t i = 0; i < links.count; ++i) {
        const std::uint64_t link = TRY(read_u64(source, links.begin + 8 * i, "club link"));
        // Links that lie in the club's list but name another club at +8 are passed over.
        if (TRY(read_u64(source, link + 8, "club link +8")) != club) continue;
        if (!among(CLUB_LINK_TYPES, TRY(read_u8(source, link + 0x30, "club link type")))) continue;
        // The first link of the club with a listed type settles the scan: without a target it
        // passes and later links are not read, with a target it refuses.
        if (TRY(read_u64(source, link, "club link target")) == 0) return {};
        return refuse("0x165dcc9: CLUB+0x118 link path (0x19441f0, SCORE @0x165e224) not ported");
    }
    return {};
}

// The competition of the league check: the first team's +0x50 when the team has a club and that
// competition is the league, else its +0x58 (or the +0x50 without one) when that is the league; 0 for none.
Ported<std::uint64_t> league_competition(const MemorySource& source, std::uint64_t team) {
    const std::uint64_t c50 = TRY(read_u64(source, team + 0x50, "team +0x50"));
    const std::uint64_t team_club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    // The team's club matters just for this shortcut, which lets +0x50 win over a +0x58 that is
    // also set.
    if (c50 != 0 && team_club != 0 &&
        TRY(read_u32(source, c50 + 0xc, "competition +0xc")) == LEAGUE_COMPETITION_ID)
        return c50;
    const std::uint64_t c58 = TRY(read_u64(source, team + 0x58, "team +0x58"));
    // Without a +0x58 the +0x50 competition gets a second chance, so a team with no club still
    // yields the league when +0x50 is the league and +0x58 is null. A +0x58 that is not the league
    // gives 0.
    const std::uint64_t competition = c58 != 0 ? c58 : c50;
    if (competition == 0) return std::uint64_t{0};
    if (TRY(read_u32(source, competition + 0xc, "competition +0xc")) != LEAGUE_COMPETITION_ID)
        return std::uint64_t{0};
    return competition;
}

// The league check of the first team `team`: true when one of the person's rows of type 11 or 12 leads to
// a target of a row-target type.
Ported<bool> league_rows_check(const MemorySource& source, const EvalContext& context, std::uint64_t p,
                               std::uint64_t team) {
    const std::uint64_t base = context.module_base;
    // The globals are tested before the team's data, so a switched-off check answers false without
    // touching the competition or the rows.
    if (TRY(read_u8(source, global(base, SEASON_SWITCH_GLOBAL), "G 0x581c353")) != 1) return false;
    const std::uint8_t date_mode = TRY(read_u8(source, global(base, DATE_MODE_GLOBAL), "G 0x581c351"));
    if (date_mode == 1 || date_mode == 2) return false;

    const std::uint64_t competition = TRY(league_competition(source, team));
    if (competition == 0) return false;
    const std::uint64_t entries = TRY(read_u64(source, competition + 0x60, "competition +0x60"));
    if (entries == 0) return false;
    // The index picks one of the pointers that start at +0x108 of the entries: index 3 reads
    // entries + 0x120.
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "competition +0xf9"));
    const std::uint64_t entry =
        TRY(read_u64(source, entries + 0x108 + 8 * std::uint64_t{index}, "competition entry"));
    // Read as a signed byte, so a set top bit (0x80 to 0xff) ends the check with false.
    if (static_cast<std::int8_t>(TRY(read_u8(source, entry + 0x566, "entry +0x566"))) < 0) return false;

    const std::uint64_t rows = TRY(read_u64(source, p + 0x58, "person rows"));
    if (rows == 0) return false;
    if (TRY(read_u8(source, rows + 0x4b, "rows +0x4b")) == 0) return false;
    const std::uint64_t begin = TRY(read_u64(source, rows, "rows begin"));
    const std::uint64_t end = TRY(read_u64(source, rows + 8, "rows end"));
    if (begin == end) return false;
    // The loop below stops on row != end, so a length that is not a whole number of rows would
    // step over the end; it must refuse first. 1,600,000 bytes (100,000 rows) still pass, and one
    // row more refuses.
    if (end < begin || (end - begin) % ROW_BYTES != 0 || end - begin >= LEAGUE_ROWS_LIMIT)
        return refuse("person rows bounds");
    for (std::uint64_t row = begin; row != end; row += ROW_BYTES) {
        const std::uint8_t type = TRY(read_u8(source, row + 0xb, "row type"));
        if (type != 11 && type != 12) continue;
        // Reaching a row of type 11 or 12 with another kind refuses the whole check; rows before
        // it that matched have already returned true.
        if (TRY(read_u8(source, row + 0xa, "row kind")) != 4) return refuse(LEAGUE_ROW_FAULT);
        const std::uint64_t target = TRY(read_u64(source, row, "row target"));
        if (target == 0) return refuse(LEAGUE_ROW_FAULT);
        // A target of another type does not settle the check; the scan goes on to the next row.
        if (among(ROW_TARGET_TYPES, TRY(read_u8(source, target + 0x28, "row target +0x28")))) return true;
    }
    return false;
}

// True when the person's first row of type 126 names the club.
Ported<bool> person_rows_name_club(const MemorySource& source, const EvalContext& context, std::uint64_t p) {
    const std::uint64_t rows = TRY(read_u64(source, p + 0x58, "person rows"));
    if (rows == 0) return false;
    for (std::uint64_t i = 0;; ++i) {
        // Both bounds are read again for each row, and the division drops an incomplete row at the
        // end.
        const std::uint64_t begin = TRY(read_u64(source, rows, "rows begin"));
        const std::uint64_t end = TRY(read_u64(source, rows + 8, "rows end"));
        if (i >= (end - begin) / ROW_BYTES) return false;
        // Tested after the end of the list, so a list of exactly 100,001 rows without a match
        // answers false, while a longer one refuses at index 100,001.
        if (i >= PERSON_ROWS_LIMIT) return refuse("person rows bounds");
        const std::uint64_t row = begin + ROW_BYTES * i;
        if (TRY(read_u8(source, row + 0xb, "row type")) != 126) continue;
        if (TRY(read_u8(source, row + 0xa, "row kind")) != 1) return refuse(PERSON_ROW_FAULT);
        const std::uint64_t target = TRY(read_u64(source, row, "row target"));
        if (target == 0) return refuse(PERSON_ROW_FAULT);
        const std::uint32_t id = TRY(read_u32(source, target + 0xc, "row target id"));
        // The clubs are compared by their ids, not their addresses. The first row of type 126
        // decides, even if a later one would name the club.
        return id == TRY(read_u32(source, context.club + 0xc, "club id"));
    }
}

// The first team's human manager: certain interest when his byte +0x3fc has bit 0 set; nothing otherwise.
Ported<std::optional<std::int32_t>> human_manager_check(const MemorySource& source,
                                                        const EvalContext& context, std::uint64_t team,
                                                        std::uint64_t cur) {
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team +0x80"));
    if (manager == 0) return std::nullopt;
    const std::uint64_t v = TRY(virtual_base(source, manager, 0, 4, "manager vbtable"));
    // The offsets used below hold for this one class, so the class has to be confirmed before they
    // are applied.
    if (TRY(virtual_slot_rva(source, v, 0x698, context.module_base, "manager vt+0x698")) !=
        HUMAN_MANAGER_CLASS)
        return refuse("manager vt+0x698: untranscribed class");
    const std::uint64_t h = TRY(vtordisp_back(source, v));
    // A distance of exactly 0x440 would put the human object at address 0, so there is none to
    // read.
    if (h == HUMAN_OBJECT_DISTANCE) return std::nullopt;
    if ((TRY(read_u8(source, h - HUMAN_OBJECT_DISTANCE + 0x3fc, "human +0x3fc")) & 1) != 0)
        return std::optional<std::int32_t>{SCORE_CERTAIN};
    // Comes after the bit test, so a set bit gives certain interest even when the club is the
    // person's current one.
    if (cur == context.club) return refuse("SCORE 0x37536a1 (CLUB is the current club) not ported");
    return std::nullopt;
}

// The checks of a walk that leaves bit 2 of the flags clear; a value answers the walk.
Ported<std::optional<std::int32_t>> person_checks(const MemorySource& source, const EvalContext& context,
                                                  std::uint64_t cur) {
    const std::uint64_t base = context.module_base;
    // Stands first, so with bit 2 of the flags clear the walk cannot reach the evaluators for a
    // person already at the club.
    if (cur == context.club) return refuse("SCORE L_375343a (CLUB is the current club) not ported");
    const std::uint64_t b = TRY(virtual_base(source, context.person, 8, 4, "person vbtable[4]"));
    if ((TRY(read_u8(source, b + 0x22, "person-sub −8 +0x22")) & 4) != 0)
        return std::optional<std::int32_t>{SCORE_RULED_OUT};
    const std::uint64_t checker = TRY(read_u64(source, global(base, PERSON_CHECK_GLOBAL), "G 0x581f938"));
    // The reads below stand in for this routine's answer, so the object's slot must still lead to
    // the expected routine; another target refuses.
    TRY_VOID(expect_virtual_target(source, checker, PERSON_CHECK_SLOT, base, PERSON_CHECK_RVA,
                                   "G 0x581f938 vt+0xc8: untranscribed"));
    // The sub-object starts at b + 8, so its +0x18 byte lies at b + 0x20.
    if ((TRY(read_u8(source, b + 0x20, "person-sub +0x18")) & 1) != 0)
        return refuse("0x253bea0 → 0x2f21a80: protected wall 0x12531c40");
    // Nothing is computed from a set date here. Once it proves unset, the player part's rows are
    // checked for their refusals alone and the value is dropped.
    const GameDate reject = TRY(read_game_date(source, global(base, REJECT_DATE_GLOBAL)));
    if (!is_unset_date(reject.day, reject.year))
        return refuse("SCORE 0x375323c: the date + 89 days reject path not ported");
    (void)TRY(player_part_rows_check(source, context));
    return std::nullopt;
}

// Gives person_evaluator the two-argument form that the walk calls, with the table of person
// operations filled in.
Ported<std::int32_t> production_person_evaluator(const MemorySource& source, const EvalContext& context) {
    const PersonEvalOps ops = person_eval_ops();
    return person_evaluator(source, context, ops);
}

// The same binding for the club evaluator, which takes its hooks from club_eval_ops.
Ported<std::int32_t> production_club_evaluator(const MemorySource& source, const EvalContext& context) {
    const ClubEvalOps ops = club_eval_ops();
    return club_evaluator(source, context, ops);
}

// The order matters: the first serves a person with no current club, the second a person at
// another club.
constexpr WalkEvaluators PRODUCTION_EVALUATORS{production_person_evaluator, production_club_evaluator};

// The byte the club evaluator's table gives for a hook's bool.
Ported<std::uint8_t> as_byte(Ported<bool> answer) {
    // A refusal is passed on and does not become 0, so the evaluator can tell "no" from "cannot
    // say".
    if (!answer) return refuse(answer.error());
    return std::uint8_t{*answer ? std::uint8_t{1} : std::uint8_t{0}};
}

} // namespace oracle_entry
} // namespace

// Fills the table through which the club evaluator reaches its hooks. The lambdas capture nothing
// and mostly fit a hook's signature to the table; hooks that answer a bool go through as_byte.
// Designated initializers must follow the order in which ClubEvalOps declares its members, so a
// new hook belongs at the matching place.
ClubEvalOps club_eval_ops() {
    using oracle_entry::as_byte;
    using reader::MemorySource;
    return ClubEvalOps{
        .club_links_entry =
            [](const MemorySource& source, EvalContext context, std::uint64_t other_club,
               std::uint64_t current) {
                return as_byte(hook_club_links(source, context, other_club, current));
            },
        .club_cur_teams_check =
            [](const MemorySource& source, EvalContext context, std::uint64_t current) {
                return special_team_hook(source, context, current);
            },
        .club_cur_competition_check =
            [](const MemorySource& source, EvalContext context, std::uint64_t current) {
                return nation_reputation_veto(source, context, current);
            },
        .contract_ring_score =
            [](const MemorySource& source, EvalContext context, std::uint64_t contract,
               std::uint64_t current) { return contract_ring_guard(source, context, contract, current); },
        .walk_club_teams_objectives =
            [](const MemorySource& source, EvalContext context, std::int32_t score) {
                return hook_teams_objectives(source, context, score);
            },
        .walk_person_links_nation =
            [](const MemorySource& source, EvalContext context, std::uint64_t current, std::int32_t score) {
                return hook_person_links_nation(source, context, current, score);
            },
        .person_c262 =
            [](const MemorySource& source, EvalContext context, std::uint64_t current, std::uint8_t mode,
               std::int32_t score) { return hook_person_c262(source, context, current, mode, score); },
        .contract_ring_penalty = [](const MemorySource& source,
                                    EvalContext context) { return contract_expiry_guard(source, context); },
        .contract_bonus_entry = contract_bonus_entry,
        .club_nation_state =
            [](const MemorySource& source, EvalContext context, std::uint64_t current, StateCell& cell,
               std::int32_t score) { return club_nation_state(source, context, current, cell, score); },
        .eval_person_team_competition =
            [](const MemorySource& source, EvalContext context, std::int32_t score) {
                return hook_person_team_competition(source, context, score);
            },
        .person_links_relations =
            [](const MemorySource& source, EvalContext context, std::uint64_t current, std::uint64_t contract,
               std::int32_t score) {
                return person_links_relations(source, context, current, contract, score);
            },
        .cur_club_bonus_entry = cur_club_bonus_entry,
        .rules_entry = [](const MemorySource& source, EvalContext context,
                          std::uint64_t current) { return as_byte(rules_entry(source, context, current)); },
        .manager_flag_check =
            [](const MemorySource& source, EvalContext context, std::uint64_t current) {
                return as_byte(club_list_guard(source, context, current));
            },
        .youth_age_term = [](const MemorySource& source, EvalContext context, std::uint64_t current,
                             std::int32_t score) { return youth_guard(source, context, current, score); },
        .person_list_entry_check =
            [](const MemorySource& source, EvalContext context, std::uint64_t current) {
                return as_byte(contract_flag_hook(source, context, current));
            },
        .jump_table_target = hook_jump_table,
        .candidate_offer_path = [](const MemorySource& source, EvalContext context,
                                   std::int32_t score) { return offer_path_hook(source, context, score); },
        .contract_inputs_bonus_entry = contract_inputs_bonus_entry,
    };
}

// The table has static lifetime, so the reference stays valid for the whole run.
const WalkEvaluators& walk_evaluators() {
    return oracle_entry::PRODUCTION_EVALUATORS;
}

// Looks for the first row of type 112 in the person's player part. Each path that answers gives 0,
// so what callers gain is the refusal: it comes when that row has a level and the club's first
// team has both a club and a competition, or when the class or the rows' bounds are not as
// expected.
Ported<std::int32_t> player_part_rows_check(const reader::MemorySource& source, const EvalContext& context) {
    using namespace oracle_entry;
    const std::uint64_t b = TRY(virtual_base(source, context.person, 8, 4, "person vbtable[4]"));
    const std::uint64_t s = b + 8;
    const std::uint64_t part_class =
        TRY(virtual_slot_rva(source, s, 0x670, context.module_base, "person vt+0x670"));
    // How far the player part lies below the sub-object depends on the person's class, so an
    // unknown class must refuse before any address is worked out.
    std::uint64_t adjustment = 0;
    if (part_class == PLAYER_PART_A)
        adjustment = 0x280;
    else if (part_class == PLAYER_PART_B)
        adjustment = 0x378;
    else
        return refuse("person vt+0x670: untranscribed class");
    const std::int32_t vtordisp = TRY(read_i32(source, s - 4, "vtordisp"));
    // The signed displacement stored just before the sub-object is widened with its sign and then
    // subtracted. With 0 there and class A, the part starts at s - 0x280.
    const std::uint64_t q0 = s - static_cast<std::uint64_t>(std::int64_t{vtordisp}) - adjustment;
    const std::uint64_t table = TRY(read_u64(source, q0, "player part vbtable"));
    const std::int32_t displacement = TRY(read_i32(source, table + 8, "player part vbtable[8]"));
    // The part's own virtual base table gives the last step, again signed, to the base that holds
    // the rows.
    const std::uint64_t q = q0 + static_cast<std::uint64_t>(std::int64_t{displacement});
    if (q == 0) return 0;

    const std::uint64_t rows = TRY(read_u64(source, q + 0x50, "player part +0x50"));
    if (rows == 0) return 0;
    const std::uint64_t begin = TRY(read_u64(source, rows, "rows begin"));
    const std::uint64_t end = TRY(read_u64(source, rows + 8, "rows end"));
    if (begin == end) return 0;
    // An end below begin wraps to a huge unsigned difference and refuses here as well.
    if (end - begin > PART_ROWS_LIMIT) return refuse("0x3754220 rows bounds");
    for (std::uint64_t row = begin; row < end; row += ROW_BYTES) {
        if (TRY(read_u8(source, row + 0xb, "row type")) != 112) continue;
        // From here on the row settles the check: every path returns or refuses, so later rows of
        // type 112 are not read.
        if (TRY(read_u8(source, row + 0xc, "row level")) == 0) return 0;
        const std::optional<std::uint64_t> team = TRY(read_pair(source, context.club + 0x18, "club teams"));
        if (!team || *team == 0) return 0;
        if (TRY(read_u64(source, *team + 0x30, "team +0x30")) == 0) return 0;
        if (TRY(read_u64(source, *team + 0x50, "team +0x50")) != 0)
            return refuse(
                "0x3754220: 0xfa37c0 nationality and level table 0x5046674 (a 0x70 row) not ported");
        return 0;
    }
    return 0;
}

// Runs the walk with the evaluators handed in. The order of the steps decides the answer, since
// the first one that answers or refuses ends the walk: the person's own checks, then the league,
// rows and manager checks that can give certain interest, then the mode, and last an evaluator.
Ported<std::int32_t> person_contract_walk_with(const reader::MemorySource& source, const EvalContext& context,
                                               const WalkEvaluators& evaluators) {
    using namespace oracle_entry;
    const std::uint64_t base = context.module_base;
    const std::uint64_t club = context.club;
    if (context.person == 0 || club == 0) return SCORE_EARLY_EXIT;
    const std::uint64_t p = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    // A person without a nation exits here, before the contract is read.
    if (TRY(read_u64(source, p + 0x48, "person nation")) == 0) return SCORE_EARLY_EXIT;
    const std::uint64_t contract = TRY(read_u64(source, p + 0x88, "person contract"));
    // 0 stands both for no contract and for a contract that does not count as tying the person to
    // a club; the steps below treat the two alike.
    const std::uint64_t cur = contract == 0 ? 0 : TRY(current_club(source, context, contract));

    // Bit 2 of the flags skips these checks. club_teams_links clears the flags, so they run on its
    // walks.
    if ((context.flags & 4) == 0) {
        const std::optional<std::int32_t> answer = TRY(person_checks(source, context, cur));
        if (answer) return *answer;
    }
    // Yields no value: it either lets the walk go on or stops it with a refusal.
    TRY_VOID(id_refs_release_check(source, base, p + 0x128));

    const std::uint64_t teams_begin = TRY(read_u64(source, club + 0x18, "club teams begin"));
    const std::uint64_t teams_end = TRY(read_u64(source, club + 0x20, "club teams end"));
    // A club without teams is allowed here: the league and manager checks are left out, but the
    // person's rows are still searched for the club.
    const std::uint64_t team =
        teams_begin == teams_end ? 0 : TRY(read_u64(source, teams_begin, "club team0"));
    if (team != 0 && TRY(league_rows_check(source, context, p, team))) return SCORE_CERTAIN;
    if (TRY(person_rows_name_club(source, context, p))) return SCORE_CERTAIN;
    if (team != 0) {
        const std::optional<std::int32_t> answer = TRY(human_manager_check(source, context, team, cur));
        if (answer) return *answer;
    }

    // Kept to eight bits, so mode 0 becomes 255 and takes the early exit below instead of indexing
    // before the table; mode 4 uses index 3.
    const auto m = static_cast<std::uint8_t>(context.mode - 1);
    if (m >= MODE_CASES) return SCORE_EARLY_EXIT;
    const std::uint64_t target = TRY(jump_table_case(source, base, MODE_TABLE, m, "SCORE jump table"));
    if (target == MODE_EARLY_EXIT) return SCORE_EARLY_EXIT;
    if (target != MODE_EVALUATORS) return refuse("SCORE mode dispatch target not ported (only MODE 4/7)");
    std::int32_t score = 0;
    // Choosing the evaluator needs the current club found above. The branch for the same club is
    // reached just when bit 2 of the flags is set, because person_checks refuses it otherwise.
    if (cur == 0)
        score = TRY(evaluators.person(source, context));
    else if (cur == club)
        return refuse("SCORE 0x3753d00 → 0x3755270 (current club = CLUB) not ported");
    else
        score = TRY(evaluators.club(source, context));
    // An evaluator's score below SCORE_RULED_OUT is raised to it. The early exits above return
    // directly and do not pass this floor.
    return std::max(score, SCORE_RULED_OUT);
}

Ported<std::int32_t> person_contract_walk(const reader::MemorySource& source, const EvalContext& context) {
    return person_contract_walk_with(source, context, walk_evaluators());
}

// Checks that the club can be scored at all, then walks, and falls back to the interpreter if the
// walk refuses. The checks on the first team come first because the later steps take the context's
// club to be that team's club.
Ported<ScoreOutcome> club_teams_links_with(const reader::MemorySource& source, const EvalContext& context,
                                           const WalkEvaluators& evaluators) {
    using namespace oracle_entry;
    const std::uint64_t base = context.module_base;
    const std::uint64_t club = context.club;
    const std::optional<std::uint64_t> first = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!first || *first == 0) return refuse("CLUB has no first team: 0x165dbe0 dereferences a null TEAM");
    // A set +0x2f byte is a real answer, the lowest outcome, and not a refusal; so is a team
    // without a club below.
    if (TRY(read_u8(source, *first + 0x2f, "TEAM +0x2f")) != 0) return ScoreOutcome::lowest();
    const std::uint64_t team_club = TRY(read_u64(source, *first + 0x30, "TEAM +0x30"));
    if (team_club == 0) return ScoreOutcome::lowest();
    if (team_club != club)
        return refuse("TEAM+0x30 is not CLUB: the branch ports take o.club as SCORE's CLUB");
    TRY_VOID(scan_own_links(source, club));
    const std::uint64_t held = TRY(person_vbase_path(source, context, club));
    // The kind itself is not used. The call is made so that a contract whose kind cannot be read
    // refuses here.
    if (held != 0) (void)TRY(contract_vt88(source, base, held));

    const std::uint64_t score_object =
        TRY(read_u64(source, global(base, SCORE_OBJECT_GLOBAL_RVA), "G 0x581f370"));
    // The walk repeats one particular routine, so its result counts only if the game's score
    // object still leads to that routine.
    TRY_VOID(expect_virtual_target(source, score_object, SCORE_SLOT, base, SCORE_ROUTINE_RVA,
                                   "G 0x581f370 vt+0xd0: not SCORE 0x3752ee0"));

    // A copy, so the caller keeps its own flags and mode. Flags 0 turns the person checks on.
    EvalContext walk = context;
    walk.flags = 0;
    walk.mode = 4;
    const Ported<std::int32_t> walked = person_contract_walk_with(source, walk, evaluators);
    if (walked) return ScoreOutcome::of(*walked);
    // This refusal is passed on as it is, without trying the interpreter.
    if (walked.error() == oracle::ORACLE_UNKNOWN_POINT) return refuse(walked.error());

    // Any other stop: the game's own routine, when the interpreter runs on this thread.
    const std::uint64_t table = TRY(read_u64(source, score_object, "G 0x581f370 vt"));
    // Read from the live table because the interpreter is given the routine's absolute address,
    // not its RVA.
    const std::uint64_t routine = TRY(read_u64(source, table + SCORE_SLOT, "SCORE vt+0xd0"));
    // Gets the walk's context and not the caller's, so both ways score with the same flags and
    // mode.
    const std::optional<Ported<std::int32_t>> interpreted =
        interp::interpreted_score(score_object, routine, walk);
    // No result at all means the interpreter is not running on this thread; the walk's own refusal
    // is then reported.
    if (!interpreted) return refuse(walked.error());
    // If the interpreter ran but refused, its refusal replaces the walk's.
    const std::int32_t value = TRY(*interpreted);
    return ScoreOutcome::of(value);
}

Ported<ScoreOutcome> club_teams_links(const reader::MemorySource& source, const EvalContext& context) {
    return club_teams_links_with(source, context, walk_evaluators());
}

} // namespace tessary::interest27::native
