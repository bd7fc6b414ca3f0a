/*
 * Sends JSON arguments through the command dispatcher and compares the whole reply. One command is
 * registered, which decodes its catalogue argument and answers with a one-line summary, so the
 * decoded value can be checked as text. The parameterized test runs once for each row of the table
 * at the end, which holds the arguments, whether the call succeeds and the exact answer.
 */
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command.hpp"
#include "app_harness.hpp"
#include "db/top_role/catalog.hpp"

// The role catalogue argument of the precompute and quick refresh commands, decoded through the dispatcher
// as the page sends it: an object or the positional array form, every fault the dispatcher's argument error.
namespace tessary::db {
namespace {

// Slots come out in key order, so a catalogue sent with MC before DC reads DC:1 MC:0, and the
// object and array forms can share one expected text. A role without weights closes right after
// its third bar.
std::string summary(const TopRoleCatalog& catalog) {
    std::string text;
    for (const auto& role : catalog.roles) {
        text += fmt::format("[{}|{}|{}|", role.id, role.phase, role.gk);
        for (const auto& weight : role.weights)
            text += fmt::format("{}={};", weight.attribute, weight.weight);
        text += "]";
    }
    for (const auto& [slot, indexes] : catalog.roles_by_slot)
        text += fmt::format(" {}:{}", slot, fmt::join(indexes, ","));
    return text;
}

std::vector<app::Command> catalogue_commands() {
    return {
        app::Command{"db_precompute_top_role", app::Mode::Sync, [](app::CallContext& call) -> app::Answer {
                         // The decoder looks the key up in the call itself, so an absent argument
                         // and a malformed one both end in the error branch below.
                         auto catalog = role_catalog_arg_from_payload(call, "catalog");
                         if (!catalog) return fail(catalog.error());
                         return json::encode(summary(*catalog));
                     }}};
}

struct Case {
    std::string name;
    std::string arguments;
    bool ok;
    std::string answer;
};

// GoogleTest finds this function through the namespace of Case; without it a failing case would be
// printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class RoleCatalogArgument : public ::testing::TestWithParam<Case> {};

TEST_P(RoleCatalogArgument, DecodesOrRejectsAsTheDispatcherDoes) {
    testkit::AppHarness harness(catalogue_commands());
    harness.manage_states();
    const auto& c = GetParam();
    auto reply = harness.call("db_precompute_top_role", c.arguments);
    // Stops here when there is no reply, since the next lines dereference it.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->ok, c.ok);
    EXPECT_EQ(reply->json, c.answer);
}

// An error reply is a JSON string, so this prefix opens the quote and each failing case closes it
// after its own ending.
const std::string ERROR = "\"invalid args `catalog` for command `db_precompute_top_role`: ";
const std::string DECODED = R"("[AP|IP|false|Passing=3;Vision=2;][GK|OOP|true|] DC:1 MC:0")";

// The array form goes by position: a catalogue has 2 elements, a role 4 and a weight 2, and a
// wrong length is refused. The object form ignores an unknown key and reads an absent id as empty,
// but refuses a repeated roles field and a missing phase or roles_by_slot. 2147483648 is one more
// than the largest i32. The case name becomes part of the test name, so it has to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    TopRole, RoleCatalogArgument,
    ::testing::Values(
        Case{
            "object_form",
            R"({"catalog":{"roles":[{"id":"AP","phase":"IP","gk":false,"weights":[["Passing",3],["Vision",2]]},
                 {"id":"GK","phase":"OOP","gk":true,"weights":[]}],"roles_by_slot":{"MC":[0],"DC":[1]},"extra":1}})",
            true, DECODED},
        Case{
            "array_form",
            R"({"catalog":[[["AP","IP",false,[["Passing",3],["Vision",2]]],["GK","OOP",true,[]]],{"MC":[0],"DC":[1]}]})",
            true, DECODED},
        Case{"absent_id_is_empty",
             R"({"catalog":{"roles":[{"phase":"IP","gk":false,"weights":[]}],"roles_by_slot":{}}})", true,
             R"("[|IP|false|]")"},
        Case{"missing_catalog", "{}", false,
             ERROR + "command db_precompute_top_role missing required key catalog\""},
        Case{"missing_roles_by_slot", R"({"catalog":{"roles":[]}})", false,
             ERROR + "missing field `roles_by_slot`\""},
        Case{"missing_phase",
             R"({"catalog":{"roles":[{"id":"x","gk":false,"weights":[]}],"roles_by_slot":{}}})", false,
             ERROR + "missing field `phase`\""},
        Case{"roles_named_twice", R"({"catalog":{"roles":[],"roles":[],"roles_by_slot":{}}})", false,
             ERROR + "duplicate field `roles`\""},
        Case{"short_array_form", R"({"catalog":[[]]})", false,
             ERROR + "invalid length 1, expected struct TopRoleCatalog with 2 elements\""},
        Case{"long_role_array", R"({"catalog":[[["a","IP",false,[],1]],{}]})", false,
             ERROR + "invalid length 5, expected fewer elements in array\""},
        Case{"weight_as_object", R"({"catalog":[[["a","IP",false,[{"Passing":3}]]],{}]})", false,
             ERROR + "invalid type: map, expected a tuple of size 2\""},
        Case{"weight_pair_too_short", R"({"catalog":[[["a","IP",false,[["Passing"]]]],{}]})", false,
             ERROR + "invalid length 1, expected a tuple of size 2\""},
        Case{"weight_pair_too_long", R"({"catalog":[[["a","IP",false,[["Passing",1,2]]]],{}]})", false,
             ERROR + "invalid length 3, expected fewer elements in array\""},
        Case{"fractional_weight", R"({"catalog":[[["a","IP",false,[["Passing",1.5]]]],{}]})", false,
             ERROR + "invalid type: floating point `1.5`, expected i32\""},
        Case{"weight_beyond_i32", R"({"catalog":[[["a","IP",false,[["Passing",2147483648]]]],{}]})", false,
             ERROR + "invalid value: integer `2147483648`, expected i32\""},
        Case{"negative_role_index", R"({"catalog":[[],{"GK":[-1]}]})", false,
             ERROR + "invalid value: integer `-1`, expected u32\""},
        Case{"catalog_as_text", R"({"catalog":"roles"})", false,
             ERROR + "invalid type: string \\\"roles\\\", expected struct TopRoleCatalog\""}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace tessary::db
