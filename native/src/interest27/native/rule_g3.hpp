#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Rule G3, decided in two stages: the rule's gatherer copies every input the rule may need out of game
// memory into `G3Inputs`, marking what it could not read, and `scan_rule_list` decides the rule over that
// record alone, answering "unread" when a branch it reaches needs an input the gatherer could not read.
namespace tessary::interest27::native {

// One relation copied out of game memory (16 bytes, as the game holds it): the target, then four bytes.
// A club relation fills them with the entry's +0xa (kind), +0xb (type), +0xc (signed value) and +0xd
// (extra); a person's club relation fills only the first two, with its +0xb (kind) and +0xc (signed value).
struct RelationCopy {
    std::uint64_t target = 0;
    std::array<std::uint8_t, 4> bytes{};
    bool operator==(const RelationCopy&) const = default;
};

// What the gatherer knows of a list: its copies, or that it could not read it (nothing), or, for the
// person's list, that the person holds none.
using RelationList = std::optional<std::vector<RelationCopy>>;
struct OptionalRelationList {
    bool absent = false;
    RelationList copies; // nothing: unread (when not absent)
};

// A yes-or-no input the gatherer may have failed to read.
enum class TriState : std::uint8_t { No = 0, Yes = 1, Unread = 2 };

enum class G3ClubState : std::uint8_t { None = 0, Present = 1, Unread = 2 };
// DateUnread: the person has a contract whose date could not be worked out.
enum class G3ContractState : std::uint8_t { DateUnread = 0, Contract = 1, NotApplicable = 2, Unread = 3 };

// The person's contract as rule G3 reads it. The states and bytes are kept as the gatherer stores them:
// values beyond the named ones are decided as the rule decides them.
struct G3ContractBlock {
    G3ContractState state = G3ContractState::Unread;
    GameDate date;           // the contract's date (day word f, year g)
    std::uint16_t flags = 0; // bit 0: the second date is meaningful
    GameDate second_date;    // (day l, year m)
    std::uint8_t usable = 0; // the block is usable only when this is 1
    std::uint8_t kind = 0;
    TriState first = TriState::Unread;
    TriState second = TriState::Unread;
    std::optional<GameDate> today;
};

// Everything rule G3 looks at; nothing (an empty optional) marks an input whose read failed.
struct G3Inputs {
    std::optional<std::uint64_t> person_sub_object;
    std::optional<std::uint64_t> current_club_nation; // the nation of Z, the club the person is with
    std::optional<std::uint64_t> club_nation;         // the nation of the evaluated club
    G3ClubState current_club_state = G3ClubState::Unread;
    std::uint64_t current_club = 0;        // Z
    RelationList current_club_relations;   // list A: Z's club relations
    RelationList club_relations;           // list B: the evaluated club's
    OptionalRelationList person_relations; // list C: the person's club relations
    G3ContractBlock contract;
    std::uint64_t club = 0; // the evaluated club
};

// The rule's answer over the gathered inputs.
enum class G3Decision : std::uint8_t { False = 0, True = 1, Unread = 2 };

// Decides rule G3 without touching game memory.
G3Decision scan_rule_list(const G3Inputs& inputs);

// Where an element reader stands in a vector of 16-byte relation entries.
struct RelationIteration {
    const reader::MemorySource* source = nullptr;
    std::uint64_t begin = 0;
    std::uint64_t index = 0;
    std::uint64_t count = 0;
};

// The next copy of the vector, or nothing: at its end, or when a read failed, whose label then lies in
// `error`. Each call moves the iteration on by one entry.
std::optional<RelationCopy> read_club_relation(RelationIteration& iteration, std::optional<Refusal>& error);
std::optional<RelationCopy> read_player_club_relation(RelationIteration& iteration,
                                                      std::optional<Refusal>& error);

using RelationReader = std::optional<RelationCopy> (*)(RelationIteration&, std::optional<Refusal>&);

// The copies of the whole vector through `read_next`; the first failed read ends the collection and is
// its answer.
Ported<std::vector<RelationCopy>> collect_relations(RelationIteration iteration, RelationReader read_next);

} // namespace tessary::interest27::native
