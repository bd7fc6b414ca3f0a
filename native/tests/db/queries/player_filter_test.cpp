/*
 * Pins down how JSON text becomes a PlayerFilter, how strip_ability_criteria rewrites one, and
 * what the stat metric and slot lookups return. The decoding tests send text through decode_text,
 * while array_of builds the long positional inputs. Refusals are matched by a piece of their
 * message, but SQL is compared as an exact string, so even a change of spacing there fails a test.
 * The tests share no mutable state and can run in any order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/queries/player_filter.hpp"
#include "db/queries/stat_metrics.hpp"
#include "json/parse.hpp"

namespace tessary::db::queries {
namespace {

// Parsing and decoding can both fail, and either error comes back through the same Result, so a
// test sees that the text was refused but not which stage refused it.
Result<PlayerFilter> decode_text(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return fail(value.error());
    return json::decode<PlayerFilter>(*value);
}

// Builds the positional form of a filter, where the index alone decides which field a value lands
// in. A shorter count yields a prefix of the longer text, and 0 yields "[]". Adding or moving a
// filter field means updating the index lists below.
std::string array_of(std::size_t count) {
    // Valid values for every position: false for the four bools, [] for lists, 0 for u32, null otherwise.
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        // Indexes 0 to 3, 60, 64 and 65 get true; the list and number positions are picked out
        // next, and the rest fall through to null.
        if (i < 4 || i == 60 || i == 64 || i == 65)
            text += "true";
        else if (i == 16 || i == 17 || i == 40 || i == 41 || i == 43 || i == 44 || i == 45 || i == 48 ||
                 i == 59 || i == 82)
            text += "[]";
        else if (i == 19 || i == 20)
            text += "7";
        else
            text += "null";
    }
    return text + "]";
}

TEST(PlayerFilter, DecodesWhatEachKindAcceptsAndRefusesTheRest) {
    struct Case {
        std::string json;
        bool accepted;
        std::string error_part; // a piece of the refusal text
    };
    // Rows sit close to the limits on purpose: 2147483648 is one past the signed 32-bit maximum
    // and 4294967296 one past the unsigned one. An integer is accepted for a floating-point field
    // (avg_rating_min 7), but 18.0 is refused for an integer one. Null suits age_min and is_regen,
    // yet not limit, hide_retiring or nation_ids. Keys are case-sensitive, so "Q" counts as
    // unknown and its wrong type does no harm. Arrays may stop early, but 87 elements are one too
    // many.
    const std::vector<Case> cases = {
        {"{}", true, ""},
        {"[]", true, ""},
        {"null", false, "struct PlayerFilter"},
        {"\"x\"", false, "struct PlayerFilter"},
        {"5", false, "struct PlayerFilter"},
        {R"({"age_min":18})", true, ""},
        {R"({"age_min":18.0})", false, "floating point `18.0`"},
        {R"({"age_min":"18"})", false, "string"},
        {R"({"age_min":null})", true, ""},
        {R"({"age_min":2147483648})", false, "2147483648"},
        {R"({"limit":0})", true, ""},
        {R"({"limit":10000})", true, ""},
        {R"({"limit":-1})", false, "-1"},
        {R"({"limit":null})", false, "null"},
        {R"({"limit":4294967296})", false, "4294967296"},
        {R"({"hide_retiring":null})", false, "null"},
        {R"({"is_regen":null})", true, ""},
        {R"({"is_regen":false})", true, ""},
        {R"({"is_ours_only":1})", false, "integer `1`"},
        {R"({"is_ours_only":"true"})", false, "string"},
        {R"({"q":5})", false, "integer `5`"},
        {R"({"nation_ids":null})", false, "null"},
        {R"({"nation_ids":[]})", true, ""},
        {R"({"nation_ids":[1,2.5]})", false, "2.5"},
        {R"({"attr_minimums":[["Pace",16]]})", true, ""},
        {R"({"attr_minimums":[["Pace"]]})", false, "invalid length 1"},
        {R"({"attr_minimums":[["Pace",16,1]]})", false, "invalid length 3"},
        {R"({"attr_minimums":[["Pace",16.5]]})", false, "16.5"},
        {R"({"attr_minimums":[[16,"Pace"]]})", false, "integer `16`"},
        {R"({"attr_minimums":[{"Pace":16}]})", false, "map"},
        {R"({"avg_rating_min":7})", true, ""},
        {R"({"Q":5,"unknown":{"a":[1]}})", true, ""},
        {R"({"q":"a","q":"b"})", false, "duplicate field `q`"},
        {R"({"stat_filters":[{"metric":"goals","min":5}]})", true, ""},
        {R"({"stat_filters":[{"min":5}]})", false, "missing field `metric`"},
        {R"({"stat_filters":[{"metric":null}]})", false, "null"},
        {R"({"stat_filters":[["goals"]]})", true, ""},
        {R"({"stat_filters":[[]]})", false, "struct StatFilter with 4 elements"},
        {R"({"stat_filters":[["goals",1,2,true,5]]})", false, "invalid length 5"},
        {R"({"stat_filters":[7]})", false, "struct StatFilter"},
        {array_of(86), true, ""},
        {array_of(87), false, "invalid length 87"},
        {"[true,true,true]", true, ""},
        {"[null]", false, "null"},
    };
    for (const auto& c : cases) {
        auto decoded = decode_text(c.json);
        EXPECT_EQ(decoded.has_value(), c.accepted) << c.json << ": " << (decoded ? "" : decoded.error());
        // The message is read only when decoding failed as expected; a wrong outcome has already
        // been reported by the check above, and the loop goes on to the next row.
        if (!decoded && !c.accepted) {
            EXPECT_NE(decoded.error().find(c.error_part), std::string::npos)
                << c.json << ": " << decoded.error();
        }
    }
}

TEST(PlayerFilter, DecodesValuesAndDefaultsExactly) {
    EXPECT_EQ(decode_text("{}").value(), PlayerFilter{});
    EXPECT_EQ(decode_text("[]").value(), PlayerFilter{});
    EXPECT_EQ(decode_text(R"({"age_min":18})")->age_min, 18);
    EXPECT_EQ(decode_text(R"({"is_regen":false})")->is_regen, false);
    EXPECT_EQ(decode_text(R"({"avg_rating_min":7})")->avg_rating_min, 7.0);
    // An empty string stays a present value and is not turned into nullopt.
    EXPECT_EQ(decode_text(R"({"q":"","contract_type":""})")->q, std::string());
    EXPECT_EQ(decode_text(R"({"Q":"x"})")->q, std::nullopt);
    EXPECT_EQ(decode_text(R"({"attr_minimums":[["Pace",16]]})")->attr_minimums,
              (std::vector<AttrPair>{{"Pace", 16}}));

    // The two entries mix the object form and the positional form; both leave the fields they omit
    // as nullopt, and the integer 5 becomes 5.0.
    auto stat = decode_text(R"({"stat_filters":[{"metric":"goals","min":5},["xg"]]})").value().stat_filters;
    // ASSERT stops the test here on a wrong size, so the indexing below cannot run past the end.
    ASSERT_EQ(stat.size(), 2u);
    EXPECT_EQ(stat[0], (StatFilter{"goals", 5.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(stat[1], (StatFilter{"xg", std::nullopt, std::nullopt, std::nullopt}));

    // Comparing the whole struct shows that the first three positions are these three flags and
    // that the fields after them keep their defaults.
    auto three = decode_text("[true,true,true]").value();
    PlayerFilter expected;
    expected.scout_fog = expected.scout_unknown_only = expected.ability_fog = true;
    EXPECT_EQ(three, expected);

    // The only numbers in this text are the 7s at indexes 19 and 20, which tie limit and offset to
    // those positions.
    auto full = decode_text(array_of(86)).value();
    EXPECT_TRUE(full.role_fit_current_only);
    EXPECT_TRUE(full.position_exact);
    EXPECT_TRUE(full.hide_staff_employed);
    EXPECT_EQ(full.limit, 7u);
    EXPECT_EQ(full.offset, 7u);
}

TEST(PlayerFilter, StripAbilityCriteriaClearsAbilityAndTurnsRevealingSortsIntoValue) {
    struct Case {
        std::optional<std::string> sort_by;
        std::optional<std::string> expected;
    };
    // Matching is exact: "top_ip_pct" becomes "value" while "top_ip" stays, and "ca" changes while
    // "CA" does not. A missing sort also becomes "value", but a sort on a single attribute is
    // kept.
    const std::vector<Case> cases = {
        {"top_oop_proj_pct", "value"},
        {"top_ip_pct", "value"},
        {"ca", "value"},
        {"pa", "value"},
        {"rec_score", "value"},
        {std::nullopt, "value"},
        {"age", "age"},
        {"value", "value"},
        {"CA", "CA"},
        {"top_ip", "top_ip"},
        {"attr:Pace", "attr:Pace"},
    };
    // One filter serves all rows with only sort_by replaced, so the criteria set here must survive
    // each call for later rows to mean anything.
    PlayerFilter filter;
    filter.ability_fog = true;
    filter.ca_min = 100;
    filter.ca_max = 150;
    filter.pa_min = 120;
    filter.pa_max = 180;
    filter.role_fit_min = 50;
    filter.role_fit_max = 90;
    filter.role_attr_weights = {{"Pace", 3}};
    filter.rec_score_min = 60.0;
    filter.gem_only = true;
    filter.attr_minimums = {{"Pace", 16}};
    filter.role_fit_slots = {"ST"};
    filter.sort_dir = "asc";
    for (const auto& c : cases) {
        filter.sort_by = c.sort_by;
        PlayerFilter stripped = strip_ability_criteria(filter);
        EXPECT_EQ(stripped.sort_by, c.expected) << c.sort_by.value_or("(none)");
        EXPECT_FALSE(stripped.ca_min || stripped.ca_max || stripped.pa_min || stripped.pa_max);
        EXPECT_FALSE(stripped.role_fit_min || stripped.role_fit_max || stripped.rec_score_min ||
                     stripped.gem_only);
        EXPECT_TRUE(stripped.role_attr_weights.empty());
        // Attribute minimums, role slots, sort direction and the fog flag are not ability criteria
        // here and must come through unchanged.
        EXPECT_EQ(stripped.attr_minimums, filter.attr_minimums);
        EXPECT_EQ(stripped.role_fit_slots, filter.role_fit_slots);
        EXPECT_EQ(stripped.sort_dir, "asc");
        EXPECT_TRUE(stripped.ability_fog);
    }
    EXPECT_EQ(filter.ca_min, 100); // the caller's filter is untouched
}

TEST(StatMetrics, KnowsEveryKeyWithItsKindAndNothingElse) {
    EXPECT_EQ(stat_metric_sql("goals")->sql, "s.goals");
    EXPECT_EQ(stat_metric_sql("goals")->kind, MetricKind::Count);
    // With 40 attempts and 30 completed the expression gives 75.0. Zero or NULL attempts match no
    // branch and give NULL, while NULL completions count as 0.
    EXPECT_EQ(stat_metric_sql("pass_pct")->kind, MetricKind::Ratio);
    EXPECT_EQ(stat_metric_sql("pass_pct")->sql,
              "(CASE WHEN s.passes_att > 0 THEN COALESCE(s.passes_comp,0) * 100.0 / s.passes_att END)");
    EXPECT_EQ(stat_metric_sql("non_penalty_goals")->kind, MetricKind::Derived);
    EXPECT_EQ(stat_metric_sql("non_penalty_goals")->sql, *derived_metric_sql("non_penalty_goals"));
    EXPECT_FALSE(stat_metric_sql("Goals"));
    EXPECT_FALSE(stat_metric_sql(""));
    // Size, first key and last key fix the table's extent and ends, so adding a derived metric
    // means changing these lines.
    EXPECT_EQ(derived_metric_table().size(), 18u);
    EXPECT_EQ(derived_metric_table().front().key, "non_penalty_goals");
    EXPECT_EQ(derived_metric_table().back().key, "youth_goal_rate");
    // This rate is a plain fraction, not a percentage: 5 goals in 10 games give 0.5. Unlike
    // pass_pct, a NULL numerator gives NULL instead of 0.
    EXPECT_EQ(
        *derived_metric_sql("career_goal_rate"),
        "(CASE WHEN s.career_goals IS NOT NULL AND s.career_apps IS NOT NULL AND s.career_apps > 0 THEN "
        "s.career_goals * 1.0 / s.career_apps END)");
    int ratios = 0;
    for (auto key : {"conversion", "pass_pct", "cross_pct", "tackle_pct", "aerial_pct", "press_pct",
                     "save_pct", "avg_rating"})
        ratios += stat_metric_sql(key)->kind == MetricKind::Ratio;
    EXPECT_EQ(ratios, 8);
}

TEST(StatMetrics, CanonicalSlotFoldsSlotCodesToTheirBase) {
    // Trimming a trailing letter would not be enough: DMC folds to DM but AMC stays, and STR loses
    // its R while WBR keeps it. Codes without a known base, such as GKX or the empty string, come
    // back unchanged.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"STC", "ST"}, {"STCL", "ST"}, {"STR", "ST"},  {"DMC", "DM"}, {"AMCL", "AMC"}, {"MCR", "MC"},
        {"DCL", "DC"}, {"AML", "AML"}, {"WBR", "WBR"}, {"G", "G"},    {"GKX", "GKX"},  {"GK", "GK"},
        {"DL", "DL"},  {"AMC", "AMC"}, {"", ""},       {"ML", "ML"},
    };
    for (auto [code, base] : cases)
        EXPECT_EQ(canonical_slot(code), base) << code;
}

} // namespace
} // namespace tessary::db::queries
