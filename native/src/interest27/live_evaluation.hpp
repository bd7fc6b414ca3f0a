#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/production.hpp"
#include "interest27/session.hpp"
#include "interest27/verdict.hpp"

// The live side of transfer evaluations, shared by every caller that evaluates players: the conditions a
// verdict needs, checked in their order, and the game session they open.
namespace tessary::interest27 {

// The open save's facts, or the code of the first condition that fails ("noSave" with no save open).
Result<SaveFacts> save_facts(app::SaveDb& save);

// The game session with its build profile installed on the thread that opened it, today checked against
// the read, and the road's start when the managed club was found. Evaluate on the opening thread only.
class LiveEvaluation {
public:
    // The game's conditions in order (see open_game_session), then today ("dateChanged").
    static Result<std::unique_ptr<LiveEvaluation>> open(const SaveFacts& facts, bool experimental);

    // The verdict of the player whose record's stored address is `anchor`.
    Verdict evaluate(const std::optional<std::uint64_t>& anchor) const;

    // Whether the game still holds the read's day: "dateChanged" once it has moved on, or once the game
    // can no longer be read (gone or restarted).
    VoidResult still_today(const SaveFacts& facts) const;

private:
    explicit LiveEvaluation(GameSession session);

    GameSession session_;
    native::ScopedBuildProfile installed_;
    std::optional<RoadStart> start_;
};

} // namespace tessary::interest27
