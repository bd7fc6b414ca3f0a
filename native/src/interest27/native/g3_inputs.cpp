/*
 * Gathers from game memory what the G3 rule list reads about a person and a club, and turns the
 * rule's decision into a yes, a no or a refusal. Most reads here may fail without ending the
 * gathering: the input is left marked as unread, and the gate refuses only when the rule list
 * cannot decide without it. The current club comes first, because its nation and relations are
 * read through it.
 */
#include "interest27/native/g3_inputs.hpp"

#include <optional>

#include "core/result.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace g3_gather {

// The targets known for the person's two virtual slots, +0x228 for the team and +0x3f0 for the
// job. A slot that leads anywhere else is refused, since the field offsets used here hold for
// these targets alone.
constexpr std::uint64_t TEAM_SLOT_A = 0x166ab70;
constexpr std::uint64_t TEAM_SLOT_B = 0x3b55d30;
constexpr std::uint64_t NO_JOB = 0x5ff2e0;
constexpr std::uint64_t STAFF_JOB = 0x1811c30;
constexpr std::uint64_t RELATION_SIZE = 16;

// Drops the refusal and its reason; an empty optional tells the rule list that the input was not
// read.
template <class T> std::optional<T> known(const Ported<T>& value) {
    if (!value) return std::nullopt;
    return *value;
}

// The person's contract as the rule reads it.
G3ContractBlock contract_block(const reader::MemorySource& source, std::uint64_t module_base,
                               const Ported<std::uint64_t>& p8) {
    G3ContractBlock block;
    if (!p8) return block;
    const Ported<std::uint64_t> contract = read_u64(source, *p8 + 0x88, "person contract");
    if (!contract) return block;
    // A null contract is a definite answer, kept apart from a pointer that could not be read,
    // which leaves the block at its defaults.
    if (*contract == 0) {
        block.state = G3ContractState::NotApplicable;
        return block;
    }
    const std::uint64_t k = *contract;
    const Ported<std::uint8_t> kind = contract_vt88(source, module_base, k);
    // Three outcomes are kept apart: a failed read is Unread, the plain kind is No, and any other
    // kind is Yes.
    block.first = !kind ? TriState::Unread : *kind == CONTRACT_KIND_PLAIN ? TriState::No : TriState::Yes;
    const Ported<std::uint8_t> flag = read_u8(source, k + 0x28, "contract +0x28");
    block.second = !flag ? TriState::Unread : (*flag & 1) != 0 ? TriState::Yes : TriState::No;
    if (const Ported<std::uint8_t> c3 = evaluator_contract_byte_c3(source, module_base, k)) {
        block.usable = 1;
        block.kind = *c3;
    }
    // The state depends on this date alone; the kind, flag and second date may each have failed
    // beside it.
    if (const Ported<GameDate> date = contract_date(source, module_base, k)) {
        block.state = G3ContractState::Contract;
        block.date = *date;
    } else {
        block.state = G3ContractState::DateUnread;
    }
    const Ported<std::uint16_t> day = read_u16(source, k + 0x48, "contract +0x48");
    // When the day fails its refusal is passed on as the year, so the second address is not read
    // and the pair is stored whole or not at all.
    const Ported<std::uint16_t> year = day ? read_u16(source, k + 0x4a, "contract +0x4a") : day;
    if (day && year) {
        block.flags = 1;
        block.second_date = GameDate{.day = *day, .year = *year};
    }
    return block;
}

// The person's player-club list: absent for a null list pointer, unread on any failure.
OptionalRelationList player_clubs(const reader::MemorySource& source, const Ported<std::uint64_t>& p8) {
    if (!p8) return {};
    const Ported<std::uint64_t> list = read_u64(source, *p8 + 0x58, "player club list");
    if (!list) return {};
    // No list at all is reported as absent; a list that fails to read comes back with absent unset
    // and no copies.
    if (*list == 0) return OptionalRelationList{.absent = true};
    const Ported<GameVector> vector = read_vector(source, *list, RELATION_SIZE, "player club list");
    if (!vector) return {};
    return OptionalRelationList{
        .copies = known(collect_relations({.source = &source, .begin = vector->begin, .count = vector->count},
                                          read_player_club_relation))};
}

} // namespace g3_gather
} // namespace

Ported<bool> g3_gate(const reader::MemorySource& source, const EvalContext& context) {
    // Answered before any read, so a null club gives false even for a null person, which g3_inputs
    // would refuse.
    if (context.club == 0) return false;
    const G3Inputs inputs = TRY(g3_inputs(source, context));
    switch (scan_rule_list(inputs)) {
    case G3Decision::False:
        return false;
    case G3Decision::True:
        return true;
    // Reached when the rule list settles on neither answer; an unread input it did not need does
    // not lead here.
    default:
        return refuse("G3 0x1e3a270: an input its reached branch needs is unread");
    }
}

Ported<G3Inputs> g3_inputs(const reader::MemorySource& source, const EvalContext& context) {
    using namespace g3_gather;
    if (context.person == 0) return refuse("G3: null person");
    const std::uint64_t module_base = context.module_base;
    G3Inputs inputs;
    inputs.club = context.club;

    const Ported<std::uint64_t> p8 = virtual_base(source, context.person, 8, 8, "person vbtable[8]");
    if (p8) {
        // The call takes p8 + 8, so its +0x80 is the same contract field that contract_block reads
        // at p8 + 0x88.
        if (const Ported<std::uint64_t> cur = person_current_team_club(source, module_base, *p8 + 8)) {
            inputs.current_club = *cur;
            // Zero is a valid answer meaning no club. If the walk is refused, the state keeps its
            // default and the inputs drawn from the current club stay unread.
            inputs.current_club_state = *cur != 0 ? G3ClubState::Present : G3ClubState::None;
        }
    }
    inputs.contract = contract_block(source, module_base, p8);
    if (const Ported<std::uint64_t> sub = virtual_base(source, context.person, 8, 4, "person vbtable[4]"))
        inputs.person_sub_object = *sub + 8;

    // Without this test a current club of 0 would be used as a base address for the nation and
    // relation reads.
    const bool present = inputs.current_club_state == G3ClubState::Present;
    if (present)
        inputs.current_club_nation = known(read_u64(source, inputs.current_club + 0xd8, "CUR +0xd8"));
    inputs.club_nation = known(read_u64(source, context.club + 0xd8, "CLUB +0xd8"));
    if (present) inputs.current_club_relations = known(club_relation_list(source, inputs.current_club));
    inputs.club_relations = known(club_relation_list(source, context.club));
    inputs.person_relations = player_clubs(source, p8);
    // Has to come after the contract block is assigned, which would otherwise overwrite it.
    inputs.contract.today = known(read_today(source, module_base));
    return inputs;
}

// Picks a team by one of two routes, the plain contract or the person's virtual slot with his job,
// and then gives that team's club, or 0.
Ported<std::uint64_t> person_current_team_club(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t q) {
    using namespace g3_gather;
    const std::uint64_t contract = TRY(read_u64(source, q + 0x80, "0x1955b80: [Q+0x80] contract"));
    std::uint64_t team = 0;
    bool by_contract = false;
    if (contract != 0 && TRY(contract_vt88(source, module_base, contract)) == CONTRACT_KIND_PLAIN) {
        team = TRY(read_u64(source, contract + 0x18, "0x1955b80: contract +0x18 team"));
        // The contract settles the matter even when its team is null: the virtual route is then
        // skipped and the result is 0.
        by_contract = true;
    }
    if (!by_contract) {
        const std::uint64_t v = TRY(virtual_base(source, q, 8, 4, "0x1955b80: [Q+8] vbtable[4]")) + 8;
        const std::uint64_t target = TRY(virtual_target(source, v, 0x228, module_base, "person vt+0x228"));
        std::uint64_t offset = 0;
        if (target == TEAM_SLOT_A) {
            offset = 0x158;
        } else if (target == TEAM_SLOT_B) {
            offset = 0x250;
        } else {
            return refuse("0x1955b80: person vt+0x228: untranscribed class");
        }
        // The two known targets keep the team at different distances below the adjusted object,
        // 0x158 and 0x250.
        team = TRY(read_u64(source, TRY(vtordisp_back(source, v)) - offset, "person vt+0x228 team"));
        if (team == 0) {
            team = TRY(person_job_team(source, module_base, v));
        } else {
            const std::uint64_t held = TRY(read_u64(source, q + 0x80, "0x1955b80: [Q+0x80]"));
            const std::uint64_t block = TRY(read_u64(source, q + 0x88, "0x1955b80: [Q+0x88]"));
            // A held contract, or any non-null entry among the four pointers of the block, lets
            // the job's team replace the one just found, even with 0. The scan stops at the first
            // entry that is set.
            bool job = held != 0;
            if (block != 0 && held == 0) {
                for (std::uint64_t i = 0; i < 4 && !job; ++i)
                    job = TRY(read_u64(source, block + 8 * i, "0x1955b80: [Q+0x88] block")) != 0;
            }
            if (job) team = TRY(person_job_team(source, module_base, v));
        }
    }
    if (team == 0) return std::uint64_t{0};
    // A team whose byte at +0x2f is non-zero counts as no club, whatever its club pointer holds.
    if (TRY(read_u8(source, team + 0x2f, "0x1955b80: team +0x2f")) != 0) return std::uint64_t{0};
    return read_u64(source, team + 0x30, "0x1955b80: team +0x30");
}

// Gives 0 when the slot leads to the no-job target or the job pointer is null; a job that is
// present ends in a refusal, so the caller does not mistake it for no team.
Ported<std::uint64_t> person_job_team(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t v) {
    using namespace g3_gather;
    const std::uint64_t target = TRY(virtual_target(source, v, 0x3f0, module_base, "person vt+0x3f0"));
    if (target == NO_JOB) return std::uint64_t{0};
    if (target != STAFF_JOB) return refuse("0x1955b80: person vt+0x3f0: untranscribed class");
    const std::uint64_t adjusted = TRY(vtordisp_back(source, v));
    const std::uint64_t table = TRY(read_u64(source, adjusted - 0x100, "0x1811c30 vbptr"));
    const auto entry = static_cast<std::int32_t>(TRY(read_u32(source, table + 8, "0x1811c30 vbtable[8]")));
    // The signed table entry counts from the pointer at adjusted - 0x100, so subtracting 0x80 here
    // lands on +0x80 of the virtual base.
    const std::uint64_t job = TRY(
        read_u64(source, adjusted + static_cast<std::uint64_t>(std::int64_t{entry}) - 0x80, "0x1811c30 job"));
    if (job == 0) return std::uint64_t{0};
    return refuse("0x1811c30: job vt+0x50 not transcribed");
}

Ported<std::vector<RelationCopy>> club_relation_list(const reader::MemorySource& source, std::uint64_t club) {
    // The vector lies inside the club at +0x48, whereas the person's player-club list is reached
    // through a pointer; both use 16-byte entries.
    const GameVector vector =
        TRY(read_vector(source, club + 0x48, g3_gather::RELATION_SIZE, "club relation list"));
    return collect_relations({.source = &source, .begin = vector.begin, .count = vector.count},
                             read_club_relation);
}

} // namespace tessary::interest27::native
