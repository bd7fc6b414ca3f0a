/*
 * Checks the conditions of a verdict in three steps, each needing the result of the one before.
 * read_save_facts takes the key and the recorded process from the database, open_game_session
 * compares that process with the running one and opens its memory, and check_game_today compares
 * the game's date with the key's. The first failing condition returns its code through refused, so
 * the order of the tests decides what the caller is told.
 */
#include "interest27/session.hpp"

#include "db/save_meta.hpp"
#include "fm27build/build_run.hpp"
#include "reader/gameversion.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "reader/release_identity.hpp"

namespace tessary::interest27 {

namespace {
namespace session {

constexpr std::string_view SAVE_FM27_PREFIX = "fm27_";

// Sorted like the query of current_read_key, so both take their values from the same row.
constexpr std::string_view SAVE_FACTS_SQL =
    "SELECT save_id, managed_club_id, game_date_packed FROM save_meta ORDER BY last_read_at DESC, rowid "
    "DESC LIMIT 1";

std::unexpected<std::string> refused(std::string_view code) {
    return std::unexpected(interest_error(code));
}

// The SHA-256 of the process's game_plugin.dll; empty when the file cannot be found or read, which no
// compiled-in profile matches.
std::string plugin_digest(std::uint32_t pid) {
    auto path = reader::game_module_path(pid, reader::GAME_MODULE);
    if (!path) return {};
    auto fingerprint = reader::plugin_fingerprint(*path);
    if (!fingerprint) return {};
    return fingerprint->sha256;
}

} // namespace session
} // namespace

std::string interest_error(std::string_view code) {
    std::string text(ERROR_PREFIX);
    text += code;
    return text;
}

Result<SaveFacts> read_save_facts(db::Connection& connection) {
    auto statement = connection.prepare_cached(session::SAVE_FACTS_SQL);
    if (!statement) return session::refused(CODE_NOT_FM27);
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != db::ColumnType::Text ||
        !statement->column_text(0).starts_with(session::SAVE_FM27_PREFIX))
        return session::refused(CODE_NOT_FM27);
    // Both types are noted before the reset, after which the row can no longer be read.
    const bool has_club = statement->column_type(1) == db::ColumnType::Integer;
    const bool has_date = statement->column_type(2) == db::ColumnType::Integer;
    statement->reset();
    if (!has_club) return session::refused(CODE_NO_CLUB);
    if (!has_date) return session::refused(CODE_NO_DATE);
    auto key = current_read_key(connection);
    if (!key) return session::refused(CODE_NO_DATE);
    return SaveFacts{*key, db::saved_fm_process(connection)};
}

Result<GameSession> open_game_session(const SaveFacts& facts, bool experimental, compat::EnvReader env) {
    auto pid = reader::find_fm_process();
    if (!pid) return session::refused(CODE_NO_GAME);
    auto module = reader::find_game_module(*pid, reader::GAME_MODULE);
    if (!module) return session::refused(CODE_NO_GAME);
    auto started_at = reader::process_start_time(*pid);
    // The start time is compared as well as the id because the system can give the id of an ended
    // process to a new one. Without a recorded process or a readable start time the session is
    // refused too.
    if (!facts.process || !started_at || facts.process->pid != static_cast<std::int64_t>(*pid) ||
        facts.process->started_at != static_cast<std::int64_t>(*started_at))
        return session::refused(CODE_PROCESS_CHANGED);

    fm27build::BuildRunSettings settings;
    settings.experimental = experimental;
    settings.env = std::move(env);
    auto profile = fm27build::choose_build_profile(session::plugin_digest(*pid), settings);
    if (!profile) return session::refused(profile.error());

    // An error from opening the process is passed on as it is, without one of the codes above.
    auto memory = TRY(reader::open_game_process(*pid));
    GameSession opened;
    opened.pid = *pid;
    opened.memory = std::move(memory);
    opened.module_base = module->base;
    opened.profile = *profile;
    return opened;
}

Result<native::GameDate> check_game_today(const GameSession& session, const SaveFacts& facts) {
    auto today = native::read_game_today(*session.memory, session.module_base);
    if (!today || packed_game_date(*today) != facts.key.game_date_packed)
        return session::refused(CODE_DATE_CHANGED);
    return *today;
}

// Year 2026 and a masked day of 100 give 265551872 + 25600 = 265577472. The day has the nine bits
// from 8 to 16 below the year, and the low eight bits stay zero, so a key with any of them set
// never equals a packed date.
std::int64_t packed_game_date(const native::GameDate& date) {
    return (static_cast<std::int64_t>(date.year) << 17) |
           (static_cast<std::int64_t>(date.day & native::GAME_DAY_MASK) << 8);
}

} // namespace tessary::interest27
