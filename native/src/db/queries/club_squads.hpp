/*
 * Declares the nested answer of the club squads query and the JSON records that go with it. A
 * ClubSquads holds the senior club's id, a list of SquadGroup, each with its own PlayerListRow
 * list, and a ClubProfile that may be missing. Each struct owns its data, so an answer does not
 * depend on the connection it was read from. The three Record specialisations stand after the
 * namespace because they specialise a template of tessary::json and need the structs complete to
 * take member pointers.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_list_row.hpp"
#include "json/record.hpp"

// A senior club with every club below it in the club hierarchy as squad groups, the managed club's
// players away on loan, and the club's profile.
namespace tessary::db::queries {

// The club id of the On loan group.
inline constexpr std::int64_t ON_LOAN_GROUP_ID = -1;
// Goes with ON_LOAN_GROUP_ID. Being inline constexpr, it has one definition however many files
// include this header.
inline constexpr std::string_view ON_LOAN_GROUP_NAME = "On loan";

// One club's players, or the On loan group when club_id is ON_LOAN_GROUP_ID (-1), so club_id
// cannot be taken for the id of a club without checking that first.
struct SquadGroup {
    std::int64_t club_id = 0;
    std::string club_name;
    std::vector<PlayerListRow> players;
};

// Every field is optional so that a figure that is not known stays apart from a real 0: an empty
// balance and a balance of 0 are different answers.
struct ClubProfile {
    std::optional<std::int64_t> balance;
    std::optional<std::int64_t> transfer_budget;
    std::optional<std::int64_t> wage_budget;
    std::optional<std::int64_t> max_wage;
    std::optional<std::int64_t> wage_bill;
    std::optional<std::int32_t> transfer_revenue_pct;
    std::optional<std::int32_t> corporate_facilities;
    std::optional<std::int32_t> year_founded;
    std::optional<std::int64_t> season_ticket_holders;
    std::optional<std::int32_t> training_facilities;
    std::optional<std::int32_t> youth_facilities;
    std::optional<std::int32_t> youth_coaching;
    std::optional<std::int32_t> youth_recruitment;
    std::optional<std::int32_t> club_morale;
    std::optional<std::int32_t> youth_importance;
    std::optional<std::int32_t> ownership_type;
    std::optional<std::string> stadium_name;
    std::optional<std::int32_t> stadium_capacity;
    std::optional<std::int64_t> reputation;
    // Compares field by field; two empty fields are equal, while an empty field differs from one
    // that holds 0.
    bool operator==(const ClubProfile&) const = default;
};

// As constructed it has id 0, no groups and no profile; an empty profile is distinct from a
// ClubProfile whose fields are all empty.
struct ClubSquads {
    std::int64_t senior_club_id = 0;
    std::vector<SquadGroup> groups;
    std::optional<ClubProfile> profile;
};

// The squads of the club S and of every club whose parent links lead to it, each from the player search;
// persons gone from the save and staff only are left out.
Result<ClubSquads> query_club_squads(Connection& connection, std::int64_t senior_club_id);

} // namespace tessary::db::queries

// Pairs each key with a member pointer. A member added to the struct is not picked up here by
// itself; it needs its own entry.
template <> struct tessary::json::Record<tessary::db::queries::SquadGroup> {
    using T = tessary::db::queries::SquadGroup;
    static constexpr std::string_view name = "SquadGroup";
    static constexpr auto fields = std::tuple{
        field("club_id", &T::club_id),
        field("club_name", &T::club_name),
        field("players", &T::players),
    };
};

// The keys repeat the member names one for one, so renaming a member without its key leaves the
// two out of step.
template <> struct tessary::json::Record<tessary::db::queries::ClubProfile> {
    using T = tessary::db::queries::ClubProfile;
    static constexpr std::string_view name = "ClubProfile";
    static constexpr auto fields = std::tuple{
        field("balance", &T::balance),
        field("transfer_budget", &T::transfer_budget),
        field("wage_budget", &T::wage_budget),
        field("max_wage", &T::max_wage),
        field("wage_bill", &T::wage_bill),
        field("transfer_revenue_pct", &T::transfer_revenue_pct),
        field("corporate_facilities", &T::corporate_facilities),
        field("year_founded", &T::year_founded),
        field("season_ticket_holders", &T::season_ticket_holders),
        field("training_facilities", &T::training_facilities),
        field("youth_facilities", &T::youth_facilities),
        field("youth_coaching", &T::youth_coaching),
        field("youth_recruitment", &T::youth_recruitment),
        field("club_morale", &T::club_morale),
        field("youth_importance", &T::youth_importance),
        field("ownership_type", &T::ownership_type),
        field("stadium_name", &T::stadium_name),
        field("stadium_capacity", &T::stadium_capacity),
        field("reputation", &T::reputation),
    };
};

// Refers to groups and profile as whole members; their inner fields are described by the two
// records above.
template <> struct tessary::json::Record<tessary::db::queries::ClubSquads> {
    using T = tessary::db::queries::ClubSquads;
    static constexpr std::string_view name = "ClubSquads";
    static constexpr auto fields = std::tuple{
        field("senior_club_id", &T::senior_club_id),
        field("groups", &T::groups),
        field("profile", &T::profile),
    };
};
