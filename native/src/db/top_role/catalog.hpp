#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/command.hpp"
#include "core/result.hpp"
#include "json/decode.hpp"
#include "json/record.hpp"

// The role catalogue the page hands over for ranking players by role fit. The catalogue lives only in the
// page; the native side receives it with every call and keeps none of its own.
namespace tessary::db {

// One [attribute key, weight] pair of a role; always written as a two-element array.
struct RoleWeight {
    std::string attribute;
    std::int32_t weight = 0;
    bool operator==(const RoleWeight&) const = default;
};

struct RolePayload {
    // Empty when the page leaves it out.
    std::string id;
    // "IP" for an in-possession role; any other text counts as out of possession.
    std::string phase;
    bool gk = false;
    std::vector<RoleWeight> weights;
    bool operator==(const RolePayload&) const = default;
};

struct TopRoleCatalog {
    // In catalogue order: a role's place here is its role index.
    std::vector<RolePayload> roles;
    // Position slot ("GK", "DC", "AML", "ST", ...) -> the indexes of the roles it can play.
    std::map<std::string, std::vector<std::uint32_t>> roles_by_slot;
    bool operator==(const TopRoleCatalog&) const = default;
};

// The catalogue argument `key` of a command call, decoded strictly; a missing or malformed catalogue is the
// dispatcher's argument error naming the key and the command.
Result<TopRoleCatalog> role_catalog_arg_from_payload(app::CallContext& call, std::string_view key);

} // namespace tessary::db

template <> struct tessary::json::Tuple<tessary::db::RoleWeight> {
    static constexpr auto members =
        std::tuple{&tessary::db::RoleWeight::attribute, &tessary::db::RoleWeight::weight};
};

template <> struct tessary::json::Record<tessary::db::RolePayload> {
    static constexpr std::string_view name = "RolePayload";
    static constexpr auto fields = std::tuple{
        field("id", &tessary::db::RolePayload::id, defaulted),
        field("phase", &tessary::db::RolePayload::phase),
        field("gk", &tessary::db::RolePayload::gk),
        field("weights", &tessary::db::RolePayload::weights),
    };
};

template <> struct tessary::json::Record<tessary::db::TopRoleCatalog> {
    static constexpr std::string_view name = "TopRoleCatalog";
    static constexpr auto fields = std::tuple{
        field("roles", &tessary::db::TopRoleCatalog::roles),
        field("roles_by_slot", &tessary::db::TopRoleCatalog::roles_by_slot),
    };
};
