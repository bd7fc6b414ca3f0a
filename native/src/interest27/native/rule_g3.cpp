/*
 * Decides a rule as False, True or Unread over inputs already copied out of game memory, and holds
 * the readers that make such copies from 16-byte relation entries. The decision runs its tests in
 * a fixed order and stops at the first that settles the answer, so an input that could not be read
 * matters only when a test needing it is reached. Reordering the tests would change which cases
 * come out Unread. On the reading side, collect_relations drives one of two element readers
 * through a function pointer, with a position that moves on one entry per call.
 */
#include "interest27/native/rule_g3.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace g3 {

constexpr std::uint64_t RELATION_SIZE = 16;

// The bytes of a club relation copy.
std::uint8_t kind_of(const RelationCopy& copy) {
    return copy.bytes[0];
}
std::uint8_t type_of(const RelationCopy& copy) {
    return copy.bytes[1];
}
// The byte is signed: 0xc8 reads as -56, not 200, and so fails the thresholds.
std::int8_t value_of(const RelationCopy& copy) {
    return static_cast<std::int8_t>(copy.bytes[2]);
}
std::uint8_t extra_of(const RelationCopy& copy) {
    return copy.bytes[3];
}
// The bytes of a person's club relation copy.
std::uint8_t person_kind_of(const RelationCopy& copy) {
    return copy.bytes[0];
}
// The value is byte 1 here but byte 2 in a club relation copy, so the accessors of the two layouts
// cannot be swapped.
std::int8_t person_value_of(const RelationCopy& copy) {
    return static_cast<std::int8_t>(copy.bytes[1]);
}

// A club relation of types 5 and 6 whose kind (1 or 2) makes its target a club.
const RelationCopy* find_club_relation(const std::vector<RelationCopy>& copies, std::uint64_t club) {
    // The first match in list order wins, even over a later entry with a higher value. The pointer
    // returned leads into `copies` and holds only while that vector is left unchanged.
    const auto found = std::ranges::find_if(copies, [club](const RelationCopy& copy) {
        const std::uint8_t type = type_of(copy);
        const std::uint8_t kind = kind_of(copy);
        return (type == 5 || type == 6) && (kind == 1 || kind == 2) && copy.target == club;
    });
    return found == copies.end() ? nullptr : &*found;
}

constexpr std::int32_t DAYS_CAP = 30000;
// A contract ending fewer days than this after today is about to end.
constexpr std::int16_t ENDING_DAYS = 400;

// Whether the contract is about to end (E), or nothing when a branch reached needs an unread input.
std::optional<bool> contract_ending(const G3ContractBlock& contract) {
    if (contract.state == G3ContractState::Unread) return std::nullopt;
    if (contract.state == G3ContractState::NotApplicable) return false;
    if (contract.first == TriState::Unread) return std::nullopt;
    if (contract.first != TriState::No) return false;
    if (contract.second == TriState::No) return false;
    if (contract.second == TriState::Unread) return std::nullopt;
    if (contract.usable != 1) return std::nullopt;
    if (contract.kind == 2 || contract.kind == 4 || contract.kind == 16) return false;
    // A date that could not be worked out gives nothing, but only after the kind test: kinds 2, 4
    // and 16 answer false without one.
    if (contract.state != G3ContractState::Contract) return std::nullopt;
    const std::int32_t day = contract.date.day & GAME_DAY_MASK;
    if (day == 2 && contract.date.year == UNSET_DATE_YEAR) return true;
    if ((contract.flags & 1) == 0) return std::nullopt;
    if (is_unset_date(contract.second_date.day, contract.second_date.year)) return false;
    if (!contract.today) return std::nullopt;
    // Years count as 365 days, leap days ignored. With masked days, day 100 of 2025 seen from day
    // 300 of 2024 gives 100 - 300 + 365 = 165, which is about to end; six years ahead on the same
    // day gives 2190, which is not. A date already past gives a negative number and so counts as
    // ending.
    const std::int32_t days = day - (contract.today->day & GAME_DAY_MASK) +
                              (std::int32_t{contract.date.year} - std::int32_t{contract.today->year}) * 365;
    // The game compares the capped difference as a 16-bit number.
    return static_cast<std::int16_t>(std::min(days, DAYS_CAP)) < ENDING_DAYS;
}

} // namespace g3
} // namespace

G3Decision scan_rule_list(const G3Inputs& inputs) {
    if (inputs.current_club_state == G3ClubState::Unread) return G3Decision::Unread;
    if (inputs.current_club_state != G3ClubState::Present) return G3Decision::False;
    if (!inputs.current_club_nation || !inputs.club_nation) return G3Decision::Unread;
    if (*inputs.current_club_nation != *inputs.club_nation) return G3Decision::False;

    if (!inputs.current_club_relations) return G3Decision::Unread;
    const std::vector<RelationCopy>& list_a = *inputs.current_club_relations;
    if (list_a.empty()) return G3Decision::False;
    const RelationCopy* toward_club = g3::find_club_relation(list_a, inputs.club);
    if (toward_club == nullptr) return G3Decision::False;
    // Below 90 the rule fails at once and from 100 it holds at once; 90 to 99 goes on to the tests
    // below. Negative values are gone by the next line, so its unsigned comparison agrees with a
    // signed one.
    if (g3::value_of(*toward_club) < 90) return G3Decision::False;
    if (toward_club->bytes[2] > 99) return G3Decision::True;

    if (!inputs.club_relations) return G3Decision::Unread;
    // Without a matching entry this stays 0, which fails the final test for 90.
    std::int8_t back = 0; // Vb
    if (const RelationCopy* toward_current =
            g3::find_club_relation(*inputs.club_relations, inputs.current_club)) {
        back = g3::value_of(*toward_current);
        if (back > 99) return G3Decision::True;
    }

    if (!inputs.person_sub_object) return G3Decision::Unread;
    const std::uint64_t person = *inputs.person_sub_object;
    if (std::ranges::any_of(list_a, [person](const RelationCopy& copy) {
            return g3::type_of(copy) == 1 && copy.target == person && g3::value_of(copy) > 0 &&
                   g3::extra_of(copy) == 79;
        }))
        return G3Decision::True;

    // Settled before the person's own relations are looked at, so an unread contract answers
    // Unread whatever they hold.
    const std::optional<bool> ending = g3::contract_ending(inputs.contract);
    if (!ending) return G3Decision::Unread;

    const OptionalRelationList& list_c = inputs.person_relations;
    if (!list_c.absent) {
        if (!list_c.copies) return G3Decision::Unread;
        // The first kind-3 entry toward the current club has the last word: with a value of 49 the
        // answer is False even if `back` is 95. Only without such an entry does `back` count.
        const auto decides = std::ranges::find_if(*list_c.copies, [&inputs](const RelationCopy& copy) {
            return copy.target == inputs.current_club && g3::person_kind_of(copy) == 3;
        });
        if (decides != list_c.copies->end())
            return !*ending && g3::person_value_of(*decides) >= 50 ? G3Decision::True : G3Decision::False;
    }
    return !*ending && back >= 90 ? G3Decision::True : G3Decision::False;
}

std::optional<RelationCopy> read_club_relation(RelationIteration& iteration, std::optional<Refusal>& error) {
    if (iteration.index >= iteration.count) return std::nullopt;
    const std::uint64_t entry = iteration.begin + g3::RELATION_SIZE * iteration.index++;
    const reader::MemorySource& source = *iteration.source;
    RelationCopy copy;
    // The reader returns an optional, which cannot carry a refusal, so the reads sit in a lambda
    // whose result can, and the failure is handed on through `error`.
    auto read = [&]() -> Ported<void> {
        copy.target = TRY(read_u64(source, entry, "club relation target"));
        copy.bytes[0] = TRY(read_u8(source, entry + 0xa, "club relation +0xa"));
        copy.bytes[1] = TRY(read_u8(source, entry + 0xb, "club relation +0xb"));
        copy.bytes[2] = TRY(read_u8(source, entry + 0xc, "club relation +0xc"));
        copy.bytes[3] = TRY(read_u8(source, entry + 0xd, "club relation +0xd"));
        return {};
    };
    if (const Ported<void> done = read(); !done) {
        error = done.error();
        return std::nullopt;
    }
    return copy;
}

std::optional<RelationCopy> read_player_club_relation(RelationIteration& iteration,
                                                      std::optional<Refusal>& error) {
    if (iteration.index >= iteration.count) return std::nullopt;
    // Entry 3 starts 48 bytes after `begin`. The index moves on before the reads, so a failed
    // entry is not tried again by a further call.
    const std::uint64_t entry = iteration.begin + g3::RELATION_SIZE * iteration.index++;
    const reader::MemorySource& source = *iteration.source;
    RelationCopy copy;
    auto read = [&]() -> Ported<void> {
        copy.target = TRY(read_u64(source, entry, "player club relation club"));
        // Bytes 2 and 3 stay zero in this layout.
        copy.bytes[0] = TRY(read_u8(source, entry + 0xb, "player club relation +0xb"));
        copy.bytes[1] = TRY(read_u8(source, entry + 0xc, "player club relation +0xc"));
        return {};
    };
    if (const Ported<void> done = read(); !done) {
        error = done.error();
        return std::nullopt;
    }
    return copy;
}

// The iteration is taken by value, so the caller's own position does not move.
Ported<std::vector<RelationCopy>> collect_relations(RelationIteration iteration, RelationReader read_next) {
    std::vector<RelationCopy> copies;
    std::optional<Refusal> error;
    while (std::optional<RelationCopy> copy = read_next(iteration, error))
        copies.push_back(*copy);
    // An empty result from the reader means either the end or a failure, and only `error` tells
    // them apart. Copies made before a failure are dropped, so a partial list is not taken for a
    // whole one.
    if (error) return refuse(*error);
    return copies;
}

} // namespace tessary::interest27::native
