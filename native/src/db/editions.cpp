/*
 * Tells the two game editions apart and keeps their data separate. Folder names decide the
 * edition, both for a given path and when listing user data folders; save ids decide it for an
 * open career, through their prefix. The active edition is shared state behind a lock: one
 * function stores it, and the data folder is chosen by reading it. The folder search is lazy, so a
 * caller can stop at the first candidate that suits it.
 */
#include "db/editions.hpp"

#include <fmt/format.h>

#include "db/io_error.hpp"
#include "db/log_targets.hpp"
#include "db/save_meta.hpp"
#include "db/utf8.hpp"
#include "logging/log.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view EDITION_NAME_PREFIX = "Football Manager";

bool is_ascii_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Does the directory entry name a folder of the edition? Unreadable entries and names that are not
// valid UTF-8 do not.
bool is_edition_folder(const std::filesystem::directory_entry& entry, bool fm27) {
    std::error_code ec;
    // The error code overload keeps an unreadable entry from throwing; it counts as no match.
    if (!entry.is_directory(ec) || ec) return false;
    std::string name = entry.path().filename().string();
    return utf8::is_valid(name) && is_edition_name(fm27, name);
}

bool is_existing_directory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec) && !ec;
}

// The next entry of a listing; an entry that cannot be read is passed over, a listing that fails ends.
std::optional<std::filesystem::directory_entry> next_entry(std::filesystem::directory_iterator& listing) {
    if (listing == std::filesystem::directory_iterator()) return std::nullopt;
    // Copied before the increment, which moves the iterator off this entry. If the increment
    // fails, the entry is still returned and the listing is set to its end, so the following call
    // gives nothing.
    std::filesystem::directory_entry entry = *listing;
    std::error_code ec;
    listing.increment(ec);
    if (ec) listing = std::filesystem::directory_iterator();
    return entry;
}

} // namespace

std::string_view edition_debug_text(app::Edition edition) noexcept {
    return edition == app::Edition::Fm27 ? "Fm27" : "Fm26";
}

std::string_view edition_label(bool fm27) noexcept {
    return fm27 ? "fm27" : "fm26";
}

std::string edition_save_id(bool fm27, std::string_view save_id) {
    if (fm27 && !save_id.starts_with(FM27_SAVE_ID_PREFIX))
        return fmt::format("{}{}", FM27_SAVE_ID_PREFIX, save_id);
    return std::string(save_id);
}

// Takes the first run of digits after the prefix and ignores what follows it. "Football Manager
// 2027" gives "2027", whose last two digits match "27"; "Football Manager 26 Demo" gives "26". A
// name without digits, or with a run such as "260", matches neither edition.
bool is_edition_name(bool fm27, std::string_view name) {
    if (!name.starts_with(EDITION_NAME_PREFIX)) return false;
    std::string_view rest = name.substr(EDITION_NAME_PREFIX.size());
    std::size_t start = 0;
    while (start < rest.size() && !is_ascii_digit(rest[start]))
        ++start;
    if (start == rest.size()) return false;
    std::size_t end = start;
    while (end < rest.size() && is_ascii_digit(rest[end]))
        ++end;
    std::string_view digits = rest.substr(start, end - start);
    std::string_view major = fm27 ? "27" : "26";
    return digits == major || (digits.size() == 4 && digits.starts_with("20") && digits.substr(2) == major);
}

std::optional<app::Edition> edition_from_path(std::string_view path) {
    // The components below are views into this string, so it has to live as long as the loop.
    std::string text = utf8::to_lossy(path);
    std::size_t start = 0;
    // With <= an empty path or a trailing separator yields one last empty component, which matches
    // nothing; start then becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        std::string_view component = std::string_view(text).substr(start, end - start);
        if (is_edition_name(false, component)) return app::Edition::Fm26;
        if (is_edition_name(true, component)) return app::Edition::Fm27;
        start = end + 1;
    }
    return std::nullopt;
}

std::filesystem::path edition_data_dir(bool fm27, const std::filesystem::path& app_data_dir) {
    return fm27 ? app_data_dir / "editions" / "fm27" : app_data_dir;
}

bool current_edition_is_fm27(const app::AppHandle& app) {
    auto* state = app.states().try_get<app::ActiveEdition>();
    if (!state) return false;
    auto guard = state->lock();
    // The lock result is tested first, as only a successful one may be dereferenced; a failed lock
    // therefore reads as FM26.
    return guard && **guard == app::Edition::Fm27;
}

Result<std::filesystem::path> saves_dir(const app::AppHandle& app) {
    std::filesystem::path data_dir = TRY(app.app_data_dir());
    bool fm27 = current_edition_is_fm27(app);
    std::filesystem::path folder = edition_data_dir(fm27, data_dir);
    if (fm27) {
        std::error_code ec;
        // A folder that already exists leaves ec clear, so repeated calls succeed. What is
        // returned is the parent of "saves".
        std::filesystem::create_directories(folder / "saves", ec);
        if (ec) return fail(io_error_text(ec));
    }
    return folder;
}

void set_active_edition(const app::AppHandle& app, app::Edition edition) {
    auto* state = app.states().try_get<app::ActiveEdition>();
    if (!state) return;
    auto guard = state->lock();
    if (!guard) return;
    // Logged before the store below, because the message needs the old value.
    if (**guard != edition)
        log::info(FMGAME_LOG_TARGET, "active game edition: {} -> {}", edition_debug_text(**guard),
                  edition_debug_text(edition));
    **guard = edition;
}

// The text is itself the refusal, and nullopt means go on. A career id "fm27_a" with FM26 running
// is refused, naming fm26 as the game and fm27 as the career.
std::optional<std::string> check_open_career_edition(Connection& connection, bool running_fm27) {
    auto save_id = latest_save_meta(connection);
    if (!save_id) return std::nullopt;
    bool career_fm27 =
        save_id->size() >= FM27_SAVE_ID_PREFIX.size() && save_id->starts_with(FM27_SAVE_ID_PREFIX);
    if (career_fm27 == running_fm27) return std::nullopt;
    return fmt::format("The running game is {} but the open career is {}. Nothing was written — read the "
                       "running game first.",
                       edition_label(running_fm27), edition_label(career_fm27));
}

std::optional<std::filesystem::path> scan_user_data_folder(std::filesystem::directory_iterator& listing,
                                                           bool fm27) {
    // The listing is the caller's and has already moved past the returned folder, so calling again
    // continues with the entries after it.
    while (auto entry = next_entry(listing)) {
        if (is_edition_folder(*entry, fm27)) return entry->path();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> UserDataFolderCandidates::next() {
    for (;;) {
        while (!pending_.empty()) {
            std::filesystem::path candidate = std::move(pending_.back());
            pending_.pop_back();
            // The other candidate of this entry stays in pending_ for the next call.
            if (is_existing_directory(candidate)) return candidate;
        }
        auto entry = scan_user_data_folder(listing_, fm27_);
        if (!entry) return std::nullopt;
        // Stored in reverse, since candidates are taken from the back: the plain folder is tried
        // before the one under "cloud". relative_ must not be absolute, or the / operator would
        // drop the entry's path.
        pending_ = {*entry / "cloud" / relative_, *entry / relative_};
    }
}

UserDataFolderCandidates collect_user_data_folders(std::filesystem::directory_iterator listing, bool fm27,
                                                   std::filesystem::path relative) {
    return UserDataFolderCandidates(std::move(listing), fm27, std::move(relative));
}

} // namespace tessary::db
