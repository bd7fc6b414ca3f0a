/*
 * Copies scouting levels from a game memory source into player rows that already exist, and
 * records in one stamp row that this was done. The two writes are separate calls with no
 * transaction around them here, so the stamp belongs after an ingest that succeeded. The date code
 * turns Unix seconds into the time text that the stamp takes.
 */
#include "scout/knowledge.hpp"

#include <chrono>

#include <fmt/format.h>

#include "reader/knowledge.hpp"

namespace tessary::scout {

namespace {

constexpr std::string_view SQL_STORE_KNOWLEDGE =
    "UPDATE player SET knowledge_level = ?2, scout_percentile = ?3 WHERE uid = ?1";
// The fixed id makes a later run hit the conflict and overwrite the count and time instead of
// adding a row.
constexpr std::string_view SQL_STAMP_SCOUT_META =
    "INSERT INTO scout_meta (id, populated, player_count, populated_at) VALUES (1, 1, ?1, ?2)\n"
    "         ON CONFLICT(id) DO UPDATE SET populated = 1, player_count = excluded.player_count, "
    "populated_at = excluded.populated_at";

constexpr std::int64_t SECONDS_PER_DAY = 86'400;

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The proleptic Gregorian date of a day count since 1970-01-01, over 400-year eras counted from
// 0000-03-01.
CivilDate civil_from_days(std::int64_t days) {
    days += 719'468;
    // Division truncates toward zero, so a negative count is shifted first to round down: -1 gives
    // era -1 and day_of_era 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
    // Leap days come out before the division, which keeps a leap day in its own year: day 1460
    // gives (1460 - 1) / 365 = 3, not 4.
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Day 336 gives month_index 10, then day 336 - 306 + 1 = 31 and month 1: 31 January.
    const unsigned month_index = (5 * day_of_year + 2) / 153; // March is 0
    const unsigned day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const unsigned month = month_index < 10 ? month_index + 3 : month_index - 9;
    const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

} // namespace

Result<std::int64_t> ingest_knowledge(db::Connection& connection, const reader::MemorySource& memory) {
    const reader::KnowledgeLevels levels = reader::read_knowledge_levels(memory);
    auto statement = TRY(connection.prepare_cached(SQL_STORE_KNOWLEDGE));
    std::int64_t updated = 0;
    for (const auto& [uid, level] : levels) {
        TRY_VOID(statement.bind_all(uid, level.tier, level.percentile));
        // A uid with no player row adds nothing.
        updated += TRY(statement.execute()) > 0 ? 1 : 0;
    }
    return updated;
}

VoidResult stamp_scout_meta(db::Connection& connection, std::int64_t player_count,
                            const std::string& populated_at) {
    auto statement = TRY(connection.prepare_cached(SQL_STAMP_SCOUT_META));
    TRY_VOID(statement.bind_all(player_count, populated_at));
    TRY(statement.execute());
    return {};
}

std::string format_utc_iso8601(std::int64_t unix_seconds) {
    if (unix_seconds < 0) unix_seconds = 0;
    const std::int64_t seconds_of_day = unix_seconds % SECONDS_PER_DAY;
    const CivilDate date = civil_from_days(unix_seconds / SECONDS_PER_DAY);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day,
                       seconds_of_day / 3600, seconds_of_day / 60 % 60, seconds_of_day % 60);
}

std::string utc_now_iso8601() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return format_utc_iso8601(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

} // namespace tessary::scout
