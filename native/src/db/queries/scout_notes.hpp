#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The user's own short remarks about players of the open save, one scout_note row each. Nothing read
// from the game ever touches them; ids only grow, so a note added after a delete lists first.
namespace tessary::db::queries {

// A note as the page sends it. The values are stored as given: kind, source and the time stamp are the
// page's own, and neither the player nor the opponent club has to exist.
struct NewScoutNote {
    std::int64_t uid = 0;
    std::string player_name;
    std::string kind;
    std::string text;
    std::string source;
    std::optional<std::int64_t> opponent_club_id;
    std::string created_at;
    std::optional<std::int64_t> game_date_packed;
};

struct ScoutNote {
    std::int64_t id = 0;
    std::int64_t uid = 0;
    std::string player_name;
    std::string kind;
    std::string text;
    std::string source;
    std::optional<std::int64_t> opponent_club_id;
    std::optional<std::string> opponent_club_name;
    std::string created_at;
    std::optional<std::int64_t> game_date_packed;
    bool operator==(const ScoutNote&) const = default;
};

// Inserts the note; answers it with its new id and its own values (no opponent name: nothing is read back).
Result<ScoutNote> add_scout_note(Connection& connection, const NewScoutNote& note);
// The player's notes, highest id first, each with the name of its opponent club when the save has it.
Result<std::vector<ScoutNote>> list_scout_notes(Connection& connection, std::int64_t uid);
// Deletes the note with this id, if there is one.
VoidResult delete_scout_note(Connection& connection, std::int64_t id);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::NewScoutNote> {
    using R = tessary::db::queries::NewScoutNote;
    static constexpr std::string_view name = "NewScoutNote";
    static constexpr auto fields = std::tuple{
        field("uid", &R::uid),
        field("player_name", &R::player_name),
        field("kind", &R::kind),
        field("text", &R::text),
        field("source", &R::source),
        field("opponent_club_id", &R::opponent_club_id),
        field("created_at", &R::created_at),
        field("game_date_packed", &R::game_date_packed),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::ScoutNote> {
    using R = tessary::db::queries::ScoutNote;
    static constexpr std::string_view name = "ScoutNote";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("uid", &R::uid),
        field("player_name", &R::player_name),
        field("kind", &R::kind),
        field("text", &R::text),
        field("source", &R::source),
        field("opponent_club_id", &R::opponent_club_id),
        field("opponent_club_name", &R::opponent_club_name),
        field("created_at", &R::created_at),
        field("game_date_packed", &R::game_date_packed),
    };
};
