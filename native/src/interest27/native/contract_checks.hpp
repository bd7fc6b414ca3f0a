#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// What the club-move modifier asks of a person's contract: two bytes behind a class check, the contract's
// level, two flags of the contract's history ring, and the boost of a negative move value when the rater's
// estimate of the person beats the evaluated club's level. Each first checks that the contract's slot still
// holds the function of the class whose fields it reads.
namespace tessary::interest27::native {

// The items the history ring holds at most.
inline constexpr std::uint8_t CONTRACT_RING_SLOTS = 10;

// The undated items (day 1 of 1900) of the history ring at `ring` (not null), newest first, each handed to
// `visit` (item -> Ported<std::optional<T>>) until it answers; nothing when none does.
template <class T, class Visit>
Ported<std::optional<T>> walk_undated_ring(const reader::MemorySource& source, std::uint64_t ring,
                                           Visit&& visit) {
    const std::uint8_t count = TRY(read_u8(source, ring, "ring count"));
    if (count == 0) return std::optional<T>{};
    const std::uint8_t head = TRY(read_u8(source, ring + 0x58, "ring head"));
    for (std::uint64_t k = count; k >= 1; --k) {
        // The ring wraps after its last slot.
        std::uint64_t slot = std::uint64_t{head} + k - 1;
        if (slot >= CONTRACT_RING_SLOTS) slot -= CONTRACT_RING_SLOTS;
        const std::uint64_t item = TRY(read_u64(source, ring + 8 + 8 * slot, "ring item"));
        if (item == 0) continue;
        if (TRY(read_u16(source, item + 6, "ring item +6")) != UNSET_DATE_YEAR) continue;
        if ((TRY(read_u16(source, item + 4, "ring item +4")) & GAME_DAY_MASK) != 1) continue;
        std::optional<T> answer = TRY(visit(item));
        if (answer) return answer;
    }
    return std::optional<T>{};
}

// What contract_ring_type12 answers.
inline constexpr std::uint8_t RING_TYPE12_OTHER = 0;
inline constexpr std::uint8_t RING_TYPE12_FIVE = 1;
inline constexpr std::uint8_t RING_TYPE12_NONE = 2;

// The byte +0x57 and the byte +0xc3.
Ported<std::uint8_t> contract_byte_57(const reader::MemorySource& source, std::uint64_t contract,
                                      std::uint64_t module_base);
Ported<std::uint8_t> contract_byte_c3(const reader::MemorySource& source, std::uint64_t contract,
                                      std::uint64_t module_base);

// The grade (0..10) of the contract's team and person: from the contract's bytes +0x5b, +0x5c and +0x54,
// its person's byte +0x150 and age, and whether its team's club shows the person as young; 0 for a contract
// without a person. A calling thread that has been handed answers to give gets those instead.
// (source, context, contract) -> the grade.
using EvalContractTeamPersonAnswer = std::function<Ported<std::uint8_t>(
    const reader::MemorySource&, const EvalContext&, std::uint64_t contract)>;

Ported<std::uint8_t> eval_contract_team_person(const reader::MemorySource& source, const EvalContext& context,
                                               std::uint64_t contract);

// Makes eval_contract_team_person on the calling thread give what `answer` gives, for as long as this lives;
// the previous answer (or the port) is back when the scope is left. Create and destroy it on one thread.
class ScopedEvalContractTeamPerson {
public:
    explicit ScopedEvalContractTeamPerson(EvalContractTeamPersonAnswer answer);
    ~ScopedEvalContractTeamPerson();
    ScopedEvalContractTeamPerson(const ScopedEvalContractTeamPerson&) = delete;
    ScopedEvalContractTeamPerson& operator=(const ScopedEvalContractTeamPerson&) = delete;

private:
    EvalContractTeamPersonAnswer previous_;
};

// The contract's level: the team-and-person level, raised to the level the contract's kind byte gives.
Ported<std::uint8_t> contract_level(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t contract);

// Whether an undated item of the contract's history ring marks the contract.
Ported<bool> contract_ring_match(const reader::MemorySource& source, std::uint64_t contract);

// The newest undated type-12 item of the ring: RING_TYPE12_FIVE when its byte +0x18 is 5, RING_TYPE12_OTHER
// otherwise; RING_TYPE12_NONE without one.
Ported<std::uint8_t> contract_ring_type12(const reader::MemorySource& source, std::uint64_t contract);

// `value` times five when the rater's estimate of the person beats the evaluated club's level for move kinds
// 4, 5 and 7, otherwise `value`.
Ported<std::int32_t> rater_boost(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t contract, std::uint8_t kind, std::int32_t value);

} // namespace tessary::interest27::native
