#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// Adoption carries the user's own work (tracked players, scout notes, history, tactics, the label and
// chosen club) from an earlier save database of the same career into the current one, then moves the
// earlier file aside as "{source}.adopted-into-{target}.{n}.bak" so it is neither listed nor offered again.
// Every operation takes the edition data folder and works in its "saves" subfolder.
namespace tessary::db {

inline constexpr std::string_view ADOPTED_INTO = ".adopted-into-";
// A candidate that manages neither the same club nor the same nation is offered only when it was read
// within this many milliseconds of now, in either direction.
inline constexpr std::int64_t ADOPTION_WINDOW_MS = 2'592'000'000; // 30 days

// One earlier save offered for adoption.
struct AdoptionCandidate {
    std::string file_stem;
    bool certain = false; // manages the same club or the same nation as the current read
    std::optional<std::string> user_label;
    std::optional<std::string> club_name;
    std::optional<std::int64_t> last_read_at;
    std::int64_t tracked_count = 0;
    std::int64_t note_count = 0;
};

// One adoption backup file of the saves folder.
struct AdoptionBackup {
    std::string file_name;
    std::uint64_t size_bytes = 0;
    std::int64_t modified_ms = 0; // 0 for a time before 1970
};

// Whom the current read manages, and its save year: what the candidate search compares against.
struct AdoptionScope {
    std::optional<std::int64_t> managed_club_id;
    std::optional<std::int64_t> managed_nation_id;
    std::int32_t save_year = 0;
};

// The pair (source stem, target stem) of a name "{source}.adopted-into-{target}.{digits}.bak".
std::optional<std::pair<std::string, std::string>> adoption_backup_name(std::string_view file_name);

// The earlier saves of the same edition that may belong to the target's career, in listing order.
// Files that cannot be opened or read are passed over; the candidates are not migrated.
std::vector<AdoptionCandidate> list_adoption_candidates(const std::filesystem::path& edition_folder,
                                                        std::string_view target_stem,
                                                        const AdoptionScope& scope, std::int64_t now_ms);
// The name of a club in a candidate's own club table; nothing for no row, NULL or an error.
std::optional<std::string> adoption_club_name(Connection& candidate, std::int64_t club_id);
// Every (target stem, source stem) pair the user declined.
Result<std::set<std::pair<std::string, std::string>>> declined_adoptions(Connection& global);

// Folds the user artefacts of the source database into the target in one transaction (rolled back on
// any failure); the source must be at the target's schema. Repeating it adds nothing.
VoidResult merge_user_artifacts(Connection& target, const std::filesystem::path& source_path);
// Migrates the source, merges it into the target and moves it to its backup name.
VoidResult adopt_save(const std::filesystem::path& edition_folder, Connection& target,
                      std::string_view source_stem, std::string_view target_stem,
                      std::uint64_t backup_number);
// Renames the source's database to its backup name, removes its "-wal" and "-shm" files and every older
// backup of the same two saves (either way round).
VoidResult backup_adopted_source(const std::filesystem::path& edition_folder, std::string_view source_stem,
                                 std::string_view target_stem, std::uint64_t backup_number);
// The adoption backups of the saves folder, newest first (equal times keep the listing order).
std::vector<AdoptionBackup> list_adoption_backups(const std::filesystem::path& edition_folder);
// Removes one backup by its file name; a missing file is no error.
VoidResult delete_adoption_backup(const std::filesystem::path& edition_folder, std::string_view file_name);

} // namespace tessary::db

template <> struct tessary::json::Record<tessary::db::AdoptionCandidate> {
    using C = tessary::db::AdoptionCandidate;
    static constexpr std::string_view name = "AdoptionCandidate";
    static constexpr auto fields = std::tuple{
        field("file_stem", &C::file_stem),       field("certain", &C::certain),
        field("user_label", &C::user_label),     field("club_name", &C::club_name),
        field("last_read_at", &C::last_read_at), field("tracked_count", &C::tracked_count),
        field("note_count", &C::note_count),
    };
};

template <> struct tessary::json::Record<tessary::db::AdoptionBackup> {
    using B = tessary::db::AdoptionBackup;
    static constexpr std::string_view name = "AdoptionBackup";
    static constexpr auto fields = std::tuple{
        field("file_name", &B::file_name),
        field("size_bytes", &B::size_bytes),
        field("modified_ms", &B::modified_ms),
    };
};
