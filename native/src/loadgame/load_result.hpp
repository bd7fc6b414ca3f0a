#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "db/adoption.hpp"
#include "db/roster.hpp"
#include "json/record.hpp"

// What a full load answers the page, and how it fails.
namespace tessary::loadgame {

// The answer of load_game; its keys go to the page in this order.
struct LoadGameResult {
    std::string save_id;
    std::string conn_state = "Disconnected";
    std::uint64_t native_count = 0;
    std::uint64_t plugin_count = 0;
    // Earlier saves of the same career whose user data this load took over.
    std::vector<std::string> adopted_from;
    // Earlier saves the user is asked about.
    std::vector<db::AdoptionCandidate> adoption_candidates;
    std::vector<db::ManagerEntry> roster;
    std::optional<std::int64_t> active_entity_id;
};

// A failed load run: a database error from a step that ends the load, or a finished text (a refusal code,
// a step's own error) that goes to the page unchanged.
class LoadError {
public:
    enum class Kind { Db, Message };

    static LoadError db(std::string error) { return LoadError(Kind::Db, std::move(error)); }
    static LoadError message(std::string text) { return LoadError(Kind::Message, std::move(text)); }

    Kind kind() const noexcept { return kind_; }
    // The page's text: "db: " and the database's error, or the message itself.
    std::string text() const { return kind_ == Kind::Db ? "db: " + detail_ : detail_; }
    bool operator==(const LoadError&) const = default;

private:
    LoadError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

template <class T> using LoadResult = std::expected<T, LoadError>;
using LoadVoid = std::expected<void, LoadError>;

} // namespace tessary::loadgame

template <> struct tessary::json::Record<tessary::loadgame::LoadGameResult> {
    using T = tessary::loadgame::LoadGameResult;
    static constexpr std::string_view name = "LoadGameResult";
    static constexpr auto fields = std::tuple{
        field("save_id", &T::save_id),
        field("conn_state", &T::conn_state),
        field("native_count", &T::native_count),
        field("plugin_count", &T::plugin_count),
        field("adopted_from", &T::adopted_from),
        field("adoption_candidates", &T::adoption_candidates),
        field("roster", &T::roster),
        field("active_entity_id", &T::active_entity_id),
    };
};
