/*
 * These tests pin how JSON becomes a StaffFilter: which keys and positions it takes, which values
 * it refuses, and with what text. The first test goes through the dispatcher, so it also covers
 * the prefix put before a refusal; the second decodes directly and compares the resulting struct.
 * Both use array_of to build the positional form, where a value's place in the array decides its
 * field.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "db/commands/staff.hpp"
#include "db/queries/staff_filter.hpp"
#include "json/parse.hpp"

namespace tessary::db::queries {
namespace {

// Text that is not JSON and JSON that does not fit the filter both come back as the error of the
// same Result, so a caller need not tell them apart.
Result<StaffFilter> decode_text(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return fail(value.error());
    return json::decode<StaffFilter>(*value);
}

// An array form of `count` values that all decode: null for the optionals, [] for the lists, 0 for the two
// numbers at the end.
std::string array_of(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        // Indexes count from zero here, so the offset, the 27th value, is index 26. A 28th value
        // would also be 0, but the decoder refuses the array for its length.
        if (i == 8 || i == 13 || i == 21 || i == 22)
            text += "[]";
        else if (i >= 25)
            text += "0";
        else
            text += "null";
    }
    return text + "]";
}

// The filter as the page sends it, through the dispatcher: accepted filters answer the empty count of a
// closed save, refused ones the dispatcher's text.
TEST(StaffFilter, DecodesThroughTheDispatcherWithItsTexts) {
    testkit::AppHarness harness{staff_commands()};
    harness.manage_states();
    const std::string refusal = "invalid args `filter` for command `db_count_staff`: ";
    struct Case {
        std::string filter;
        std::string answer; // "0" when accepted, else the error text without its prefix
    };
    // Null stands for an absent optional but is refused for lists and for plain numbers such as
    // limit. Widths differ by field: 3000000000 is too large for age_min yet fits club_id. Unknown
    // keys are skipped and names are case-sensitive, so Q with a number passes although q takes
    // text. A repeated key is an error and does not overwrite the first value.
    const std::vector<Case> cases = {
        {"{}", "0"},
        {"[]", "0"},
        {R"({"q":null,"role":null,"hireable_only":null})", "0"},
        {R"({"job_in":null})", "invalid type: null, expected a sequence"},
        {R"({"uids":null})", "invalid type: null, expected a sequence"},
        {R"({"limit":null})", "invalid type: null, expected u32"},
        {R"({"fit_min":2.5})", "invalid type: floating point `2.5`, expected i32"},
        {R"({"age_min":3000000000})", "invalid value: integer `3000000000`, expected i32"},
        {R"({"limit":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"club_id":3000000000})", "0"},
        {R"({"limit":9000,"offset":4294967295})", "0"},
        {array_of(27), "0"},
        {array_of(28), "invalid length 28, expected fewer elements in array"},
        {R"({"attr_minimums":[["coach_attacking",12]]})", "0"},
        {R"({"attr_minimums":[["coach_attacking"]]})", "invalid length 1, expected a tuple of size 2"},
        {R"({"attr_minimums":[["coach_attacking",12,3]]})",
         "invalid length 3, expected fewer elements in array"},
        {R"({"attr_minimums":[{"coach_attacking":12}]})", "invalid type: map, expected a tuple of size 2"},
        {R"({"page":3,"Q":5})", "0"},
        {R"({"q":"a","q":"b"})", "duplicate field `q`"},
        {R"({"hide_managers":1})", "invalid type: integer `1`, expected a boolean"},
        {"7", "invalid type: integer `7`, expected struct StaffFilter"},
        {"null", "invalid type: null, expected struct StaffFilter"},
    };
    for (const auto& c : cases) {
        // The filter text is spliced in unparsed, so duplicate keys and bare values such as 7
        // reach the decoder as written.
        auto reply = harness.call("db_count_staff", R"({"filter":)" + c.filter + "}");
        ASSERT_TRUE(reply);
        if (c.answer == "0") {
            EXPECT_TRUE(reply->ok) << c.filter << ": " << reply->json;
            EXPECT_EQ(reply->json, "0") << c.filter;
        } else {
            EXPECT_FALSE(reply->ok) << c.filter;
            EXPECT_EQ(reply->json, "\"" + refusal + c.answer + "\"") << c.filter;
        }
    }
    // Leaving the key out altogether gives a different text from passing null, and the command
    // name appears in it twice.
    auto missing = harness.call("db_query_staff", "{}");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->json, R"("invalid args `filter` for command `db_query_staff`: command db_query_staff )"
                             R"(missing required key filter")");
}

TEST(StaffFilter, DecodesValuesByNameAndByPosition) {
    EXPECT_EQ(decode_text("{}").value(), StaffFilter{});
    EXPECT_EQ(decode_text("[]").value(), StaffFilter{});
    EXPECT_EQ(decode_text(R"({"page":1,"q":null,"role":null,"hireable_only":null})").value(), StaffFilter{});

    StaffFilter expected;
    expected.role = "physio";
    expected.club_id = 3'000'000'000;
    expected.job_in = {2, 26};
    expected.attr_minimums = {{"coach_attacking", 12}};
    expected.sort_dir = "ASC";
    expected.limit = 9000;
    // The keys stand in another order than the fields, which has no effect by name. The limit of
    // 9000 and the upper-case ASC are kept as sent; decoding neither caps nor normalises them.
    EXPECT_EQ(decode_text(R"({"sort_dir":"ASC","limit":9000,"attr_minimums":[["coach_attacking",12]],)"
                          R"("job_in":[2,26],"club_id":3000000000,"role":"physio"})")
                  .value(),
              expected);

    // Position 2 is the role, 12 the club, 27 the offset.
    auto by_position = decode_text(R"([null,"physio",null,null,null,null,null,null,[],null,null,5])").value();
    EXPECT_EQ(by_position.role, "physio");
    EXPECT_EQ(by_position.club_id, 5);
    std::string full = array_of(27);
    // The text ends in 0 and a bracket, so size minus 2 is the last digit, and replacing it turns
    // the offset into 40.
    full.replace(full.size() - 2, 1, "40");
    EXPECT_EQ(decode_text(full).value().offset, 40u);
}

} // namespace
} // namespace tessary::db::queries
