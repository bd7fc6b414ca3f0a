#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "interest27/oracle/oracle.hpp"
#include "reader/memory.hpp"

// Gate 1: the game's own yes/no routine on whether a person may join a club, reproduced over live game
// memory. It answers 1 (the game rejects the pairing), 0 (it lets it through) or refuses; a refusal the
// reproduction meets is first offered to the interpreted Gate 1, whose answer, when it ran, takes its place.
namespace tessary::interest27::native {

// What the verdict hands Gate 1, in the order it builds it.
struct Gate1Input {
    std::uint64_t person = 0; // the person object, not its sub-object
    std::uint64_t club = 0;   // the club the person would join
    std::uint64_t module_base = 0;
    std::uint64_t search_context = 0; // not read by Gate 1
    std::uint16_t day = 0;
    std::uint16_t year = 0;
    std::uint32_t verdict_value = 0; // not read by Gate 1
    bool operator==(const Gate1Input&) const = default;
};

Ported<std::uint8_t> gate1_entry(const reader::MemorySource& source, const Gate1Input& input);

// What becomes of a refusal the reproduction met on the person sub-object: the oracle's marker (its stop at a
// choice point) is the result as it is, never offered to the interpreter; any other is offered to the
// interpreted Gate 1, whose result replaces it when it ran.
Ported<std::uint8_t> gate1_after_refusal(const reader::MemorySource& source, const Gate1Input& input,
                                         std::uint64_t sub_object, Refusal refusal);

} // namespace tessary::interest27::native
