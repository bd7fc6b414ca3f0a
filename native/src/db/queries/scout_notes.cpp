/*
 * Adds, lists and deletes rows of scout_note over a caller's connection. Each function prepares a
 * cached statement, binds its values as parameters and runs it, and the first step that fails
 * returns its error at once. Nothing is shared between the functions but the table itself. The
 * opponent club's name is not stored with the note; it is looked up each time the notes are
 * listed.
 */
#include "db/queries/scout_notes.hpp"

#include "db/column_values.hpp"

namespace tessary::db::queries {

Result<ScoutNote> add_scout_note(Connection& connection, const NewScoutNote& note) {
    auto statement = TRY(connection.prepare_cached(
        "INSERT INTO scout_note (uid, player_name, kind, text, source, opponent_club_id, created_at, "
        "game_date_packed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    // The order must match ?1 to ?8 in the SQL: several neighbours are plain strings, so swapping
    // two would compile and silently store them in each other's columns.
    TRY_VOID(statement.bind_all(note.uid, note.player_name, note.kind, note.text, note.source,
                                note.opponent_club_id, note.created_at, note.game_date_packed));
    // A failed insert returns here, before the row id is read, so the id of an earlier insert is
    // never handed out for this note.
    TRY_VOID(statement.execute());
    // Read under the same hold of the connection as the insert, so the id is this note's.
    return ScoutNote{.id = connection.last_insert_rowid(),
                     .uid = note.uid,
                     .player_name = note.player_name,
                     .kind = note.kind,
                     .text = note.text,
                     .source = note.source,
                     .opponent_club_id = note.opponent_club_id,
                     .opponent_club_name = std::nullopt,
                     .created_at = note.created_at,
                     .game_date_packed = note.game_date_packed};
}

// The LEFT JOIN keeps notes whose opponent club is null or absent from the club table; their club
// name comes back empty.
Result<std::vector<ScoutNote>> list_scout_notes(Connection& connection, std::int64_t uid) {
    auto statement = TRY(connection.prepare_cached(
        "SELECT s.id, s.uid, s.player_name, s.kind, s.text, s.source, s.opponent_club_id, c.name, "
        "s.created_at, s.game_date_packed FROM scout_note s LEFT JOIN club c ON c.id = s.opponent_club_id "
        "WHERE s.uid = ?1 ORDER BY s.id DESC"));
    TRY_VOID(statement.bind_int64(1, uid));
    std::vector<ScoutNote> notes;
    while (TRY(statement.step())) {
        // Columns are read by position, so these indexes must follow the SELECT list.
        notes.push_back(ScoutNote{.id = TRY(integer_column(statement, 0)),
                                  .uid = TRY(integer_column(statement, 1)),
                                  .player_name = TRY(utf8_text_column(statement, 2)),
                                  .kind = TRY(utf8_text_column(statement, 3)),
                                  .text = TRY(utf8_text_column(statement, 4)),
                                  .source = TRY(utf8_text_column(statement, 5)),
                                  .opponent_club_id = TRY(optional_integer_column(statement, 6)),
                                  .opponent_club_name = TRY(optional_utf8_text_column(statement, 7)),
                                  .created_at = TRY(utf8_text_column(statement, 8)),
                                  .game_date_packed = TRY(optional_integer_column(statement, 9))});
    }
    return notes;
}

// A DELETE that matches no row still succeeds, so deleting the same id twice is no error.
VoidResult delete_scout_note(Connection& connection, std::int64_t id) {
    auto statement = TRY(connection.prepare_cached("DELETE FROM scout_note WHERE id = ?1"));
    TRY_VOID(statement.bind_int64(1, id));
    TRY_VOID(statement.execute());
    return {};
}

} // namespace tessary::db::queries
