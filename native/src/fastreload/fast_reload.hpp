#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "compat/gate_context.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/gameversion.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "json/record.hpp"

// The quick refresh of the tracked players: each is re-read at the game address the last full read stored
// for him, which holds while the game process lives, and written like a read of its own with his season
// statistics, development history and age. A refusal always comes before the first write.
namespace tessary::fastreload {

// What a quick refresh wrote; `refreshedUids` ascending.
struct FastReloadResult {
    std::uint64_t refreshed = 0;
    std::uint64_t skipped = 0;
    std::int64_t lastFastReadAt = 0;
    std::vector<std::uint64_t> refreshedUids;
    bool operator==(const FastReloadResult&) const = default;
};

// Why a quick refresh did not happen (or, for Failed, stopped).
namespace refusal {
struct NoAnchors {};
struct ProcessChanged {};
struct Stale {
    std::uint64_t matched = 0;
    std::uint64_t failed = 0;
};
struct NoGameDate {};
struct UnsupportedGame {
    std::string version;
};
struct UnknownBuild {
    std::string version;
};
struct Failed {
    std::string text;
};
} // namespace refusal

using FastReloadRefusal =
    std::variant<refusal::NoAnchors, refusal::ProcessChanged, refusal::Stale, refusal::NoGameDate,
                 refusal::UnsupportedGame, refusal::UnknownBuild, refusal::Failed>;

using FastReloadOutcome = std::expected<FastReloadResult, FastReloadRefusal>;

// (uid, stored game address) of every tracked player that has one, by uid.
Result<std::vector<std::pair<std::uint32_t, std::uint64_t>>> load_tracked_anchors(db::Connection& connection);

// The refreshed players' season statistics, written so that what the record window cannot see keeps its
// stored value. Gives the rows written.
Result<std::int64_t> refresh_tracked_stats(db::Connection& connection, const reader::MemorySource& memory,
                                           const std::vector<reader::NativePlayer>& records);

// The version as the refusals show it: the version text (or major.minor.patch), "FM{major}", or "unknown".
std::string version_display_text(const reader::VersionReading& version);

// The refresh of the tracked players from the running game `pid` started at `started_at` (creation time
// as the process layer gives it), stamped `now_ms`.
FastReloadOutcome run_fast_reload(const reader::MemorySource& memory, db::Connection& connection,
                                  std::uint32_t pid, std::uint64_t started_at,
                                  const reader::VersionReading& version, bool date_found,
                                  std::int64_t game_date_packed, std::int64_t now_ms,
                                  const compat::GateContext& gate = compat::live_gate_context());

} // namespace tessary::fastreload

template <> struct tessary::json::Record<tessary::fastreload::FastReloadResult> {
    static constexpr std::string_view name = "FastReloadResult";
    static constexpr auto fields = std::tuple{
        field("refreshed", &tessary::fastreload::FastReloadResult::refreshed),
        field("skipped", &tessary::fastreload::FastReloadResult::skipped),
        field("lastFastReadAt", &tessary::fastreload::FastReloadResult::lastFastReadAt),
        field("refreshedUids", &tessary::fastreload::FastReloadResult::refreshedUids),
    };
};
