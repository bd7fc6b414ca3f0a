/*
 * Defines the player search filter as a plain value, together with the tables that map it to and
 * from its JSON keys. Each table entry pairs a key with a member pointer, so a member needs an
 * entry there to be decoded. A filled filter goes by const reference to the code that builds the
 * conditions, or first through strip_ability_criteria, which returns a reduced copy. The types
 * hold values as sent: they check no range and no combination. The struct, its table and the field
 * count have to change together.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/queries/attr_pair.hpp"
#include "json/decode.hpp"
#include "json/record.hpp"

// The record of one player search, as the page sends it in the `filter` argument. Every field has a
// default, so any subset of its keys decodes; the array form takes the fields by position.
namespace tessary::db::queries {

// One statistic condition: a metric key with optional bounds, optionally per 90 minutes.
struct StatFilter {
    // The table below marks the other three members as defaulted but not this one, so a condition
    // has to name its metric. The key is stored as plain text and is not checked here against the
    // known metrics.
    std::string metric;
    // The bounds are independent of each other. An empty bound differs from zero: min = 0 is a
    // bound, an unset min is none.
    std::optional<double> min;
    std::optional<double> max;
    std::optional<bool> per90;
    bool operator==(const StatFilter&) const = default;
};

// Optional members keep "not sent" apart from a real zero, false or empty text, while plain bools
// and numbers fall back to false or 0. The declaration order is repeated in the JSON table below,
// and the array form depends on that table's order, so a new member belongs at the same place in
// both.
struct PlayerFilter {
    bool scout_fog = false;
    bool scout_unknown_only = false;
    bool ability_fog = false;
    bool role_fit_current_only = false;
    std::optional<std::string> homegrown_mode;
    std::optional<std::int64_t> homegrown_club_id;
    std::optional<std::int64_t> homegrown_nation_id;
    std::optional<std::string> q;
    std::optional<std::int32_t> age_min;
    std::optional<std::int32_t> age_max;
    // Money amounts and database ids are 64-bit here, ages and counts 32-bit. BoundValue has a
    // separate alternative for each width, so a member's type also decides which alternative its
    // value takes when it is bound.
    std::optional<std::int64_t> value_min;
    std::optional<std::int64_t> value_max;
    std::optional<std::int64_t> club_id;
    std::optional<std::int64_t> nation_id;
    // An optional bool has three states. Unset and false are different values, and two filters
    // that differ only in this compare unequal.
    std::optional<bool> is_ours_only;
    std::optional<std::string> slot;
    std::vector<AttrPair> attr_minimums;
    std::vector<AttrPair> attr_any_of;
    std::optional<std::int32_t> attr_any_min;
    // A filter decoded without this key carries 0, not "unset": the type has no separate state for
    // a missing limit, so code that reads it has to decide what 0 means.
    std::uint32_t limit = 0;
    std::uint32_t offset = 0;
    std::optional<std::int64_t> sex;
    // strip_ability_criteria treats an unset key like an ability sort and writes "value" here. It
    // leaves sort_dir alone, so "ca" with "asc" becomes "value" with "asc".
    std::optional<std::string> sort_by;
    std::optional<std::string> sort_dir;
    std::optional<bool> is_regen;
    // The four PA and CA bounds are cleared by strip_ability_criteria. That function names each
    // member it clears, so a new member that tells something about ability passes through it
    // unchanged until it is added there.
    std::optional<std::int32_t> pa_min;
    std::optional<std::int32_t> pa_max;
    std::optional<std::int32_t> ca_min;
    std::optional<std::int32_t> ca_max;
    std::optional<std::int64_t> wage_max;
    std::optional<std::int64_t> contract_expiry_max_packed;
    // This and the next member are stored independently. Both can be true at once, and the record
    // does not compare them, just as it does not compare a minimum with its maximum.
    std::optional<bool> free_agents_only;
    std::optional<bool> exclude_free_agents;
    std::optional<bool> exclude_loan_blocked;
    std::optional<bool> has_release_clause;
    std::optional<std::int64_t> release_clause_max;
    std::optional<std::int32_t> height_min;
    std::optional<std::int32_t> height_max;
    std::optional<std::int32_t> body_type;
    std::optional<std::string> strong_foot;
    // Lists have no unset state: a key left out and an empty list sent both give an empty vector,
    // so emptiness is the only sign that no list was chosen.
    std::vector<std::int64_t> nation_ids;
    std::vector<std::int64_t> competition_ids;
    std::optional<std::int64_t> league_reputation_min;
    std::vector<std::string> slots;
    std::vector<std::string> slots_all;
    // Cleared by strip_ability_criteria together with the two role-fit bounds. role_fit_slots and
    // role_fit_current_only survive it, so a stripped filter can still name role-fit slots without
    // any weights.
    std::vector<AttrPair> role_attr_weights;
    std::optional<std::int32_t> role_fit_min;
    std::optional<std::int32_t> role_fit_max;
    std::vector<std::string> role_fit_slots;
    std::optional<std::int64_t> reach_managed_club_rep;
    std::optional<std::int64_t> reach_managed_league_rep;
    std::optional<std::int64_t> reach_threshold_x100;
    std::optional<std::int32_t> reach_managed_league_tier;
    std::optional<std::int64_t> reach_managed_league_nation_id;
    std::optional<std::int64_t> reach_value_cap;
    std::optional<std::int64_t> reach_wage_cap;
    std::optional<std::string> interest27;
    std::optional<std::string> loan27;
    std::optional<bool> within_reach27;
    std::vector<std::int64_t> uids;
    bool position_exact = false;
    std::optional<std::int64_t> slot_familiarity_min;
    std::optional<std::string> contract_type;
    std::optional<bool> retiring_only;
    bool hide_retiring = false;
    bool hide_staff_employed = false;
    std::optional<bool> transfer_listed_only;
    std::optional<bool> loan_listed_only;
    std::optional<std::int32_t> apps_min;
    std::optional<std::int32_t> minutes_min;
    std::optional<std::int32_t> apps_max;
    std::optional<std::int32_t> minutes_max;
    std::optional<bool> exclude_not_for_sale;
    std::optional<std::string> eu_status;
    // Also cleared by strip_ability_criteria, as is rec_score_min further down.
    std::optional<bool> gem_only;
    std::optional<std::int32_t> goals_min;
    std::optional<std::int32_t> assists_min;
    std::optional<double> avg_rating_min;
    std::optional<double> rec_score_min;
    std::optional<double> goals_per90_min;
    std::optional<double> assists_per90_min;
    std::optional<double> ga_per90_min;
    // Each element is decoded through its own table below. The conditions keep their order, and
    // the same metric may appear more than once.
    std::vector<StatFilter> stat_filters;
    std::optional<bool> unsettled;
    std::optional<bool> has_future_transfer;
    std::optional<bool> has_sell_on;

    // Compares every member in declaration order, so a new member takes part without further work.
    // Lists compare element by element: nation_ids {1, 2} and {2, 1} are unequal although they
    // name the same nations. The default also needs AttrPair to be comparable, or this operator
    // would be deleted.
    bool operator==(const PlayerFilter&) const = default;
};

// The number of members in PlayerFilter and of entries in its JSON table, both 86 now, from
// scout_fog to has_sell_on. Raise it with each field added to the two lists.
inline constexpr std::size_t PLAYER_FILTER_FIELDS = 86;

// The filter without what would reveal current or potential ability: the CA and PA bounds, the role-fit
// bounds and weights, the recommendation minimum and the gem test; an ability sort becomes "value".
PlayerFilter strip_ability_criteria(const PlayerFilter& filter);

} // namespace tessary::db::queries

// Lets the elements of stat_filters decode as records of their own. A specialization has to be
// declared before its first use would instantiate the general template, so it stands ahead of the
// PlayerFilter table that needs it.
template <> struct tessary::json::Record<tessary::db::queries::StatFilter> {
    using StatFilter = tessary::db::queries::StatFilter;
    static constexpr std::string_view name = "StatFilter";
    static constexpr auto fields = std::tuple{
        field("metric", &StatFilter::metric),
        field("min", &StatFilter::min, defaulted),
        field("max", &StatFilter::max, defaulted),
        field("per90", &StatFilter::per90, defaulted),
    };
};

// The JSON shape of the filter. Every entry is marked defaulted, so an empty object gives a filter
// equal to PlayerFilter{}.
template <> struct tessary::json::Record<tessary::db::queries::PlayerFilter> {
    using PlayerFilter = tessary::db::queries::PlayerFilter;
    static constexpr std::string_view name = "PlayerFilter";
    // The order is part of the format, because the array form goes by position: counting from 0,
    // scout_fog is 0, homegrown_mode is 4 and limit is 19. An entry inserted in the middle shifts
    // all later positions, so senders of the array form would have to change with it. A key has to
    // be spelled as the sender writes it, whatever the member is called.
    static constexpr auto fields = std::tuple{
        field("scout_fog", &PlayerFilter::scout_fog, defaulted),
        field("scout_unknown_only", &PlayerFilter::scout_unknown_only, defaulted),
        field("ability_fog", &PlayerFilter::ability_fog, defaulted),
        field("role_fit_current_only", &PlayerFilter::role_fit_current_only, defaulted),
        field("homegrown_mode", &PlayerFilter::homegrown_mode, defaulted),
        field("homegrown_club_id", &PlayerFilter::homegrown_club_id, defaulted),
        field("homegrown_nation_id", &PlayerFilter::homegrown_nation_id, defaulted),
        field("q", &PlayerFilter::q, defaulted),
        field("age_min", &PlayerFilter::age_min, defaulted),
        field("age_max", &PlayerFilter::age_max, defaulted),
        field("value_min", &PlayerFilter::value_min, defaulted),
        field("value_max", &PlayerFilter::value_max, defaulted),
        field("club_id", &PlayerFilter::club_id, defaulted),
        field("nation_id", &PlayerFilter::nation_id, defaulted),
        field("is_ours_only", &PlayerFilter::is_ours_only, defaulted),
        field("slot", &PlayerFilter::slot, defaulted),
        field("attr_minimums", &PlayerFilter::attr_minimums, defaulted),
        field("attr_any_of", &PlayerFilter::attr_any_of, defaulted),
        field("attr_any_min", &PlayerFilter::attr_any_min, defaulted),
        field("limit", &PlayerFilter::limit, defaulted),
        field("offset", &PlayerFilter::offset, defaulted),
        field("sex", &PlayerFilter::sex, defaulted),
        field("sort_by", &PlayerFilter::sort_by, defaulted),
        field("sort_dir", &PlayerFilter::sort_dir, defaulted),
        field("is_regen", &PlayerFilter::is_regen, defaulted),
        field("pa_min", &PlayerFilter::pa_min, defaulted),
        field("pa_max", &PlayerFilter::pa_max, defaulted),
        field("ca_min", &PlayerFilter::ca_min, defaulted),
        field("ca_max", &PlayerFilter::ca_max, defaulted),
        field("wage_max", &PlayerFilter::wage_max, defaulted),
        field("contract_expiry_max_packed", &PlayerFilter::contract_expiry_max_packed, defaulted),
        field("free_agents_only", &PlayerFilter::free_agents_only, defaulted),
        field("exclude_free_agents", &PlayerFilter::exclude_free_agents, defaulted),
        field("exclude_loan_blocked", &PlayerFilter::exclude_loan_blocked, defaulted),
        field("has_release_clause", &PlayerFilter::has_release_clause, defaulted),
        field("release_clause_max", &PlayerFilter::release_clause_max, defaulted),
        field("height_min", &PlayerFilter::height_min, defaulted),
        field("height_max", &PlayerFilter::height_max, defaulted),
        field("body_type", &PlayerFilter::body_type, defaulted),
        field("strong_foot", &PlayerFilter::strong_foot, defaulted),
        field("nation_ids", &PlayerFilter::nation_ids, defaulted),
        field("competition_ids", &PlayerFilter::competition_ids, defaulted),
        field("league_reputation_min", &PlayerFilter::league_reputation_min, defaulted),
        field("slots", &PlayerFilter::slots, defaulted),
        field("slots_all", &PlayerFilter::slots_all, defaulted),
        field("role_attr_weights", &PlayerFilter::role_attr_weights, defaulted),
        field("role_fit_min", &PlayerFilter::role_fit_min, defaulted),
        field("role_fit_max", &PlayerFilter::role_fit_max, defaulted),
        field("role_fit_slots", &PlayerFilter::role_fit_slots, defaulted),
        field("reach_managed_club_rep", &PlayerFilter::reach_managed_club_rep, defaulted),
        field("reach_managed_league_rep", &PlayerFilter::reach_managed_league_rep, defaulted),
        field("reach_threshold_x100", &PlayerFilter::reach_threshold_x100, defaulted),
        field("reach_managed_league_tier", &PlayerFilter::reach_managed_league_tier, defaulted),
        field("reach_managed_league_nation_id", &PlayerFilter::reach_managed_league_nation_id, defaulted),
        field("reach_value_cap", &PlayerFilter::reach_value_cap, defaulted),
        field("reach_wage_cap", &PlayerFilter::reach_wage_cap, defaulted),
        field("interest27", &PlayerFilter::interest27, defaulted),
        field("loan27", &PlayerFilter::loan27, defaulted),
        field("within_reach27", &PlayerFilter::within_reach27, defaulted),
        field("uids", &PlayerFilter::uids, defaulted),
        field("position_exact", &PlayerFilter::position_exact, defaulted),
        field("slot_familiarity_min", &PlayerFilter::slot_familiarity_min, defaulted),
        field("contract_type", &PlayerFilter::contract_type, defaulted),
        field("retiring_only", &PlayerFilter::retiring_only, defaulted),
        field("hide_retiring", &PlayerFilter::hide_retiring, defaulted),
        field("hide_staff_employed", &PlayerFilter::hide_staff_employed, defaulted),
        field("transfer_listed_only", &PlayerFilter::transfer_listed_only, defaulted),
        field("loan_listed_only", &PlayerFilter::loan_listed_only, defaulted),
        field("apps_min", &PlayerFilter::apps_min, defaulted),
        field("minutes_min", &PlayerFilter::minutes_min, defaulted),
        field("apps_max", &PlayerFilter::apps_max, defaulted),
        field("minutes_max", &PlayerFilter::minutes_max, defaulted),
        field("exclude_not_for_sale", &PlayerFilter::exclude_not_for_sale, defaulted),
        field("eu_status", &PlayerFilter::eu_status, defaulted),
        field("gem_only", &PlayerFilter::gem_only, defaulted),
        field("goals_min", &PlayerFilter::goals_min, defaulted),
        field("assists_min", &PlayerFilter::assists_min, defaulted),
        field("avg_rating_min", &PlayerFilter::avg_rating_min, defaulted),
        field("rec_score_min", &PlayerFilter::rec_score_min, defaulted),
        field("goals_per90_min", &PlayerFilter::goals_per90_min, defaulted),
        field("assists_per90_min", &PlayerFilter::assists_per90_min, defaulted),
        field("ga_per90_min", &PlayerFilter::ga_per90_min, defaulted),
        field("stat_filters", &PlayerFilter::stat_filters, defaulted),
        field("unsettled", &PlayerFilter::unsettled, defaulted),
        field("has_future_transfer", &PlayerFilter::has_future_transfer, defaulted),
        field("has_sell_on", &PlayerFilter::has_sell_on, defaulted),
    };
};
