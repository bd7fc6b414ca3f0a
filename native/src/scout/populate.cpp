/*
 * Fills the open save's scouting knowledge from the running game. scout_populate finds the
 * process, passes the preflight and checks the save under its lock, then lets the lock go while it
 * opens and reads the game. The contract gate must pass before it locks again and hands over to
 * populate_scout_knowledge, which writes. An error at one step ends the run there. The process
 * steps sit behind GameAccess and the time behind a clock function, so both can be replaced.
 */
#include "scout/populate.hpp"

#include <chrono>

#include "compat/refusal_gate.hpp"
#include "db/editions.hpp"
#include "reader/gameversion.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "reader/read_players.hpp"
#include "scout/knowledge.hpp"
#include "scout/status.hpp"

namespace tessary::scout {

namespace {

constexpr std::string_view NOT_RUNNING = "Football Manager is not running";

class LiveGameAccess final : public GameAccess {
public:
    std::optional<std::uint32_t> find_game() override { return reader::find_fm_process(); }
    compat::PreflightOutcome preflight(std::uint32_t pid, std::string_view label) override {
        return compat::load_game_preflight(pid, label);
    }
    Result<std::unique_ptr<reader::MemorySource>> open_process(std::uint32_t pid) override {
        auto opened = TRY(reader::open_game_process(pid));
        return std::unique_ptr<reader::MemorySource>(std::move(opened));
    }
    std::vector<reader::NativePlayer> read_players(const reader::MemorySource& memory) override {
        return reader::read_all_for_scout(memory);
    }
    VoidResult contract_gate(std::uint32_t pid, std::string_view version_text,
                             const compat::PreflightAccepted& preflight,
                             const std::vector<reader::NativePlayer>& players,
                             const reader::MemorySource& memory, std::string_view label) override {
        return compat::contract_gate_for_read(pid, version_text, preflight.edition, preflight.basis, players,
                                              memory, label);
    }
};

// The database check returns a refusal when the career does not fit, so a value means failure and
// an empty result means go on.
VoidResult check_edition(db::Connection& connection, app::Edition running) {
    if (auto refusal = db::check_open_career_edition(connection, running == app::Edition::Fm27))
        return fail(std::move(*refusal));
    return {};
}

} // namespace

GameAccess& live_game_access() {
    static LiveGameAccess access;
    return access;
}

std::int64_t system_unix_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Result<std::uint32_t> populate_scout_knowledge(db::Connection& connection, app::Edition running,
                                               const reader::MemorySource& memory, const UnixClock& clock) {
    // Must come before the ingest, whose updates stay in place when a later step fails.
    TRY_VOID(check_edition(connection, running));
    const std::int64_t stored = TRY(ingest_knowledge(connection, memory));
    // Reached only after a complete ingest, so a failed one leaves the former stamp as it was. A
    // run that matches no player still stamps, with count 0.
    TRY_VOID(stamp_scout_meta(connection, stored, format_utc_iso8601(clock())));
    return static_cast<std::uint32_t>(stored);
}

Result<std::uint32_t> scout_populate(app::SaveDb& save_db, GameAccess& game, const UnixClock& clock) {
    const auto pid = game.find_game();
    if (!pid) return fail(std::string(NOT_RUNNING));
    const compat::PreflightAccepted preflight = TRY(game.preflight(*pid, POPULATE_LABEL));
    {
        // The guard lasts for this block only, and the connection points into the slot it locks,
        // so neither may be kept past the brace.
        auto guard = TRY(save_lock_error(save_db.lock()));
        db::Connection* connection = TRY(no_save_loaded_error(*guard));
        TRY_VOID(check_edition(*connection, preflight.edition));
    }
    // The game is read without the save lock, so the page can use the save meanwhile.
    std::unique_ptr<reader::MemorySource> memory = TRY(game.open_process(*pid));
    {
        // The players serve only the contract gate and are freed before the wait for the lock.
        const std::vector<reader::NativePlayer> players = game.read_players(*memory);
        TRY_VOID(game.contract_gate(*pid, reader::format_game_version(preflight.version), preflight, players,
                                    *memory, POPULATE_LABEL));
    }
    // The save may have been closed or switched meanwhile.
    auto guard = TRY(save_lock_error(save_db.lock()));
    db::Connection* connection = TRY(no_save_loaded_error(*guard));
    // The knowledge levels are read from game memory inside this call, so the process must still
    // be open and the lock is held during that read.
    return populate_scout_knowledge(*connection, preflight.edition, *memory, clock);
}

} // namespace tessary::scout
