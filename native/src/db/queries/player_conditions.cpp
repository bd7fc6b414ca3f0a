/*
 * Turns a player filter into SQL conditions on the player row p, together with the values for
 * their question marks. The Builder walks the filter in a fixed order and appends each condition
 * with a leading " AND ", putting its values on the list in the same order as the marks in the
 * text. The finished text then tells joins_read which side tables it mentions, and source_block
 * writes a FROM clause with just those. prepare_bound is the last step and refuses a text whose
 * marks and values differ in number. Conditions on other tables come in two forms, a correlated
 * EXISTS or a membership of p.uid, chosen once for the whole text.
 */
#include "db/queries/player_conditions.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <sqlite3.h>

#include "db/fold.hpp"
#include "db/queries/bound_values.hpp"
#include "db/queries/role_fit.hpp"
#include "db/queries/stat_metrics.hpp"
#include "db/sqlite_error.hpp"

namespace tessary::db::queries {

namespace {

// One side table of the source. The join text starts with a space so that it can be appended
// directly to what stands before it.
struct AliasJoin {
    std::string_view alias;
    unsigned bit;
    std::string_view join;
};

// The order matters: the join of ol reads oc.league_id, so oc has to stand before it. LEFT JOIN
// keeps the players who have no row in the side table, whose columns then read as NULL.
constexpr std::array<AliasJoin, 7> SOURCE_JOINS{{
    {"c", JOIN_CLUB, " LEFT JOIN club c ON c.id = p.native_club_id"},
    {"n", JOIN_NATION, " LEFT JOIN nation n ON n.id = p.native_nation_id"},
    {"l", JOIN_LEAGUE, " LEFT JOIN league l ON l.id = p.native_competition_id"},
    {"m", JOIN_MANAGED, " LEFT JOIN player_managed m ON m.uid = p.uid"},
    {"s", JOIN_STATS, " LEFT JOIN player_stats s ON s.uid = p.uid"},
    {"oc", JOIN_OWNER_CLUB,
     " LEFT JOIN club oc ON oc.id = p.contract_owning_club_id AND p.contract_type = 'Loan'"},
    {"ol", JOIN_OWNER_LEAGUE, " LEFT JOIN league ol ON ol.id = oc.league_id"},
}};

// For a player on loan whose owning club is found, the owner's figure counts instead of that of
// the club he plays for. The test is on oc.id and not on the reputation, so an owner with a NULL
// reputation gives NULL rather than falling back to the other club.
constexpr std::string_view OWNER_CLUB_REPUTATION =
    "(CASE WHEN oc.id IS NOT NULL THEN oc.reputation ELSE p.club_reputation END)";
// An owning club without a league gives NULL here, since ol then has no row; the player's own
// league is not used in its place.
constexpr std::string_view OWNER_LEAGUE_REPUTATION =
    "(CASE WHEN oc.id IS NOT NULL THEN ol.reputation ELSE l.reputation END)";
constexpr std::string_view OWNER_LEAGUE_TIER = "(CASE WHEN oc.id IS NOT NULL THEN ol.tier ELSE l.tier END)";
constexpr std::string_view OWNER_LEAGUE_NATION =
    "(CASE WHEN oc.id IS NOT NULL THEN ol.nation_id ELSE l.nation_id END)";

constexpr std::int64_t REGEN_UID_FLOOR = 2002068000;
// A value of exactly this figure is never held against the value cap in reach().
constexpr std::int64_t UNKNOWN_VALUE = 300000000;
constexpr std::int64_t NATURAL_FAMILIARITY = 15;
constexpr std::int64_t LISTED_FAMILIARITY = 2;
constexpr std::int32_t STRONG_FOOT = 14;
// A reach threshold of exactly this figure selects the loan rules in reach(); any other selects
// the rules for a transfer.
constexpr std::int64_t LOAN_THRESHOLD_X100 = 160;

// A row with a NULL status does not count either, because the comparison is then NULL and not
// true.
constexpr std::string_view NATIONALITY = "pn.status <> 'EligibleForNation'";
constexpr std::string_view EUROPEAN_NATIONALITY =
    "pn.status <> 'EligibleForNation' AND (nn.is_eu_member = 1 OR nn.is_eea_extra = 1 OR "
    "nn.counts_as_eu_default = 1)";

// Lets joins_read tell a whole alias from the tail of a longer name, such as the "n." inside
// "nn.is_eu_member".
bool identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A condition on another table keyed by the player's uid: "EXISTS (SELECT 1 FROM {from} WHERE {before}
// {alias}.uid = p.uid{gap}{rest})", or "p.uid IN (SELECT {alias}.uid FROM {from} WHERE {before}{rest})".
// A membership may read its tables in another order ("member_from") that joins the same rows.
struct Related {
    // These are views that own nothing, so a text built for one of them must live until related()
    // has returned.
    std::string_view from;
    std::string_view alias;
    std::string_view rest;
    // Goes ahead of the uid test and must bring its own trailing " AND ", since nothing is put
    // between the two.
    std::string_view before = "";
    // Read by the Exists form only; the membership has no uid test to be parted from.
    std::string_view gap = " AND ";
    // When empty, both forms read "from". SQLite does not reorder the tables of a CROSS JOIN, so a
    // text written with one fixes which table leads.
    std::string_view member_from = "";
};

std::string related(ConditionForm form, const Related& r) {
    if (form == ConditionForm::Exists)
        return fmt::format("EXISTS (SELECT 1 FROM {} WHERE {}{}.uid = p.uid{}{})", r.from, r.before, r.alias,
                           r.gap, r.rest);
    return fmt::format("p.uid IN (SELECT {}.uid FROM {} WHERE {}{})", r.alias,
                       r.member_from.empty() ? r.from : r.member_from, r.before, r.rest);
}

// A player without a statistics row counts as 0 and so passes a maximum. A row whose own column is
// NULL stays NULL and fails a minimum and a maximum alike.
std::string zero_filled(std::string_view column) {
    return fmt::format("(CASE WHEN s.uid IS NULL THEN 0 ELSE {} END)", column);
}

std::string question_marks(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

// Names are made canonical before the duplicates go, so two spellings of one slot end up as a
// single entry. Sorting comes first because std::unique drops only neighbours that are equal, and
// it also makes the result independent of the order asked.
std::vector<std::string> sorted_distinct_slots(const std::vector<std::string>& slots) {
    auto reduced = canonical_slots(slots);
    std::sort(reduced.begin(), reduced.end());
    reduced.erase(std::unique(reduced.begin(), reduced.end()), reduced.end());
    return reduced;
}

// Digits are taken from the lowest upwards and turned round at the end: -120 collects "021-" and
// becomes "-120". Zero needs its own return, as the loop would leave an empty text.
std::string decimal(__int128 value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    // The negation is done on unsigned values, where it is defined even for the lowest __int128,
    // whose positive counterpart would not fit the signed type.
    unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(value)
                 : static_cast<unsigned __int128>(value);
    std::string digits;
    while (magnitude != 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// The familiarity a position row needs: the filter's own minimum, or natural with an exact position, or
// else natural in goal and listed elsewhere.
std::string familiarity(const PlayerFilter& f, std::string_view alias) {
    // A minimum of the filter's own wins even when an exact position is asked as well. The figures
    // are written into the text, so callers have no value to bind for them.
    if (f.slot_familiarity_min) return fmt::format("{}.familiarity >= {}", alias, *f.slot_familiarity_min);
    if (f.position_exact) return fmt::format("{}.familiarity >= {}", alias, NATURAL_FAMILIARITY);
    return fmt::format("{0}.familiarity >= CASE WHEN {0}.slot = 'GK' THEN {1} ELSE {2} END", alias,
                       NATURAL_FAMILIARITY, LISTED_FAMILIARITY);
}

// The condition on the one slot's position row (fragment 8), and that fragment as a condition on p.
std::string slot_condition(const PlayerFilter& f) {
    // Leaves one mark, for the slot name. The Builder and slot_row_joined both take the text from
    // here, because the latter has to find it again character for character.
    return "pp.slot = ? AND " + familiarity(f, "pp");
}
// The result only views the given text, so the caller keeps that string alive while it is used.
Related slot_related(std::string_view rest) {
    return {.from = "player_position pp", .alias = "pp", .rest = rest};
}

// Collects one text and its values for one filter. It holds the filter by reference, so the filter
// must outlive it, and build() moves the result out, so a Builder serves for a single call.
class Builder {
public:
    Builder(const PlayerFilter& filter, bool role_fit_joined, ConditionForm form)
        : f_(filter), role_fit_joined_(role_fit_joined), form_(form) {}

    // The order of these calls is the order of both marks and values. Without a read key the
    // verdict filters add nothing, even when they are set.
    SqlText build(const std::optional<interest27::ReadKey>& read_key) {
        plain_fields();
        ability_and_contract();
        player_flags();
        reach();
        membership();
        positions_and_roles();
        statistics();
        lenses();
        if (read_key) verdicts(*read_key);
        return std::move(sql_);
    }

private:
    void add(std::string_view text) { sql_.text += text; }
    template <class V> void bind(V value) { sql_.values.emplace_back(std::move(value)); }
    // The text must hold exactly one mark, as one value follows it. An unset filter adds neither
    // text nor value, while a set value of 0 is still a condition.
    template <class V> void add_bound(std::string_view text, const std::optional<V>& value) {
        if (!value) return;
        add(text);
        bind(*value);
    }
    // An unset flag reads as off.
    static bool yes(const std::optional<bool>& flag) { return flag.value_or(false); }
    std::string related_to(const Related& r) const { return related(form_, r); }

    std::string familiarity(std::string_view alias) const { return queries::familiarity(f_, alias); }

    // Fragments 1 to 12: name, age, value, club, nation, sex, own players, slot and attribute floors.
    void plain_fields() {
        if (f_.q) {
            // Column and search text are both folded before they are compared, and the "%" at
            // either end lets the text match anywhere in the name.
            add(" AND fmt_fold(p.common_name) LIKE ?");
            bind("%" + fold_text(*f_.q) + "%");
        }
        add_bound(" AND p.age >= ?", f_.age_min);
        add_bound(" AND p.age <= ?", f_.age_max);
        add_bound(" AND p.value_native >= ?", f_.value_min);
        add_bound(" AND p.value_native <= ?", f_.value_max);
        add_bound(" AND p.native_club_id = ?", f_.club_id);
        add_bound(" AND p.native_nation_id = ?", f_.nation_id);
        add_bound(" AND p.sex = ?", f_.sex);
        if (yes(f_.is_ours_only)) add(" AND p.is_ours = 1");
        if (f_.slot) {
            add(" AND " + related_to(slot_related(slot_condition(f_))));
            bind(std::string(canonical_slot(*f_.slot)));
        }
        // Each minimum is a condition of its own, so a player must meet them all; one without a
        // row for the attribute fails.
        for (const auto& minimum : f_.attr_minimums) {
            add(" AND " + related_to({.from = "player_attribute pa",
                                      .alias = "pa",
                                      .rest = "pa.attr_key = ? AND pa.true_value >= ?"}));
            bind(minimum.key);
            bind(minimum.value);
        }
        // Counts how many of the listed attributes reach their figures. With three listed and a
        // minimum of 2, a player who meets two of them sums 1 + 1 + 0 and passes. A minimum of
        // zero or an empty list adds no condition.
        if (f_.attr_any_min && *f_.attr_any_min > 0 && !f_.attr_any_of.empty()) {
            std::string terms;
            for (const auto& attribute : f_.attr_any_of) {
                if (!terms.empty()) terms += " + ";
                terms += "(CASE WHEN " +
                         related_to({.from = "player_attribute pa",
                                     .alias = "pa",
                                     .rest = "pa.attr_key = ? AND pa.true_value >= ?",
                                     .gap = "                        AND "}) +
                         " THEN 1 ELSE 0 END)";
                // Bound while the terms are built, so two attributes give key, value, key, value
                // and then the minimum, just as the marks stand in the text.
                bind(attribute.key);
                bind(attribute.value);
            }
            add(fmt::format(" AND ({}) >= ?", terms));
            bind(*f_.attr_any_min);
        }
    }

    // Fragments 13 to 23.
    void ability_and_contract() {
        add_bound(" AND p.pa >= ?", f_.pa_min);
        add_bound(" AND p.pa <= ?", f_.pa_max);
        add_bound(" AND p.ca >= ?", f_.ca_min);
        add_bound(" AND p.ca <= ?", f_.ca_max);
        // A player whose wage is unknown fails a wage maximum rather than passing as cheap; the
        // contract expiry and release clause maximums below treat NULL alike.
        add_bound(" AND p.wage_native IS NOT NULL AND p.wage_native <= ?", f_.wage_max);
        add_bound(" AND m.contract_expiry_packed IS NOT NULL AND m.contract_expiry_packed <= ?",
                  f_.contract_expiry_max_packed);
        if (yes(f_.free_agents_only)) add(" AND p.native_club_id IS NULL");
        if (yes(f_.exclude_free_agents)) add(" AND p.native_club_id IS NOT NULL");
        // COALESCE keeps the players who have no player_managed row or no contract type. Without
        // it the comparisons would be NULL and drop them, though nothing marks them as blocked.
        if (yes(f_.exclude_loan_blocked))
            add(" AND COALESCE(m.unavailable_for_loan, 0) = 0 AND COALESCE(p.contract_type, '') <> 'Loan'");
        if (yes(f_.has_release_clause)) add(" AND p.release_clause_native IS NOT NULL");
        add_bound(" AND p.release_clause_native IS NOT NULL AND p.release_clause_native <= ?",
                  f_.release_clause_max);
    }

    // Fragments 24 to 31.
    void player_flags() {
        if (yes(f_.unsettled)) add(" AND p.happiness IS NOT NULL AND p.happiness < 0");
        if (yes(f_.has_future_transfer)) add(" AND p.future_transfer_club_id IS NOT NULL");
        if (yes(f_.has_sell_on)) add(" AND p.sell_on_pct IS NOT NULL");
        // Three cases: unset adds nothing, true takes uids from the floor upwards and false those
        // below it.
        if (f_.is_regen) add(fmt::format(" AND p.uid {} {}", *f_.is_regen ? ">=" : "<", REGEN_UID_FLOOR));
        add_bound(" AND p.height_cm >= ?", f_.height_min);
        add_bound(" AND p.height_cm <= ?", f_.height_max);
        add_bound(" AND p.body_type = ?", f_.body_type);
        // An unset foot, or a text other than these three, matches none of the tests and adds no
        // condition.
        if (f_.strong_foot == "left") add(fmt::format(" AND p.foot_left >= {}", STRONG_FOOT));
        if (f_.strong_foot == "right") add(fmt::format(" AND p.foot_right >= {}", STRONG_FOOT));
        if (f_.strong_foot == "both")
            add(fmt::format(" AND p.foot_left >= {0} AND p.foot_right >= {0}", STRONG_FOOT));
    }

    // Fragment 32: the within-reach gate, every figure written into the text. The program's form leads each
    // test with a plain comparison that already decides it for most players (a reputation below the floor,
    // a club reputation, value or wage clearly below its limit), so the formula is worked out only for the
    // rest; a NULL, a text or a figure near a limit goes on to the formula, which decides as written.
    void reach() {
        // Both the managed club's reputation and the threshold are needed; without either, the
        // caps further down are not applied.
        if (!f_.reach_managed_club_rep || !f_.reach_threshold_x100) return;
        const std::int64_t r = std::max<std::int64_t>(*f_.reach_managed_club_rep, 1);
        // The club's reputation stands in for a missing league reputation. Both figures are raised
        // to at least 1, so a zero or negative one cannot turn the ratios round.
        const std::int64_t l =
            std::max<std::int64_t>(f_.reach_managed_league_rep.value_or(*f_.reach_managed_club_rep), 1);
        const bool loan = *f_.reach_threshold_x100 == LOAN_THRESHOLD_X100;
        const bool shortcut = form_ == ConditionForm::Membership;
        const std::string floor = reach_floor_figure(r);
        // A percentage of R. With R = 6000 a club may have a reputation of up to 7800 for a loan
        // and 6600 otherwise.
        const std::int64_t club_ratio = loan ? 130 : 110;
        // In the Exists form this gives an empty text, so the slot in the format disappears and
        // the formula stands alone.
        auto below = [&](std::string_view column, const std::string& limit) {
            return shortcut ? fmt::format("{} < {} OR ", column, limit) : std::string();
        };
        // With R = 6000 the distance figure is 400000 and the floor 6100. A reputation of 7500
        // gives 150 * 2500 = 375000, which is less, so the player is out of reach; 7000 gives
        // 450000 and he stays. Under the floor the second half of the test is false, so he stays
        // whatever the distance. The club's shortcut asks for oc.id to be NULL, since only then is
        // p.club_reputation the figure compared.
        add(fmt::format(
            " AND ({7}p.reputation_world IS NULL OR NOT ({0} > {1} * ({2} - p.reputation_world) AND "
            "p.reputation_world >= {3})) AND ({8}p.reputation_current IS NULL OR NOT ({0} > {1} * ({2} - "
            "p.reputation_current) AND p.reputation_current >= {3})) AND ({9}{4} IS NULL OR {4} * 100 <= "
            "{5} * {6})",
            reach_distance_figure(r), 150, 10000, floor, OWNER_CLUB_REPUTATION, club_ratio, r,
            below("p.reputation_world", floor), below("p.reputation_current", floor),
            shortcut ? fmt::format("(oc.id IS NULL AND p.club_reputation < {}) OR ",
                                   reach_club_reputation_below(club_ratio, r))
                     : std::string()));
        // With L = 5000 a league reputation of 6500 is too high, as 650000 > 600000, while 6000
        // still passes. The NULL test makes an unknown reputation false instead of NULL, so that
        // the NOT in front lets the player through.
        const std::string league_reputation_test =
            fmt::format("({0} IS NOT NULL AND {0}*100 > {1}*{2})", OWNER_LEAGUE_REPUTATION, 120, l);
        // Tiers are compared only when the player's league has one and lies in the managed
        // league's nation. From tier 3, a player in tier 1 is 2 above, more than an allowance of 1
        // but within one of 2. For leagues elsewhere a transfer falls back on the reputation test,
        // and a loan passes on the 0.
        if (f_.reach_managed_league_tier && f_.reach_managed_league_nation_id) {
            // The loan list contains the four codes of the other list and adds more, so a loan is
            // never allowed fewer tiers than a transfer.
            const std::string_view allowance =
                loan ? "(CASE WHEN p.agreed_playing_time IN (4,5,7,9,10,11,13,16,20,22) THEN 2 ELSE 1 END)"
                     : "(CASE WHEN p.agreed_playing_time IN (7,9,20,22) THEN 2 ELSE 1 END)";
            add(fmt::format(
                " AND NOT (CASE WHEN {0} IS NOT NULL AND {1} = {2} THEN ({3} - {0}) > {4} ELSE {5} END)",
                OWNER_LEAGUE_TIER, OWNER_LEAGUE_NATION, *f_.reach_managed_league_nation_id,
                *f_.reach_managed_league_tier, allowance, loan ? "0" : league_reputation_test));
        } else if (!loan) {
            // A loan without the managed league's tier and nation gets no league test at all.
            add(" AND NOT " + league_reputation_test);
        }
        // A value or wage at or below its cap passes the cap's test whatever else holds.
        auto within_cap = [&](std::string_view column, std::int64_t cap, std::string test) {
            if (!shortcut) return " AND NOT " + test;
            return fmt::format(" AND ({} <= {} OR NOT {})", column, cap, test);
        };
        // With a cap of 5000000 a club player valued at 6000000 is dropped, but a free agent at
        // the same value stays. A NULL value, one of zero or less and UNKNOWN_VALUE pass too.
        if (f_.reach_value_cap)
            add(within_cap("p.value_native", *f_.reach_value_cap,
                           fmt::format("(p.native_club_id IS NOT NULL AND p.value_native IS NOT NULL AND "
                                       "p.value_native > 0 AND p.value_native <> {} AND p.value_native > {})",
                                       UNKNOWN_VALUE, *f_.reach_value_cap)));
        // Unlike the value cap, this one makes no exception for players without a club.
        if (f_.reach_wage_cap)
            add(within_cap(
                "p.wage_native", *f_.reach_wage_cap,
                fmt::format("(p.wage_native IS NOT NULL AND p.wage_native > 0 AND p.wage_native > {})",
                            *f_.reach_wage_cap)));
    }

    // id_list_condition is handed the value list itself, so nothing is bound here.
    void in_list(std::string_view column, const std::vector<std::int64_t>& ids) {
        add(" AND " + id_list_condition(column, ids, sql_.values));
    }

    // Without an entity, any home-grown row of the scope is enough. The figure is written into the
    // text, so the term brings no value of its own.
    std::string homegrown_term(std::string_view scope, const std::optional<std::int64_t>& entity) const {
        const std::string rest = entity ? fmt::format("h.scope = '{}' AND h.entity_id = {}", scope, *entity)
                                        : fmt::format("h.scope = '{}'", scope);
        return related_to({.from = "player_homegrown h", .alias = "h", .rest = rest});
    }

    // Fragments 33 to 37: the uid list (or the players of the latest read), home-grown status, nations,
    // competitions and the league's reputation.
    void membership() {
        // An explicit uid list replaces the in_save test, so a listed player who is no longer in
        // the save can still be found.
        if (f_.uids.empty())
            add(" AND p.in_save = 1");
        else
            in_list("p.uid", f_.uids);
        if (f_.homegrown_mode) {
            const auto& mode = *f_.homegrown_mode;
            if (mode == "club") add(" AND " + homegrown_term("club", f_.homegrown_club_id));
            if (mode == "nation") add(" AND " + homegrown_term("nation", f_.homegrown_nation_id));
            // "none" is the exact opposite of "either", built from the same two terms. A mode
            // other than these four adds no condition.
            if (mode == "either" || mode == "none")
                add(fmt::format(" AND {}({} OR {})", mode == "none" ? "NOT " : "",
                                homegrown_term("club", f_.homegrown_club_id),
                                homegrown_term("nation", f_.homegrown_nation_id)));
        }
        if (!f_.nation_ids.empty()) in_list("p.native_nation_id", f_.nation_ids);
        if (!f_.competition_ids.empty()) in_list("p.native_competition_id", f_.competition_ids);
        add_bound(" AND l.reputation >= ?", f_.league_reputation_min);
    }

    // Fragments 38 to 45: slots, contract, retirement, staff, listings.
    void positions_and_roles() {
        // One row in any of the listed slots is enough. The marks are filled from the same sorted
        // list that sets their number.
        if (!f_.slots.empty()) {
            const auto slots = sorted_distinct_slots(f_.slots);
            const std::string rest =
                fmt::format("pp2.slot IN ({}) AND {}", question_marks(slots.size()), familiarity("pp2"));
            add(" AND " + related_to({.from = "player_position pp2", .alias = "pp2", .rest = rest}));
            for (const auto& slot : slots)
                bind(slot);
        }
        // Here each slot gets a condition of its own, so the player needs a good enough row for
        // all of them.
        if (!f_.slots_all.empty()) {
            const std::string rest = "ppa.slot = ? AND " + familiarity("ppa");
            for (const auto& slot : sorted_distinct_slots(f_.slots_all)) {
                add(" AND " + related_to({.from = "player_position ppa", .alias = "ppa", .rest = rest}));
                bind(slot);
            }
        }
        // An empty contract type counts as no filter.
        if (f_.contract_type && !f_.contract_type->empty()) {
            add(" AND p.contract_type = ?");
            bind(*f_.contract_type);
        }
        if (yes(f_.retiring_only)) add(" AND p.is_retiring = 1");
        // Asking for retiring players only wins over hiding them; applied together, the two
        // conditions would leave nobody.
        if (f_.hide_retiring && !yes(f_.retiring_only)) add(" AND p.is_retiring = 0");
        if (f_.hide_staff_employed)
            add(" AND NOT " + related_to({.from = "staff s2", .alias = "s2", .rest = "s2.in_save = 1"}));
        // The COALESCE covers players without a player_managed row, who count as not listed by
        // request.
        if (yes(f_.transfer_listed_only))
            add(" AND (p.transfer_listed = 1 OR COALESCE(m.listed_by_request, 0) = 1)");
        if (yes(f_.loan_listed_only)) add(" AND p.loan_listed = 1");
    }

    // A metric that stat_metric_sql does not know, or a filter with neither bound, is passed over
    // without an error. The per-90 wish is dropped for apps, minutes and metrics that are not
    // counts.
    void stat_condition(const StatFilter& stat) {
        const auto metric = stat_metric_sql(stat.metric);
        if (!metric || (!stat.min && !stat.max)) return;
        const bool per90 = yes(stat.per90) && stat.metric != "apps" && stat.metric != "minutes" &&
                           metric->kind == MetricKind::Count;
        std::string expression;
        // 10 goals in 900 minutes give 10 * 90 / 900 = 1.0. The cast keeps the division from being
        // cut to an integer, and the floor on minutes drops players whose rate rests on too little
        // play.
        if (per90) {
            add(fmt::format(" AND COALESCE(s.minutes,0) >= {}", PER90_MINUTES_FLOOR));
            expression = fmt::format("(CAST({} AS REAL) * 90.0 / NULLIF(s.minutes, 0))", metric->sql);
        } else {
            // Only counts are filled with 0. Another kind of metric stays NULL when it is missing
            // and so fails either bound, since an absent average is not an average of 0.
            expression =
                metric->kind == MetricKind::Count ? zero_filled(metric->sql) : std::string(metric->sql);
        }
        if (stat.min) {
            add(fmt::format(" AND {} >= ?", expression));
            bind(*stat.min);
        }
        if (stat.max) {
            add(fmt::format(" AND {} <= ?", expression));
            bind(*stat.max);
        }
    }

    // A statistics condition that no player without a statistics row meets ({0} names the row). On the
    // list's join it reads "s"; as a membership, the matching rows of player_stats (keyed by uid) name their
    // players, so the few that match lead the statement instead of every player being joined to his row.
    template <class V> void stat_row_bound(std::string_view condition, const std::optional<V>& value) {
        // "{0}" may stand several times in the condition, but the mark must stand once, as one
        // value is bound below.
        if (!value) return;
        if (form_ == ConditionForm::Exists)
            add(" AND " + fmt::format(fmt::runtime(condition), "s"));
        else
            add(" AND p.uid IN (SELECT ps.uid FROM player_stats ps WHERE " +
                fmt::format(fmt::runtime(condition), "ps") + ")");
        bind(*value);
    }

    // Fragments 46 to 58: season statistics.
    void statistics() {
        // Players without a statistics row count as 0 appearances and 0 minutes, so they pass the
        // two maximums and fail any minimum above 0.
        const std::string apps = zero_filled("s.apps");
        const std::string minutes = zero_filled("s.minutes");
        add_bound(fmt::format(" AND {} >= ?", apps), f_.apps_min);
        add_bound(fmt::format(" AND {} >= ?", minutes), f_.minutes_min);
        add_bound(fmt::format(" AND {} <= ?", apps), f_.apps_max);
        add_bound(fmt::format(" AND {} <= ?", minutes), f_.minutes_max);
        // An unknown value is accepted here, unlike the unknown wage or release clause under their
        // maximums.
        if (yes(f_.gem_only))
            add(" AND p.pa >= 150 AND p.age <= 23 AND (p.value_native IS NULL OR p.value_native <= 8000000)");
        add_bound(fmt::format(" AND {} >= ?", zero_filled("s.goals")), f_.goals_min);
        add_bound(fmt::format(" AND {} >= ?", zero_filled("s.assists")), f_.assists_min);
        stat_row_bound("{0}.avg_rating IS NOT NULL AND {0}.avg_rating >= ?", f_.avg_rating_min);
        add_bound(" AND p.rec_score IS NOT NULL AND p.rec_score >= ?", f_.rec_score_min);
        // 5 goals in 450 minutes give exactly 1.0 per 90, while a player with 449 minutes fails
        // whatever his rate.
        stat_row_bound(
            "COALESCE({0}.minutes,0) >= 450 AND {0}.goals IS NOT NULL AND (CAST({0}.goals AS REAL) * "
            "90.0 / NULLIF({0}.minutes,0)) >= ?",
            f_.goals_per90_min);
        stat_row_bound("COALESCE({0}.minutes,0) >= 450 AND {0}.assists IS NOT NULL AND (CAST({0}.assists AS "
                       "REAL) * 90.0 / NULLIF({0}.minutes,0)) >= ?",
                       f_.assists_per90_min);
        stat_row_bound(
            "COALESCE({0}.minutes,0) >= 450 AND {0}.goals IS NOT NULL AND {0}.assists IS NOT NULL AND "
            "(CAST({0}.goals + {0}.assists AS REAL) * 90.0 / NULLIF({0}.minutes,0)) >= ?",
            f_.ga_per90_min);
        for (const auto& stat : f_.stat_filters)
            stat_condition(stat);
    }

    // Fragments 59 to 63: sale, EU status, role fit and the scout lens.
    void lenses() {
        if (yes(f_.exclude_not_for_sale)) add(" AND p.not_for_sale = 0");
        const std::string nationality =
            related_to({.from = "player_nationality pn", .alias = "pn", .rest = NATIONALITY});
        // As a membership, the few European nations lead to their nationals through the nation index.
        const std::string european =
            related_to({.from = "player_nationality pn JOIN nation nn ON nn.id = pn.nation_id",
                        .alias = "pn",
                        .rest = EUROPEAN_NATIONALITY,
                        .member_from = "nation nn CROSS JOIN player_nationality pn ON pn.nation_id = nn.id"});
        // "non_eu" asks for a counted nationality as well as for no European one; without the
        // first test, players whose nationality is unknown would be listed as non-European.
        if (f_.eu_status == "eu") add(" AND " + european);
        if (f_.eu_status == "non_eu") add(" AND " + nationality + " AND NOT " + european);
        if (f_.eu_status == "unknown") add(" AND NOT " + nationality);
        if (role_fit_joined_) {
            // Each call puts its values on the list as it writes its text, so the current bounds
            // must be written before the projected ones, the order in which they stand in the
            // condition.
            const std::string current = role_fit_bounds_clause(f_, "rf.rfscore", sql_.values);
            std::string bounds = "(" + current + ")";
            // Meeting the bounds with either the current or the projected score is enough, unless
            // only the current one is asked.
            if (!f_.role_fit_current_only) {
                const std::string projected = role_fit_bounds_clause(f_, "rf.proj_rfscore", sql_.values);
                bounds = "((" + current + ") OR (" + projected + "))";
            }
            // The cache holds one row per player, so its rows within the bounds name the same players as
            // the join does; as a membership the few of them are found before any player row is read.
            if (form_ == ConditionForm::Exists)
                add(" AND " + bounds);
            else
                add(" AND p.uid IN (SELECT rf.uid FROM role_fit_now rf WHERE " + bounds + ")");
        }
        const bool hidden = uses_hidden_ability(f_, role_fit_joined_);
        // Under fog, a filter that reads hidden ability keeps only players who pass the knowledge
        // test, so that the list does not give away figures of the others.
        if (f_.scout_fog && hidden) add(fmt::format(" AND {}", KNOWLEDGE_TEST));
        // Together with a filter on hidden ability, the wish for unknown players only gives " AND
        // 0", which no player meets.
        if (f_.scout_unknown_only)
            add(hidden ? std::string(" AND 0") : fmt::format(" AND NOT {}", KNOWLEDGE_TEST));
    }

    // Any other text, or none, leaves the verdict filter out instead of matching nothing.
    static bool verdict_class(const std::optional<std::string>& value) {
        return value == "interested" || value == "notInterested" || value == "unknown";
    }
    // The order must stay that of the marks in each verdict condition: read_at, game_date_packed,
    // club_id.
    void bind_key(const interest27::ReadKey& key) {
        bind(key.read_at);
        bind(key.game_date_packed);
        bind(key.club_id);
    }

    // Fragment 64: verdicts stored for exactly the current read, game date and managed club.
    void verdicts(const interest27::ReadKey& key) {
        // The class is bound ahead of the key because its mark comes first. A verdict from another
        // read, date or club does not match, so such a player is left out.
        if (verdict_class(f_.interest27)) {
            add(" AND " +
                related_to({.from = "fm27_interest fi",
                            .alias = "fi",
                            .rest = "fi.class = ? AND fi.read_at = ? AND fi.game_date_packed = ? AND "
                                    "fi.club_id = ?"}));
            bind(*f_.interest27);
            bind_key(key);
        }
        if (verdict_class(f_.loan27)) {
            add(" AND " +
                related_to({.from = "fm27_recruit fr",
                            .alias = "fr",
                            .rest = "fr.class = ? AND fr.read_at = ? AND fr.game_date_packed = ? AND "
                                    "fr.club_id = ?",
                            .before = "fr.kind = 'loan' AND "}));
            bind(*f_.loan27);
            bind_key(key);
        }
        // A stored "interested" from either table is enough. The class is written into the text
        // here, so only the key is bound, once for each half.
        if (yes(f_.within_reach27)) {
            add(" AND (" +
                related_to({.from = "fm27_interest fi",
                            .alias = "fi",
                            .rest =
                                "fi.class = 'interested' AND fi.read_at = ? AND fi.game_date_packed = ? AND "
                                "fi.club_id = ?"}) +
                " OR " +
                related_to({.from = "fm27_recruit fr",
                            .alias = "fr",
                            .rest =
                                "fr.class = 'interested' AND fr.read_at = ? AND fr.game_date_packed = ? AND "
                                "fr.club_id = ?",
                            .before = "fr.kind = 'loan' AND "}) +
                ")");
            bind_key(key);
            bind_key(key);
        }
    }

    const PlayerFilter& f_;
    bool role_fit_joined_;
    ConditionForm form_;
    SqlText sql_;
};

} // namespace

// Searches the text for each alias followed by a dot and gives the bits of the joins it needs. An
// occurrence counts only at the start or after a character that cannot belong to a name, so "nn."
// does not call for the join of n.
unsigned joins_read(std::string_view sql) {
    unsigned joins = 0;
    for (const auto& join : SOURCE_JOINS) {
        const std::string needle = std::string(join.alias) + ".";
        for (auto at = sql.find(needle); at != std::string_view::npos; at = sql.find(needle, at + 1)) {
            if (at == 0 || !identifier_char(sql[at - 1])) {
                joins |= join.bit;
                break;
            }
        }
    }
    // The join of ol reads oc, so it cannot stand without that one, even when the text never names
    // oc itself.
    if ((joins & JOIN_OWNER_LEAGUE) != 0) joins |= JOIN_OWNER_CLUB;
    return joins;
}

// INDEXED BY is binding in SQLite: a statement that cannot use the named index fails to prepare.
// An empty name leaves the choice to the planner.
std::string source_block(unsigned joins, std::string_view player_index) {
    std::string text = "FROM player p";
    if (!player_index.empty()) text += fmt::format(" INDEXED BY {}", player_index);
    for (const auto& join : SOURCE_JOINS)
        if ((joins & join.bit) != 0) text += join.join;
    return text;
}

// Replaces the slot's membership with its bare row condition, for a statement that has
// player_position in its source as pp. The text between the parentheses keeps its one mark in the
// same place, so the values already collected still fit. Without a slot, or when the membership is
// not in the text, as with the Exists form, there is nothing to replace and the answer is empty.
std::optional<std::string> slot_row_joined(const PlayerFilter& filter, std::string_view where) {
    if (!filter.slot) return std::nullopt;
    const std::string rest = slot_condition(filter);
    const std::string member = related(ConditionForm::Membership, slot_related(rest));
    const auto at = where.find(member);
    if (at == std::string_view::npos) return std::nullopt;
    return fmt::format("{}({}){}", where.substr(0, at), rest, where.substr(at + member.size()));
}

// Keeps the order and the duplicates; sorted_distinct_slots removes those where a condition must
// not repeat.
std::vector<std::string> canonical_slots(const std::vector<std::string>& slots) {
    std::vector<std::string> reduced;
    reduced.reserve(slots.size());
    for (const auto& slot : slots)
        reduced.emplace_back(canonical_slot(slot));
    return reduced;
}

// Must name every filter that reads ability, potential, attributes or role fit, since the fog
// conditions in lenses() rest on it. gem_only belongs here because it tests p.pa, and the
// attribute count has the same guard as in plain_fields(), so a count that adds no condition does
// not switch the fog test on.
bool uses_hidden_ability(const PlayerFilter& filter, bool role_fit_joined) {
    return !filter.attr_minimums.empty() ||
           (filter.attr_any_min && *filter.attr_any_min > 0 && !filter.attr_any_of.empty()) ||
           filter.ca_min || filter.ca_max || filter.pa_min || filter.pa_max ||
           filter.gem_only.value_or(false) || role_fit_joined;
}

Conditions build_conditions(Connection& connection, const PlayerFilter& filter, bool role_fit_joined,
                            ConditionForm form) {
    Conditions conditions;
    // With any of the three scouting options on, no key is looked up, and the stored verdicts then
    // take no part in the filter.
    if (!filter.scout_fog && !filter.ability_fog && !filter.scout_unknown_only)
        conditions.read_key = interest27::current_read_key(connection);
    conditions.sql = condition_sql(filter, role_fit_joined, form, conditions.read_key);
    return conditions;
}

// Needs no connection: the same filter, form and key give the same text and values.
SqlText condition_sql(const PlayerFilter& filter, bool role_fit_joined, ConditionForm form,
                      const std::optional<interest27::ReadKey>& read_key) {
    return Builder(filter, role_fit_joined, form).build(read_key);
}

Result<Statement> prepare_bound(Connection& connection, const std::string& text,
                                const std::vector<BoundValue>& values) {
    auto statement = TRY(connection.prepare_cached(text));
    // A parameter left unbound reads as NULL in SQLite, and the statement would quietly match the
    // wrong rows. A differing count is therefore returned as a failure before anything is bound.
    int needed = sqlite3_bind_parameter_count(statement.handle());
    if (static_cast<std::size_t>(needed) != values.size())
        return fail(parameter_count_text(static_cast<std::int64_t>(values.size()), needed));
    TRY_VOID(bind_values(statement, values));
    return statement;
}

// R = 6000 gives "400000", and R = 12000 gives "-200000". The 128-bit product cannot overflow for
// any 64-bit R.
std::string reach_distance_figure(std::int64_t r) {
    return decimal((__int128{10000} - r) * 100);
}

// R = 6000 gives "6100"; the sum is widened first, as the highest 64-bit R would overflow.
std::string reach_floor_figure(std::int64_t r) {
    return decimal(__int128{r} + 100);
}

std::int64_t reach_club_reputation_below(std::int64_t ratio, std::int64_t r) {
    // Any reputation below this, integer or real, times 100 stays below ratio × R less 100, whether SQLite
    // works the product out as an integer or (beyond 64 bits) as a real; 2^40 keeps a real's rounding far
    // from the limit.
    constexpr std::int64_t BOUND = std::int64_t{1} << 40;
    // With ratio 110 and R = 6000 this is 6600 - 1 = 6599. Reputations of 6599 and 6600 also pass,
    // but through the full formula, so a limit that is a little low costs only time.
    const __int128 limit = __int128{ratio} * r / 100 - 1;
    // Clamped while still 128 bits wide, so the narrowing cast cannot change the value.
    return static_cast<std::int64_t>(std::clamp<__int128>(limit, -BOUND, BOUND));
}

} // namespace tessary::db::queries
