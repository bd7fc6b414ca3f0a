/*
 * Searches a folder of save databases for ones that may belong to the same career, copies the
 * user's rows from a chosen one into an open target database, and keeps the used source under a
 * backup name. No separate record of an adoption is written here: the backup's file name carries
 * both stems, and the same parser reads them back when backups are listed, replaced or deleted.
 * Adoption has a fixed order of migrate, merge, rename, so the source keeps its name until its
 * rows are committed. The search skips files it cannot use, while the operations that change data
 * return the first error that matters.
 */
#include "db/adoption.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "db/io_error.hpp"
#include "db/save_meta.hpp"
#include "db/save_registry.hpp"
#include "db/utf8.hpp"

namespace tessary::db {

namespace {

// Splits stems into two groups that are never mixed: the search skips a candidate of the other
// group, and adopt_save refuses such a pair.
bool is_fm27_stem(std::string_view stem) {
    return stem.size() > 4 && stem.starts_with("fm27_");
}

// Looks at the entry itself and does not follow a link, so a link whose target is gone still
// counts as existing. A status that cannot be read counts as absent.
bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The newest save_meta row of a candidate, as far as the search needs it.
struct CandidateMeta {
    // The year and the read time are required and the other fields may be NULL in the row;
    // read_candidate_meta drops a candidate that lacks either required value.
    std::int32_t save_year = 0;
    std::optional<std::int64_t> club_id;
    std::optional<std::int64_t> nation_id;
    std::int64_t last_read_at = 0;
    std::optional<std::string> user_label;
    std::optional<std::string> club_source;
};

// Returns nothing alike for a failed query, an empty table and a row of the wrong types, because
// the search treats all three as "not a candidate".
std::optional<CandidateMeta> read_candidate_meta(Connection& connection) {
    auto statement = connection.prepare(
        fmt::format("SELECT save_year, managed_club_id, managed_nation_id, last_read_at, user_label, "
                    "managed_club_source FROM save_meta {}",
                    NEWEST_SAVE_META_ROW));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    // SQLite columns can hold any type, and reading a NULL or text as an integer would quietly
    // give a number such as 0. Checking the stored type keeps such a row from passing as year 0 or
    // time 0.
    if (statement->column_type(0) != ColumnType::Integer || statement->column_type(3) != ColumnType::Integer)
        return std::nullopt;
    CandidateMeta meta;
    meta.save_year = static_cast<std::int32_t>(statement->column_int64(0));
    meta.club_id = statement->column_optional_int64(1);
    meta.nation_id = statement->column_optional_int64(2);
    meta.last_read_at = statement->column_int64(3);
    meta.user_label = statement->column_optional_text(4);
    meta.club_source = statement->column_optional_text(5);
    return meta;
}

// Nothing means the query failed, for example because the table is missing, which the caller must
// keep apart from a real count of 0.
std::optional<std::int64_t> count_rows(Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    return statement->column_int64(0);
}

// User artefacts of the attached source "src", folded into the target. Tracking flags only rise, the
// tracking date moves to the earlier one, history rows and tactics the target has are kept, notes the
// target already holds (same player, kind, text and game date) are not doubled, and metadata fills only
// what the target lacks.
constexpr std::string_view MERGE_SQL = R"SQL(
INSERT INTO tracked_player (uid, club, shortlist, since_date_packed)
SELECT uid, club, shortlist, since_date_packed FROM src.tracked_player WHERE true
ON CONFLICT(uid) DO UPDATE SET
    club = MAX(tracked_player.club, excluded.club),
    shortlist = MAX(tracked_player.shortlist, excluded.shortlist),
    since_date_packed = COALESCE(MIN(tracked_player.since_date_packed, excluded.since_date_packed),
                                 tracked_player.since_date_packed, excluded.since_date_packed);
INSERT OR IGNORE INTO player_history SELECT * FROM src.player_history;
INSERT OR IGNORE INTO attr_history SELECT * FROM src.attr_history;
INSERT OR IGNORE INTO imported_tactic SELECT * FROM src.imported_tactic;
INSERT INTO scout_note (uid, player_name, kind, text, source, opponent_club_id, created_at, game_date_packed)
SELECT s.uid, s.player_name, s.kind, s.text, s.source, s.opponent_club_id, s.created_at, s.game_date_packed
FROM src.scout_note s
WHERE NOT EXISTS (
    SELECT 1 FROM main.scout_note t
    WHERE t.uid = s.uid AND t.kind = s.kind AND t.text = s.text
      AND COALESCE(t.game_date_packed, -1) = COALESCE(s.game_date_packed, -1));
UPDATE save_meta SET
    managed_club_source = CASE WHEN managed_club_id IS NULL
        THEN (SELECT managed_club_source FROM src.save_meta LIMIT 1) ELSE managed_club_source END,
    managed_club_id = CASE WHEN managed_club_id IS NULL
        THEN (SELECT managed_club_id FROM src.save_meta LIMIT 1) ELSE managed_club_id END,
    reference_league_id = COALESCE(reference_league_id,
        (SELECT reference_league_id FROM src.save_meta LIMIT 1)),
    user_label = CASE WHEN (user_label IS NULL OR user_label = '')
                       AND (SELECT user_label FROM src.save_meta LIMIT 1) <> ''
        THEN (SELECT user_label FROM src.save_meta LIMIT 1) ELSE user_label END;
)SQL";

// A time that cannot be read becomes 0, as does one before 1970, so such a backup sorts last in
// the newest-first list.
std::int64_t modified_ms_of(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    auto written = entry.last_write_time(ec);
    if (ec) return 0;
    // The file clock may count from another epoch than 1970, so the time is moved to the system
    // clock before it is turned into milliseconds.
    auto system = std::chrono::file_clock::to_sys(written);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
    return ms < 0 ? 0 : ms;
}

} // namespace

// Takes the name apart from its end. "a.adopted-into-b.3.bak" loses ".bak", then the digits after
// the last dot ("3"), and the remaining "a.adopted-into-b" splits into {"a", "b"}. The number is
// checked but not returned.
std::optional<std::pair<std::string, std::string>> adoption_backup_name(std::string_view file_name) {
    if (file_name.size() < 4 || !file_name.ends_with(".bak")) return std::nullopt;
    std::string_view body = file_name.substr(0, file_name.size() - 4);
    auto last_dot = body.rfind('.');
    // Searching from the end lets the stems hold dots of their own: in "a.adopted-into-b.v2.7.bak"
    // the number is 7 and the target "b.v2".
    if (last_dot == std::string_view::npos) return std::nullopt;
    std::string_view number = body.substr(last_dot + 1);
    if (number.empty() || !std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::string_view pair = body.substr(0, last_dot);
    // The first marker decides the split, so a source stem that held the marker would be cut
    // short: "x.adopted-into-y" adopted into "z" would read back as "x" and "y.adopted-into-z".
    // That is why stems with the marker are refused before a backup name is built.
    auto split = pair.find(ADOPTED_INTO);
    if (split == std::string_view::npos) return std::nullopt;
    std::string_view source = pair.substr(0, split);
    std::string_view target = pair.substr(split + ADOPTED_INTO.size());
    if (source.empty() || target.empty()) return std::nullopt;
    return std::pair{std::string(source), std::string(target)};
}

// The cheap tests on the name come first, then the database is opened and its year, counts and
// managed club or nation are weighed. A file that fails a step is left out without an error, so an
// empty result does not tell "no saves" from "none readable".
std::vector<AdoptionCandidate> list_adoption_candidates(const std::filesystem::path& edition_folder,
                                                        std::string_view target_stem,
                                                        const AdoptionScope& scope, std::int64_t now_ms) {
    std::vector<AdoptionCandidate> candidates;
    bool target_fm27 = is_fm27_stem(target_stem);
    for (const auto& entry : folder_entries(saves_folder(edition_folder))) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".sqlite") continue;
        std::string stem = path.stem().string();
        // The stem goes on as UTF-8 text, so a name that is not valid UTF-8 is dropped here. The
        // target itself must be skipped too, as it would otherwise match its own club.
        if (!utf8::is_valid(stem) || stem == target_stem || is_fm27_stem(stem) != target_fm27) continue;
        auto connection = open_rw_connection(path);
        if (!connection) continue;
        auto meta = read_candidate_meta(*connection);
        if (!meta) continue;
        // Neighbouring years pass: 2026 and 2027 differ by 1, while 2025 and 2027 differ by 2 and
        // are skipped. Widening to 64 bits first keeps the subtraction from overflowing on odd
        // stored years.
        if (std::abs(static_cast<std::int64_t>(meta->save_year) - scope.save_year) > 1) continue;
        auto tracked = count_rows(*connection, "SELECT COUNT(*) FROM tracked_player");
        if (!tracked) continue;
        auto notes = count_rows(*connection, "SELECT COUNT(*) FROM scout_note");
        if (!notes) continue;
        // Both sides must be known: two missing clubs are not a match, though comparing the
        // optionals directly would call them equal.
        bool same_club = meta->club_id && scope.managed_club_id && *meta->club_id == *scope.managed_club_id;
        bool same_nation =
            meta->nation_id && scope.managed_nation_id && *meta->nation_id == *scope.managed_nation_id;
        bool certain = same_club || same_nation;
        // A shared club or nation is enough alone. Without one, the save must have been read
        // within the window and also hold something worth carrying over.
        if (!certain) {
            // Subtracting the other way round cannot overflow for any time of this era.
            bool recent = std::abs(meta->last_read_at - now_ms) <= ADOPTION_WINDOW_MS;
            bool has_work = *tracked > 0 || *notes > 0 || meta->user_label.has_value();
            // A club counts as the user's work only when the user chose it; a missing source
            // compares unequal to SOURCE_USER, so it does not count.
            bool club_pinned = meta->club_id && meta->club_source == SOURCE_USER;
            if (!recent || !(has_work || club_pinned)) continue;
        }
        AdoptionCandidate candidate;
        candidate.file_stem = stem;
        candidate.certain = certain;
        candidate.user_label = meta->user_label;
        // The name is for display: when it cannot be found the candidate is still offered, without
        // a club name.
        if (meta->club_id) candidate.club_name = adoption_club_name(*connection, *meta->club_id);
        candidate.last_read_at = meta->last_read_at;
        candidate.tracked_count = *tracked;
        candidate.note_count = *notes;
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

std::optional<std::string> adoption_club_name(Connection& candidate, std::int64_t club_id) {
    auto statement = candidate.prepare("SELECT name FROM club WHERE id = ?1");
    if (!statement || !statement->bind(1, club_id)) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Text) return std::nullopt;
    return statement->column_text(0);
}

// The pair is target first, source second, the reverse of what adoption_backup_name returns;
// mixing the two up would make lookups miss without any error.
Result<std::set<std::pair<std::string, std::string>>> declined_adoptions(Connection& global) {
    auto statement = TRY(global.prepare_cached("SELECT target_stem, source_stem FROM adoption_declined"));
    std::set<std::pair<std::string, std::string>> pairs;
    while (TRY(statement.step()))
        pairs.emplace(statement.column_text(0), statement.column_text(1));
    return pairs;
}

// Works in three layers: attach the source as "src", merge inside a transaction, detach. The
// result is that of the merge, and a failed detach is not reported.
VoidResult merge_user_artifacts(Connection& target, const std::filesystem::path& source_path) {
    std::string source = source_path.string();
    if (!utf8::is_valid(source)) return fail("non-utf8 source path");
    TRY_VOID(target.execute("ATTACH DATABASE ?1 AS src", source));
    // The lambda gives the transaction a single way out, so an early return from BEGIN or a failed
    // merge still reaches the DETACH below. SQLite refuses to detach while a transaction is open,
    // so the commit or rollback has to come first.
    VoidResult merged = [&]() -> VoidResult {
        TRY_VOID(target.execute_batch("BEGIN"));
        // Tracking flags 1 and 0 merge to 1. Of two dates the smaller wins; if one is NULL,
        // SQLite's two-argument MIN gives NULL and COALESCE takes the other. The "WHERE true" is
        // needed because the parser would otherwise read ON CONFLICT as a join condition. In the
        // save_meta UPDATE every right side sees the old row, so the club and its source are
        // filled together whatever the order of the assignments.
        VoidResult batch = target.execute_batch(MERGE_SQL);
        if (batch) batch = target.execute_batch("COMMIT");
        // Some errors make SQLite roll back by itself, after which ROLLBACK would fail; the
        // autocommit test limits it to a transaction that is still open, such as after a COMMIT
        // that was refused.
        if (!batch && !target.is_autocommit()) (void)target.execute_batch("ROLLBACK");
        return batch;
    }();
    (void)target.execute_batch("DETACH DATABASE src");
    return merged;
}

// All checks on the stems come before the first write. If the final rename fails, the merge is
// already committed and the source is still under its own name, so a second attempt merges the
// same rows again and depends on the merge being repeatable.
VoidResult adopt_save(const std::filesystem::path& edition_folder, Connection& target,
                      std::string_view source_stem, std::string_view target_stem,
                      std::uint64_t backup_number) {
    if (source_stem == target_stem) return fail("cannot adopt a save into itself");
    TRY_VOID(validate_save_id(source_stem));
    TRY_VOID(validate_save_id(target_stem));
    if (source_stem.find(ADOPTED_INTO) != std::string_view::npos ||
        target_stem.find(ADOPTED_INTO) != std::string_view::npos)
        return fail(std::string(INVALID_SAVE_ID));
    if (is_fm27_stem(source_stem) != is_fm27_stem(target_stem))
        return fail("cannot adopt a save from a different Football Manager edition");
    auto source_path = save_db_path(edition_folder, source_stem);
    // Tested before the source is opened, so a wrong stem ends in the NO_SUCH_SAVE message with
    // its name.
    if (!path_exists(source_path)) return fail(fmt::format("{}: {}", NO_SUCH_SAVE, source_stem));
    {
        // The SELECT * copies of the merge need the source at the current schema.
        auto migrated = TRY(open_save_db(edition_folder, source_stem));
    }
    // The connection used for the migration ended with the block above, so it is not open while
    // the file is attached and later renamed.
    TRY_VOID(merge_user_artifacts(target, source_path));
    return backup_adopted_source(edition_folder, source_stem, target_stem, backup_number);
}

// Repeats the stem checks of adopt_save because it can also be called directly, and the name built
// here must be one that adoption_backup_name can split again.
VoidResult backup_adopted_source(const std::filesystem::path& edition_folder, std::string_view source_stem,
                                 std::string_view target_stem, std::uint64_t backup_number) {
    TRY_VOID(validate_save_id(source_stem));
    TRY_VOID(validate_save_id(target_stem));
    if (source_stem.find(ADOPTED_INTO) != std::string_view::npos ||
        target_stem.find(ADOPTED_INTO) != std::string_view::npos)
        return fail(std::string(INVALID_SAVE_ID));
    auto saves = saves_folder(edition_folder);
    std::string backup_name =
        fmt::format("{}{}{}.{}.bak", source_stem, ADOPTED_INTO, target_stem, backup_number);
    std::error_code ec;
    // Renaming replaces a file already at that name, so reusing a number for the same pair
    // overwrites the earlier backup.
    std::filesystem::rename(save_db_path(edition_folder, source_stem), saves / backup_name, ec);
    if (ec) return fail(io_error_text(ec));
    // SQLite finds these side files by the database's name; left behind, they would sit beside a
    // later database of the same stem.
    for (std::string_view suffix : {"sqlite-wal", "sqlite-shm"}) {
        auto side = saves / fmt::format("{}.{}", source_stem, suffix);
        if (!path_exists(side)) continue;
        // remove returns false both for a missing file and for an error, and only the error code
        // tells them apart; a file that vanished since the check is fine.
        if (!std::filesystem::remove(side, ec) && ec) return fail(io_error_text(ec));
    }
    // At most one backup per pair of saves is kept: the one just made.
    for (const auto& entry : folder_entries(saves)) {
        std::string name = entry.path().filename().string();
        if (name == backup_name || !utf8::is_valid(name)) continue;
        auto pair = adoption_backup_name(name);
        if (!pair) continue;
        // After "a" went into "b" and then "b" into "a", the older "a.adopted-into-b.1.bak"
        // matches as reversed and goes. A removal that fails here is ignored, since the new backup
        // is already in place.
        bool same = pair->first == source_stem && pair->second == target_stem;
        bool reversed = pair->first == target_stem && pair->second == source_stem;
        if (same || reversed) std::filesystem::remove(entry.path(), ec);
    }
    return {};
}

std::vector<AdoptionBackup> list_adoption_backups(const std::filesystem::path& edition_folder) {
    std::vector<AdoptionBackup> backups;
    for (const auto& entry : folder_entries(saves_folder(edition_folder))) {
        std::string name = entry.path().filename().string();
        if (!utf8::is_valid(name) || !adoption_backup_name(name)) continue;
        std::error_code ec;
        // is_regular_file follows links, so the link test is needed as well to leave out a link
        // that points to a regular file.
        if (!entry.is_regular_file(ec) || ec || entry.is_symlink(ec)) continue;
        auto size = entry.file_size(ec);
        if (ec) continue;
        backups.push_back({name, size, modified_ms_of(entry)});
    }
    // An entry whose time could not be read has 0 and so ends up after the dated ones.
    std::stable_sort(backups.begin(), backups.end(), [](const AdoptionBackup& a, const AdoptionBackup& b) {
        return a.modified_ms > b.modified_ms;
    });
    return backups;
}

// Takes a bare file name, not a path, and accepts just the names that adoption_backup_name can
// parse, so a live ".sqlite" save cannot be deleted through it.
VoidResult delete_adoption_backup(const std::filesystem::path& edition_folder, std::string_view file_name) {
    // The name pattern alone would let "../x.adopted-into-y.1.bak" through, with "../x" as its
    // source, so separators and ".." are refused separately. The explicit length 4 keeps the NUL
    // in the set; without it the string would end before the NUL.
    bool unsafe = file_name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos ||
                  file_name.find("..") != std::string_view::npos;
    if (unsafe || !adoption_backup_name(file_name)) return fail("invalid backup name");
    auto path = saves_folder(edition_folder) / std::string(file_name);
    if (!path_exists(path)) return {};
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && ec) return fail(io_error_text(ec));
    return {};
}

} // namespace tessary::db
