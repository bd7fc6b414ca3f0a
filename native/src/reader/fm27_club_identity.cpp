/*
 * Collects club names and sub-team links from game memory and stores them in the club table. The
 * reading half goes from each player to his club object and on to the real club behind it,
 * gathering names by real club id and links where the two ids differ. The writing half puts all of
 * it into one transaction: names first, then links with placeholder rows where needed, and last
 * the league and nation that sub-teams take over from their parents.
 */
#include "reader/fm27_club_identity.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "db/transaction.hpp"
#include "db/utf8.hpp"
#include "reader/fixed_width.hpp"
#include "reader/fm27_reoffset.hpp"
#include "reader/game_string.hpp"

namespace tessary::reader {

namespace {

// Counts code points, not bytes, so an accented letter counts once. Invalid sequences are stepped
// over uncounted.
std::size_t count_alphanumeric(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        db::utf8::Step step = db::utf8::next(text, pos);
        if (step.valid && is_unicode_alphanumeric(step.code_point)) ++count;
        pos += step.length;
    }
    return count;
}

std::string placeholder_name(std::uint32_t club_id) {
    return fmt::format("Club #{}", club_id);
}

constexpr std::string_view NAME_UPSERT =
    "INSERT INTO club (id, name) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET name = excluded.name";
// An existing parent row keeps its name; the placeholder only fills in for a parent that has no
// row yet.
constexpr std::string_view PARENT_PLACEHOLDER = "INSERT OR IGNORE INTO club (id, name) VALUES (?1, ?2)";
// The name is used only when the sub-team's row is new; on a conflict just the parent changes, so
// a stored name survives.
constexpr std::string_view LINK_UPSERT =
    "INSERT INTO club (id, name, parent_club_id) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(id) DO UPDATE SET parent_club_id = excluded.parent_club_id";
// Runs over the whole table, not only this pass's links: a sub-team linked by an earlier read may have
// gained a parent league or nation since.
constexpr std::string_view INHERIT_FROM_PARENT =
    "UPDATE club SET "
    "league_id = COALESCE(league_id, (SELECT parent.league_id FROM club AS parent "
    "WHERE parent.id = club.parent_club_id)), "
    "nation_id = COALESCE(nation_id, (SELECT parent.nation_id FROM club AS parent "
    "WHERE parent.id = club.parent_club_id)) "
    "WHERE parent_club_id IS NOT NULL AND parent_club_id <> id AND (league_id IS NULL OR nation_id IS NULL)";

} // namespace

std::optional<std::string> read_fm27_name(const MemorySource& source, std::uint64_t field) {
    // Name records are accepted at 4-byte alignment, not the default 8.
    auto record = read_pointer(source, field, 4);
    if (!record) return std::nullopt;
    auto length = read_le<std::uint32_t>(source, *record);
    // The length comes from game memory, so it is bounded before it sizes the read that follows.
    if (!length || *length < fm27::CLUB_NAME_MIN_BYTES || *length > fm27::CLUB_NAME_MAX_BYTES)
        return std::nullopt;
    auto bytes = source.read(*record + 4, *length);
    if (!bytes || bytes->size() < *length) return std::nullopt;
    // Bytes below 32 are control characters and suggest that this is not text. The bytes of
    // multi-byte UTF-8 characters are all 128 or higher, so they pass.
    if (std::any_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b < 32; })) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (!db::utf8::is_valid(text) || count_alphanumeric(text) < 2) return std::nullopt;
    return text;
}

Fm27ClubIdentity fm27_club_identity(const MemorySource& source, const std::vector<NativePlayer>& players) {
    Fm27ClubIdentity identity;
    std::unordered_set<std::uint64_t> seen;
    for (const NativePlayer& player : players) {
        if (player.anchor_addr == 0 || !player.club_id) continue;
        std::uint32_t club_id = *player.club_id;
        auto club = read_pointer(source, player.anchor_addr - fm27::CLUB_OBJECT_BELOW_ANCHOR);
        // Each club object is looked at once, through the first player that leads to it, even when that
        // look fails.
        if (!club || !seen.insert(*club).second) continue;
        // The object must carry the id already recorded for the player. A failed read yields an
        // empty optional, which also compares unequal and skips the club.
        if (read_le<std::uint32_t>(source, *club + fm27::OBJECT_ID) != club_id) continue;
        auto real_club = read_pointer(source, *club + fm27::CLUB_REAL_CLUB);
        if (!real_club) continue;
        auto real_id = read_le<std::uint32_t>(source, *real_club + fm27::OBJECT_ID);
        if (!real_id || !is_valid_id(*real_id)) continue;
        // The link is recorded before any name is looked at, so it survives an unreadable name or
        // one already known. Club 900 in front of real club 12 is stored as 900 -> 12.
        if (club_id != *real_id) identity.sub_team_links[club_id] = *real_id;
        if (identity.names.contains(*real_id)) continue;
        auto alternative = read_fm27_name(source, *real_club + fm27::REAL_CLUB_ALTERNATIVE_NAME);
        auto name = read_fm27_name(source, *real_club + fm27::REAL_CLUB_NAME);
        if (!name && !alternative) continue;
        // The main name is preferred. The alternative is copied, not moved, because it is also
        // stored in its own field just below.
        std::string chosen = name ? std::move(*name) : *alternative;
        identity.names[*real_id] = Fm27ClubName{std::move(chosen), std::move(alternative)};
    }
    return identity;
}

Result<Fm27IdentityWrite> write_fm27_club_identity(db::Connection& connection,
                                                   const Fm27ClubIdentity& identity) {
    // Declared before the statements, so they are finalised before a rollback on an early return.
    auto transaction = TRY(db::Transaction::begin(connection));
    Fm27IdentityWrite written;
    {
        auto name_upsert = TRY(connection.prepare(NAME_UPSERT));
        for (const auto& [club_id, club] : identity.names) {
            // SQLite refuses new bindings on a statement that has run and was not reset, so each
            // round starts with a reset.
            name_upsert.reset();
            TRY_VOID(name_upsert.bind_all(club_id, club.name));
            written.named += static_cast<std::uint64_t>(TRY(name_upsert.execute()));
        }

        auto parent_placeholder = TRY(connection.prepare(PARENT_PLACEHOLDER));
        auto link_upsert = TRY(connection.prepare(LINK_UPSERT));
        // The parent row goes in before the link, so the link always points at a row. Names were
        // written earlier, so a parent named in this pass gets no placeholder.
        for (const auto& [sub_team, parent] : identity.sub_team_links) {
            parent_placeholder.reset();
            TRY_VOID(parent_placeholder.bind_all(parent, placeholder_name(parent)));
            TRY(parent_placeholder.execute());
            link_upsert.reset();
            TRY_VOID(link_upsert.bind_all(sub_team, placeholder_name(sub_team), parent));
            written.linked += static_cast<std::uint64_t>(TRY(link_upsert.execute()));
        }

        // This must follow the links, so that sub-teams linked just now inherit too. COALESCE
        // leaves a league or nation the sub-team already has untouched.
        TRY(connection.execute(INHERIT_FROM_PARENT));
    }
    TRY_VOID(transaction.commit());
    return written;
}

} // namespace tessary::reader
