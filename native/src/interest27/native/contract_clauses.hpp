#pragma once

#include <cstdint>
#include <type_traits>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The contract clauses term of the evaluators: a term that grows with the gap between the person's standing
// and the level the game gives him at the evaluated club, doubled by certain clauses of his contract and cut
// by his own flag and by a current club that always counts; added to a running score.
namespace tessary::interest27::native {

// What the term asks its caller for: the squad status of a team (0: the club has no first team). Borrows
// the callable it is made from, which must outlive it; copying it copies the reference only.
class SquadEstimator {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SquadEstimator> &&
             std::is_invocable_r_v<Ported<std::uint8_t>, const F&, std::uint64_t>)
        SquadEstimator(const F& estimate) // NOLINT(google-explicit-constructor): a callable stands for it
        : data_(&estimate), estimate_(&call<F>) {}

    Ported<std::uint8_t> operator()(std::uint64_t team) const { return estimate_(data_, team); }

private:
    template <class F> static Ported<std::uint8_t> call(const void* data, std::uint64_t team) {
        return (*static_cast<const F*>(data))(team);
    }

    const void* data_;
    Ported<std::uint8_t> (*estimate_)(const void*, std::uint64_t);
};

// The estimator whose every estimate refuses: the squad status the term would need is not worked out.
SquadEstimator refusing_squad_estimator();

// The score after the term: `cur` the person's current club (0: none), `d` and `e` the caller's two
// level bytes. `d` of 0, or a score already below the ruled-out score, leaves the score as it is.
Ported<std::int32_t> contract_clauses(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t cur, std::uint8_t d, std::uint8_t e,
                                      const SquadEstimator& estimator, std::int32_t score);

// The term itself, before the person's flag, his clauses and the current club scale it.
Ported<std::int32_t> contract_clause_term(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint8_t d, std::uint8_t e, const SquadEstimator& estimator);

// Whether one of the `count` 8-byte clauses from `begin` has the type byte `type` (+0x6).
Ported<bool> clause_in_list(const reader::MemorySource& source, std::uint64_t begin, std::uint64_t count,
                            std::uint8_t type);

// Whether a current club always counts: by its id, or by its first team's +0xa8 of 9500 or more.
Ported<bool> current_club_flag(const reader::MemorySource& source, std::uint64_t club);

// The evaluated club's first team, 0 when it has none.
Ported<std::uint64_t> evaluated_club_first_team(const reader::MemorySource& source, std::uint64_t club);

// The person's byte +0x150, once his slot 0x348 shows the known class.
Ported<std::uint8_t> person_byte_150(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t person);

} // namespace tessary::interest27::native
