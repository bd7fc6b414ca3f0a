/*
 * Checks a JSON layer from both ends: text is parsed into a Value, a Value is decoded into C++
 * types or described in error messages, and C++ types are encoded back into a Value. Small test
 * structs and enums are tied to the decoder and encoder through specialisations of Record, Tuple
 * and Enum, which list members or variants in a fixed order. Refusals are compared as complete
 * strings, so the wording, the position in the text and the choice of which fault is reported
 * first are all pinned here. The decode tests go through the helpers in the unnamed namespace,
 * which chain parse and decode and turn a failure into a test failure or an error string.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/decode.hpp"
#include "json/describe.hpp"
#include "json/encode.hpp"
#include "json/parse.hpp"

using tessary::json::Value;
namespace json = tessary::json;

// Test-only records and enumerations.
struct StatFilter {
    // Required in JSON, since its Record entry is not marked defaulted. It is also declared first,
    // so it is the field named when several required ones are absent.
    std::string metric;
    // Optional by its type alone: in the object form both a missing member and an explicit null
    // leave it as nullopt, with no mark in the Record.
    std::optional<std::int64_t> min;
    // The initialiser does not make this field optional in JSON. Without the defaulted mark in the
    // Record, an object lacking it is refused with "missing field `limit`".
    std::uint32_t limit = 0;
    bool per90 = false;
    // EXPECT_EQ needs this to compare whole decoded records. StrictNote and Report have no such
    // operator, so tests on them look at single fields or at encoded text.
    bool operator==(const StatFilter&) const = default;
};

struct StrictNote {
    std::int64_t uid = 0;
    std::string text;
};

struct Report {
    std::string label;
    StatFilter filter;
    std::vector<StrictNote> notes;
};

// A defaulted field in the middle, with a default of its own.
struct Paging {
    std::int64_t offset = 0;
    // An absent "limit" must come out as 50, this initialiser, and not as the 0 that a bare
    // std::int64_t{} would give. Changing the number breaks the test of defaulted fields.
    std::int64_t limit = 50;
    std::string order;
};

struct Single {
    std::string only;
};

struct Empty {};

// A fixed-length pair: [key, minimum].
struct KeyMinimum {
    std::string key;
    std::int32_t minimum = 0;
    bool operator==(const KeyMinimum&) const = default;
};

enum class SweepKind { Transfer, Loan, StaffReserves, StaffYouth };
enum class Side { Home, Away };

// Members are listed without names because a tuple is matched purely by position: element 0 goes
// to key and element 1 to minimum. Swapping the two pointers would change the accepted JSON.
template <> struct json::Tuple<KeyMinimum> {
    static constexpr auto members = std::tuple{&KeyMinimum::key, &KeyMinimum::minimum};
};

// Each specialisation has to appear before the first decode or encode call that would instantiate
// the template for its type, so these stay above the tests. Names such as field and defaulted need
// no qualifier, as lookup inside the specialisation reaches the namespace of the primary template.
template <> struct json::Record<StatFilter> {
    // This text shows up in messages, as in "expected struct StatFilter", so renaming it alters
    // expected strings.
    static constexpr std::string_view name = "StatFilter";
    // The order here does four jobs: it fixes the positions of the array form, decides which
    // missing field is reported first, orders the names listed in messages and sets the member
    // order of encoded objects. No unknown_fields is declared, and the tests expect members with
    // other names to be ignored.
    static constexpr auto fields = std::tuple{
        field("metric", &StatFilter::metric),
        field("min", &StatFilter::min),
        field("limit", &StatFilter::limit),
        field("per90", &StatFilter::per90, defaulted),
    };
};

template <> struct json::Record<StrictNote> {
    static constexpr std::string_view name = "StrictNote";
    // Makes a member with an unlisted name an error instead of something to skip. It applies to
    // this record alone: a record without the line stays lenient even when it is nested in a
    // strict one.
    static constexpr UnknownFields unknown_fields = UnknownFields::Deny;
    static constexpr auto fields =
        std::tuple{field("uid", &StrictNote::uid), field("text", &StrictNote::text)};
};

template <> struct json::Record<Report> {
    static constexpr std::string_view name = "Report";
    static constexpr UnknownFields unknown_fields = UnknownFields::Deny;
    static constexpr auto fields = std::tuple{
        field("label", &Report::label),
        field("filter", &Report::filter),
        field("notes", &Report::notes),
    };
};

// The defaulted field sits between two required ones, so the array form cannot simply drop it from
// the end: [5] supplies offset, passes over limit and then fails on order.
template <> struct json::Record<Paging> {
    static constexpr std::string_view name = "Paging";
    static constexpr auto fields = std::tuple{
        field("offset", &Paging::offset),
        field("limit", &Paging::limit, defaulted),
        field("order", &Paging::order),
    };
};

// One field is enough to reach two special wordings: the singular "1 element" in the length
// message, and a list of accepted names without "or".
template <> struct json::Record<Single> {
    static constexpr std::string_view name = "Single";
    static constexpr auto fields = std::tuple{field("only", &Single::only)};
};

// An empty field tuple with unknown fields denied covers the limits: {} is the encoded form, any
// member is unknown, and the message has no names to offer.
template <> struct json::Record<Empty> {
    static constexpr std::string_view name = "Empty";
    static constexpr UnknownFields unknown_fields = UnknownFields::Deny;
    static constexpr auto fields = std::tuple{};
};

// The strings are the exact JSON spellings, which differ from the enumerator names in case. Their
// order is the order in which an "unknown variant" message lists them.
template <> struct json::Enum<SweepKind> {
    static constexpr std::array variants{
        variant(SweepKind::Transfer, "transfer"),
        variant(SweepKind::Loan, "loan"),
        variant(SweepKind::StaffReserves, "staffReserves"),
        variant(SweepKind::StaffYouth, "staffYouth"),
    };
};

template <> struct json::Enum<Side> {
    static constexpr std::array variants{variant(Side::Home, "home"), variant(Side::Away, "away")};
};

namespace {

// ADD_FAILURE marks the test as failed but lets it run on, so a null Value is returned to keep
// callers going. After a parse failure a second, misleading message such as "invalid type: null"
// may follow; the parse message is the one to read.
Value parsed(std::string_view text) {
    auto value = json::parse(text);
    if (!value) ADD_FAILURE() << "parse of " << text << " failed: " << value.error();
    return value ? *value : Value();
}

// The decoder's error for text, or "<ok>" when it decodes.
template <class T> std::string decode_error(std::string_view text) {
    // A successful decode yields a marker instead of a failure here, so a case that should have
    // been refused shows up as "<ok>" against the expected message.
    auto result = json::decode<T>(parsed(text));
    return result ? "<ok>" : result.error();
}

// For cases that must succeed. T has to be default constructible, because a failed decode is
// recorded and T{} is returned; the caller's own comparison then usually fails as well.
template <class T> T decoded(std::string_view text) {
    auto result = json::decode<T>(parsed(text));
    if (!result) {
        ADD_FAILURE() << "decode of " << text << " failed: " << result.error();
        return T{};
    }
    return *result;
}

// Both strings are computed while the list of cases is being built, before expect_errors runs. A
// parse failure inside decode_error is therefore reported without the label in what.
struct ErrorCase {
    std::string what;
    std::string actual;
    std::string expected;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        // Adds the case label to any failure in this loop round. EXPECT_EQ does not stop the loop,
        // so one run shows every mismatch in the list.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
}

} // namespace

// ---- parse ----

TEST(JsonParse, KeepsTheNumberKindsTheDecoderDistinguishes) {
    struct Case {
        std::string text;
        Value::value_t type;
    };
    // The written form and the size pick the type. Non-negative integers up to 2^64-1 are unsigned
    // and negative ones down to -2^63 are signed; one step past either end becomes a double. A
    // fraction or exponent gives a double even for whole values, so 2.0 and 1e2 are later refused
    // where an integer is wanted.
    const Case cases[] = {
        {"5", Value::value_t::number_unsigned},
        {"18446744073709551615", Value::value_t::number_unsigned},
        {"18446744073709551616", Value::value_t::number_float},
        {"-5", Value::value_t::number_integer},
        {"-9223372036854775808", Value::value_t::number_integer},
        {"-9223372036854775809", Value::value_t::number_float},
        {"1.5", Value::value_t::number_float},
        {"2.0", Value::value_t::number_float},
        {"1e2", Value::value_t::number_float},
        {"0", Value::value_t::number_unsigned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).type(), c.type);
    }
}

// An integer has no negative zero, so only a double can keep the sign. Since 0.0 == -0.0 holds,
// the equality check cannot see that sign and std::signbit has to test it separately.
TEST(JsonParse, ReadsMinusZeroAsNegativeZeroDouble) {
    Value value = parsed("-0");
    ASSERT_TRUE(value.is_number_float());
    EXPECT_EQ(value.get<double>(), 0.0);
    EXPECT_TRUE(std::signbit(value.get<double>()));
}

TEST(JsonParse, TurnsHugeIntegersIntoTheNearestDouble) {
    EXPECT_EQ(parsed("18446744073709551616").get<double>(), 18446744073709551616.0);
    EXPECT_EQ(parsed("-100000000000000000000").get<double>(), -1e20);
}

// Keeping both copies leaves the choice to the decoder: records refuse a repeated field, while
// maps take the last value. If parse merged them, "duplicate field" could not be detected. Here
// the object has three members, a, b and a again, and the inner object keeps both of its c
// members.
TEST(JsonParse, KeepsRepeatedKeysAsSeparateMembersInTextOrder) {
    Value value = parsed(R"({"a":1,"b":{"c":2,"c":3},"a":4})");
    ASSERT_EQ(value.size(), 3u);
    std::vector<std::string> keys;
    for (const auto& [key, member] : value.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(value["b"].size(), 2u);
    EXPECT_EQ(value.dump(), R"({"a":1,"b":{"c":2,"c":3},"a":4})");
}

TEST(JsonParse, BuildsNestedValuesAndStrings) {
    Value value = parsed(" {\"list\": [1, -2, 3.5, true, null, \"t\\u00e9\\n\", {}, []]} ");
    EXPECT_EQ(value.dump(), R"({"list":[1,-2,3.5,true,null,"té\n",{},[]]})");
}

TEST(JsonParse, ReportsFailuresWithTheirPlace) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"x", "expected value at line 1 column 1"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"[1,\n2,\n x]", "expected value at line 3 column 2"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"1e999", "number out of range at line 1 column 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = json::parse(c.text);
        // The fatal form is needed here: it leaves the test before error() is read from a result
        // that holds a value.
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error(), c.error);
    }
}

// The limit is checked on the way in: with 128 opening brackets the error is placed at column 128,
// the first bracket too many, before any closing bracket is reached. 127 levels still pass.
TEST(JsonParse, RefusesNestingBeyond127Levels) {
    std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(json::parse(ok).has_value());
    std::string deep = std::string(128, '[') + std::string(128, ']');
    auto value = json::parse(deep);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error(), "recursion limit exceeded at line 1 column 128");
}

// ---- describe ----

TEST(JsonDescribe, FormatsFloatsAsTheOriginalPrintsThem) {
    struct Case {
        double value;
        std::string text;
    };
    // Plain notation runs from 0.00001 up to below 1e16 and adds ".0" to whole values; outside
    // that range the exponent form is used, without ".0". Digits are the shortest that identify
    // the double. 9007199254740993 is 2^53+1, which no double can hold, so the literal itself
    // already rounds to 9007199254740992.
    const Case cases[] = {
        {1.5, "1.5"},
        {2.0, "2.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {1e16, "1e16"},
        {1.2345e16, "1.2345e16"},
        {1e20, "1e20"},
        {18446744073709551616.0, "1.8446744073709552e19"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000012, "0.000012"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::format_float(c.value), c.text);
    }
}

TEST(JsonDescribe, QuotesTextAsRustDebugDoes) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"x", R"("x")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"it's", R"("it's")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("nul\0!", 5), R"("nul\0!")"},
        {"\x1b[0m", R"("\u{1b}[0m")"},
        {"\x7f", R"("\u{7f}")"},
        {"\x01", R"("\u{1}")"},
        {"Müller 日本 😀", R"("Müller 日本 😀")"},
        {"no\u00a0break", R"("no\u{a0}break")"},
        {"e\u0301", R"("e\u{301}")"},
        {"zero\u200bwidth", R"("zero\u{200b}width")"},
        {"line\u2028sep", R"("line\u{2028}sep")"},
        {"\U000F0000", R"("\u{f0000}")"},
    };
    for (const auto& c : cases) {
        // Labels the case with the escaped form, since the raw text may contain control characters
        // or a NUL.
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(json::debug_quote(c.text), c.quoted);
    }
}

// Numbers and booleans are shown in backticks and strings in their debug-quoted form, while
// sequences and maps are named without their contents. Floats go through the notation checked
// above, so 2.0 keeps its ".0" and stays distinguishable from the integer 2.
TEST(JsonDescribe, NamesUnexpectedValues) {
    struct Case {
        std::string text;
        std::string description;
    };
    const Case cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"1.5", "floating point `1.5`"},
        {"2.0", "floating point `2.0`"},
        {"1e20", "floating point `1e20`"},
        {R"("a\"b")", R"(string "a\"b")"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::describe_unexpected(parsed(c.text)), c.description);
    }
}

// The wording depends on the count: one name stands alone, two are joined by "or", and three or
// more get "one of" with commas. An empty list drops the "expected" part altogether and says that
// there are none.
TEST(JsonDescribe, ListsAcceptedNamesAsOneOf) {
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(json::one_of(Names{"a"}), "`a`");
    EXPECT_EQ(json::one_of(Names{"a", "b"}), "`a` or `b`");
    EXPECT_EQ(json::one_of(Names{"a", "b", "c"}), "one of `a`, `b`, `c`");
    EXPECT_EQ(json::unknown_variant("x", Names{"a", "b", "c"}),
              "unknown variant `x`, expected one of `a`, `b`, `c`");
    EXPECT_EQ(json::unknown_field("x", Names{"a", "b"}), "unknown field `x`, expected `a` or `b`");
    EXPECT_EQ(json::unknown_variant("x", Names{}), "unknown variant `x`, there are no variants");
    EXPECT_EQ(json::unknown_field("x", Names{}), "unknown field `x`, there are no fields");
}

// ---- decode: scalars and containers ----

TEST(JsonDecode, RefusesScalarsOfTheWrongKindOrRange) {
    using i64 = std::int64_t;
    // Two kinds of refusal are kept apart. "invalid type" means that the JSON kind is wrong, and
    // any float counts as wrong for an integer, even 2.0 or -0. "invalid value" means an integer
    // outside the target's range, such as 256 for u8, whose largest value is 255. 2^63 for i64 is
    // a range error because it still parses as an unsigned integer, whereas 2^64 has already
    // become a float and so is a type error.
    expect_errors({
        {"float for i64", decode_error<i64>("1.5"), "invalid type: floating point `1.5`, expected i64"},
        {"integral float for i64", decode_error<i64>("2.0"),
         "invalid type: floating point `2.0`, expected i64"},
        {"exponent for i32", decode_error<std::int32_t>("1e2"),
         "invalid type: floating point `100.0`, expected i32"},
        {"minus zero for u64", decode_error<std::uint64_t>("-0"),
         "invalid type: floating point `-0.0`, expected u64"},
        {"2^64 for u64", decode_error<std::uint64_t>("18446744073709551616"),
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {"negative for u32", decode_error<std::uint32_t>("-1"), "invalid value: integer `-1`, expected u32"},
        {"2^32 for u32", decode_error<std::uint32_t>("4294967296"),
         "invalid value: integer `4294967296`, expected u32"},
        {"2^63 for i64", decode_error<i64>("9223372036854775808"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"256 for u8", decode_error<std::uint8_t>("256"), "invalid value: integer `256`, expected u8"},
        {"below i32", decode_error<std::int32_t>("-2147483649"),
         "invalid value: integer `-2147483649`, expected i32"},
        {"above i32", decode_error<std::int32_t>("2147483648"),
         "invalid value: integer `2147483648`, expected i32"},
        {"below i8", decode_error<std::int8_t>("-129"), "invalid value: integer `-129`, expected i8"},
        {"above u16", decode_error<std::uint16_t>("65536"), "invalid value: integer `65536`, expected u16"},
        {"string for i64", decode_error<i64>(R"("x")"), R"(invalid type: string "x", expected i64)"},
        {"array for i64", decode_error<i64>("[1]"), "invalid type: sequence, expected i64"},
        {"null for string", decode_error<std::string>("null"), "invalid type: null, expected a string"},
        {"integer for string", decode_error<std::string>("5"),
         "invalid type: integer `5`, expected a string"},
        {"map for bool", decode_error<bool>("{}"), "invalid type: map, expected a boolean"},
        {"string for bool", decode_error<bool>(R"("true")"),
         R"(invalid type: string "true", expected a boolean)"},
        {"bool for f64", decode_error<double>("true"), "invalid type: boolean `true`, expected f64"},
        {"string for f32", decode_error<float>(R"("1")"), R"(invalid type: string "1", expected f32)"},
    });
}

// The counterpart of the refusals: the last value inside each range must pass. Integers are also
// accepted for floating-point targets, so 3 gives 3.0, although the reverse is refused.
TEST(JsonDecode, AcceptsScalarsAtTheEdgesOfTheirRange) {
    EXPECT_EQ(decoded<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decoded<std::int64_t>("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(decoded<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(decoded<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(decoded<std::uint8_t>("255"), 255);
    EXPECT_EQ(decoded<std::int32_t>("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(decoded<double>("3"), 3.0);
    EXPECT_EQ(decoded<double>("-3"), -3.0);
    EXPECT_EQ(decoded<float>("0.1"), 0.1f);
    EXPECT_EQ(decoded<std::string>(R"("tab\there")"), "tab\there");
    EXPECT_TRUE(decoded<bool>("true"));
}

// Only null is special. Anything else is handed to the inner type, whose error comes back
// unaltered: 1.5 is reported as "expected i64", with no hint that null would have been accepted.
TEST(JsonDecode, TakesNullForAnAbsentOptionalAndDecodesAnythingElse) {
    EXPECT_EQ(decoded<std::optional<std::int64_t>>("null"), std::nullopt);
    EXPECT_EQ(decoded<std::optional<std::int64_t>>("7"), 7);
    EXPECT_EQ(decode_error<std::optional<std::int64_t>>("1.5"),
              "invalid type: floating point `1.5`, expected i64");
}

TEST(JsonDecode, DecodesSequencesElementByElement) {
    EXPECT_EQ(decoded<std::vector<std::int64_t>>("[1,-2,3]"), (std::vector<std::int64_t>{1, -2, 3}));
    EXPECT_TRUE(decoded<std::vector<std::int64_t>>("[]").empty());
    // Decoding stops at the first bad element. In [1,"a",-1] both later elements are unfit for
    // u32, yet only the string is reported, and the message carries no index.
    expect_errors({
        {"map for list", decode_error<std::vector<std::int64_t>>("{}"),
         "invalid type: map, expected a sequence"},
        {"null for list", decode_error<std::vector<std::int64_t>>("null"),
         "invalid type: null, expected a sequence"},
        {"bad element", decode_error<std::vector<std::uint32_t>>(R"([1,"a",-1])"),
         R"(invalid type: string "a", expected u32)"},
    });
}

TEST(JsonDecode, DecodesMapsOfTextWithTheLastOfRepeatedKeys) {
    using Text = std::map<std::string, std::string>;
    EXPECT_EQ(decoded<Text>(R"({"b":"2","a":"1"})"), (Text{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(decoded<Text>(R"({"a":"1","a":"2"})"), (Text{{"a", "2"}}));
    // The earlier value of a repeated key is not looked at: only the last one counts.
    EXPECT_EQ(decoded<Text>(R"({"a":1,"a":"2"})"), (Text{{"a", "2"}}));
    // The same last-one-wins rule for a hashed map: x appears as 1 and then as 3, so 3 is kept and
    // the result has two entries.
    auto hashed = decoded<std::unordered_map<std::string, std::int64_t>>(R"({"x":1,"y":2,"x":3})");
    EXPECT_EQ(hashed, (std::unordered_map<std::string, std::int64_t>{{"x", 3}, {"y", 2}}));
    expect_errors({
        {"list for map", decode_error<Text>("[]"), "invalid type: sequence, expected a map"},
        {"bad value", decode_error<Text>(R"({"a":"1","b":2})"),
         "invalid type: integer `2`, expected a string"},
    });
}

// Names must match exactly, so "file_stem" does not find "fileStem". A missing key and a Value
// that is not an object both give a null pointer, which means callers can look up a member without
// testing the kind first, but must test the result.
TEST(JsonDecode, FindsTheLastMemberOfARepeatedKey) {
    Value value = parsed(R"({"fileStem":"a","other":1,"fileStem":"b"})");
    const Value* found = json::find_member(value, "fileStem");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get<std::string>(), "b");
    EXPECT_EQ(json::find_member(value, "file_stem"), nullptr);
    EXPECT_EQ(json::find_member(parsed("[1]"), "fileStem"), nullptr);
    EXPECT_EQ(json::find_member(parsed("null"), "fileStem"), nullptr);
}

// ---- decode: records ----

TEST(JsonRecord, DecodesTheObjectFormInAnyMemberOrder) {
    auto filter = decoded<StatFilter>(R"({"limit":10,"per90":true,"min":-3,"metric":"goals"})");
    EXPECT_EQ(filter, (StatFilter{"goals", -3, 10, true}));
}

// Both spellings end as nullopt, so the decoded record cannot tell whether the member was left out
// or given as null.
TEST(JsonRecord, TreatsAnAbsentOrNullOptionalFieldAsNotGiven) {
    EXPECT_EQ(decoded<StatFilter>(R"({"metric":"g","limit":1})").min, std::nullopt);
    EXPECT_EQ(decoded<StatFilter>(R"({"metric":"g","min":null,"limit":1})").min, std::nullopt);
}

TEST(JsonRecord, GivesAnAbsentDefaultedFieldItsDefault) {
    EXPECT_FALSE(decoded<StatFilter>(R"({"metric":"g","limit":1})").per90);
    EXPECT_EQ(decoded<Paging>(R"({"offset":5,"order":"asc"})").limit, 50);
}

// Members are handled in text order, and the first fault ends the decode: a second "limit" is
// reported before the bad "metric" behind it. Fields left out are looked for in declared order, so
// {"min":1}, which lacks both metric and limit, names metric. A repeated field is refused even if
// both values are equal.
TEST(JsonRecord, RefusesMalformedObjects) {
    expect_errors({
        {"missing required", decode_error<StatFilter>(R"({"limit":1})"), "missing field `metric`"},
        {"first missing in declared order", decode_error<StatFilter>(R"({"min":1})"),
         "missing field `metric`"},
        {"missing after present", decode_error<StatFilter>(R"({"metric":"g"})"), "missing field `limit`"},
        {"duplicate field", decode_error<StatFilter>(R"({"metric":"g","limit":1,"metric":"g"})"),
         "duplicate field `metric`"},
        {"duplicate before later error", decode_error<StatFilter>(R"({"limit":1,"limit":2,"metric":5})"),
         "duplicate field `limit`"},
        {"field value error unchanged", decode_error<StatFilter>(R"({"metric":"g","limit":-1})"),
         "invalid value: integer `-1`, expected u32"},
        {"first bad member in text order", decode_error<StatFilter>(R"({"limit":1.5,"metric":7})"),
         "invalid type: floating point `1.5`, expected u32"},
        {"string for record", decode_error<StatFilter>(R"("x")"),
         R"(invalid type: string "x", expected struct StatFilter)"},
        {"null for record", decode_error<StatFilter>("null"),
         "invalid type: null, expected struct StatFilter"},
        {"integer for record", decode_error<StatFilter>("3"),
         "invalid type: integer `3`, expected struct StatFilter"},
    });
}

// StatFilter skips an unknown member whatever its value holds. For the strict records the check
// takes its turn in text order, so whichever comes first, the unknown name or the bad value, is
// reported. It also comes ahead of missing fields: the Report case lacks filter and notes, yet
// "bogus" is what gets named.
TEST(JsonRecord, IgnoresOrRefusesUnknownFieldsAsDeclared) {
    EXPECT_EQ(decoded<StatFilter>(R"({"metric":"g","limit":1,"extra":{"any":[1.5]}})").metric, "g");
    expect_errors({
        {"two fields", decode_error<StrictNote>(R"({"uid":1,"text":"t","extra":0})"),
         "unknown field `extra`, expected `uid` or `text`"},
        {"three fields", decode_error<Report>(R"({"label":"l","bogus":1})"),
         "unknown field `bogus`, expected one of `label`, `filter`, `notes`"},
        {"no fields", decode_error<Empty>(R"({"x":1})"), "unknown field `x`, there are no fields"},
        {"unknown before a later bad value", decode_error<StrictNote>(R"({"extra":0,"uid":"x"})"),
         "unknown field `extra`, expected `uid` or `text`"},
        {"bad value before a later unknown", decode_error<StrictNote>(R"({"uid":"x","extra":0})"),
         R"(invalid type: string "x", expected i64)"},
    });
}

// The message from the innermost level arrives without a path or field name in front. Several
// inputs give the filter as an array, which shows that object and array forms can be mixed freely
// between levels.
TEST(JsonRecord, PassesNestedErrorsThroughUnchanged) {
    expect_errors({
        {"nested record field",
         decode_error<Report>(R"({"label":"l","filter":{"metric":"g","limit":4294967296},"notes":[]})"),
         "invalid value: integer `4294967296`, expected u32"},
        {"record in list",
         decode_error<Report>(
             R"({"label":"l","filter":["g",null,1],"notes":[{"uid":1,"text":"a"},{"uid":2}]})"),
         "missing field `text`"},
        {"nested unknown field",
         decode_error<Report>(R"({"label":"l","filter":["g",null,1],"notes":[{"uid":1,"text":"a","x":1}]})"),
         "unknown field `x`, expected `uid` or `text`"},
    });
    auto report = decoded<Report>(R"({"notes":[[7,"seven"]],"filter":["g",null,1],"label":"l"})");
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(report.notes[0].text, "seven");
}

// Values are matched by position in the Record's field list, so this array equals the object
// {"metric":"goals","min":-3,"limit":10,"per90":true}.
TEST(JsonRecord, DecodesTheArrayFormInDeclaredOrder) {
    EXPECT_EQ(decoded<StatFilter>(R"(["goals",-3,10,true])"), (StatFilter{"goals", -3, 10, true}));
    // A defaulted field may be left off the end; an optional one may be null.
    EXPECT_EQ(decoded<StatFilter>(R"(["goals",null,10])"), (StatFilter{"goals", std::nullopt, 10, false}));
}

// Elements are decoded before the length is judged, so -10 is reported although the array is also
// one too long. When too few are given, the number in the message is the index of the field that
// could not be filled. For Paging, [5] fills index 0, index 1 takes its default, and index 2 is
// missing, hence "invalid length 2" for an array of one. An optional field gets no such leniency
// here: it must be given, if only as null.
TEST(JsonRecord, RefusesArrayFormsOfTheWrongLength) {
    expect_errors({
        {"empty", decode_error<StatFilter>("[]"),
         "invalid length 0, expected struct StatFilter with 4 elements"},
        {"optional not exempt", decode_error<StatFilter>(R"(["goals"])"),
         "invalid length 1, expected struct StatFilter with 4 elements"},
        {"too many", decode_error<StatFilter>(R"(["goals",null,10,true,1])"),
         "invalid length 5, expected fewer elements in array"},
        {"element error before length", decode_error<StatFilter>(R"(["goals",null,-10,true,1])"),
         "invalid value: integer `-10`, expected u32"},
        // The count names the first field that is missing and not defaulted.
        {"defaulted field skipped", decode_error<Paging>("[5]"),
         "invalid length 2, expected struct Paging with 3 elements"},
        {"one field", decode_error<Single>("[]"), "invalid length 0, expected struct Single with 1 element"},
        {"no fields", decode_error<Empty>("[1]"), "invalid length 1, expected fewer elements in array"},
    });
}

// ---- decode: tuples ----

TEST(JsonTuple, DecodesAnArrayOfExactlyItsMembers) {
    EXPECT_EQ(decoded<KeyMinimum>(R"(["coach_attacking",12])"), (KeyMinimum{"coach_attacking", 12}));
    EXPECT_EQ(decoded<std::vector<KeyMinimum>>(R"([["a",1],["b",-2]])"),
              (std::vector<KeyMinimum>{{"a", 1}, {"b", -2}}));
}

// A tuple takes only the array form; an object with matching member names is refused. As with
// records, an element of the wrong type is reported before a wrong length: [12] fails on the
// integer, not on having one element. Too short and too long have different messages.
TEST(JsonTuple, RefusesOtherLengthsAndTypes) {
    expect_errors({
        {"empty", decode_error<KeyMinimum>("[]"), "invalid length 0, expected a tuple of size 2"},
        {"key only", decode_error<KeyMinimum>(R"(["coach_attacking"])"),
         "invalid length 1, expected a tuple of size 2"},
        {"three elements", decode_error<KeyMinimum>(R"(["coach_attacking",12,1])"),
         "invalid length 3, expected fewer elements in array"},
        {"element error before length", decode_error<KeyMinimum>("[12]"),
         "invalid type: integer `12`, expected a string"},
        {"fraction", decode_error<KeyMinimum>(R"(["a",2.5])"),
         "invalid type: floating point `2.5`, expected i32"},
        {"object", decode_error<KeyMinimum>(R"({"key":"a","minimum":1})"),
         "invalid type: map, expected a tuple of size 2"},
        {"null", decode_error<KeyMinimum>("null"), "invalid type: null, expected a tuple of size 2"},
    });
}

// ---- decode: enumerations ----

TEST(JsonEnum, DecodesAVariantFromItsStringOrASingleKeyMap) {
    // The map form is a single key naming the variant, with null as its value. A bare null counts
    // as absent only when the enum is wrapped in an optional; on its own it is refused.
    EXPECT_EQ(decoded<SweepKind>(R"("staffReserves")"), SweepKind::StaffReserves);
    EXPECT_EQ(decoded<SweepKind>(R"({"loan":null})"), SweepKind::Loan);
    EXPECT_EQ(decoded<std::optional<SweepKind>>("null"), std::nullopt);
}

// Matching is exact: case counts and spaces are not trimmed. For maps the number of keys matters
// as well, so two keys are refused although both name real variants, and the value must be null,
// which the message calls "unit".
TEST(JsonEnum, RefusesWhatIsNoVariant) {
    const std::string all = "expected one of `transfer`, `loan`, `staffReserves`, `staffYouth`";
    expect_errors({
        {"unknown string", decode_error<SweepKind>(R"("Transfer")"), "unknown variant `Transfer`, " + all},
        {"trailing space", decode_error<SweepKind>(R"("loan ")"), "unknown variant `loan `, " + all},
        {"two variants", decode_error<Side>(R"("draw")"),
         "unknown variant `draw`, expected `home` or `away`"},
        {"unknown map key", decode_error<SweepKind>(R"({"nope":null})"), "unknown variant `nope`, " + all},
        {"map value not null", decode_error<SweepKind>(R"({"loan":1})"),
         "invalid type: integer `1`, expected unit"},
        {"empty map", decode_error<SweepKind>("{}"), "invalid value: map, expected map with a single key"},
        {"two keys", decode_error<SweepKind>(R"({"loan":null,"transfer":null})"),
         "invalid value: map, expected map with a single key"},
        {"integer", decode_error<SweepKind>("5"), "invalid type: integer `5`, expected string or map"},
        {"null", decode_error<SweepKind>("null"), "invalid type: null, expected string or map"},
        {"list", decode_error<SweepKind>(R"(["loan"])"), "invalid type: sequence, expected string or map"},
    });
}

TEST(JsonEnum, NamesEachVariantByItsString) {
    EXPECT_EQ(json::variant_name(SweepKind::Transfer), "transfer");
    EXPECT_EQ(json::variant_name(SweepKind::StaffYouth), "staffYouth");
}

// ---- encode ----

TEST(JsonEncode, WritesRecordsInDeclaredFieldOrder) {
    // Nothing is left out on writing: an empty optional becomes null and a defaulted field is
    // written even when it holds its default, here per90 as false.
    EXPECT_EQ(json::encode(StatFilter{"goals", std::nullopt, 10, false}).dump(),
              R"({"metric":"goals","min":null,"limit":10,"per90":false})");
    Report report{"l", {"g", -1, 2, true}, {{7, "seven"}}};
    EXPECT_EQ(
        json::encode(report).dump(),
        R"({"label":"l","filter":{"metric":"g","min":-1,"limit":2,"per90":true},"notes":[{"uid":7,"text":"seven"}]})");
    EXPECT_EQ(json::encode(Empty{}).dump(), "{}");
}

// JSON has no NaN or infinity, so both become null and do not survive a round trip as doubles.
// 0.1f must print as 0.1, while plain widening to double would print 0.10000000149011612. Keys of
// an unordered_map are expected in sorted order, so the output does not depend on hashing.
TEST(JsonEncode, WritesScalarsEnumsAndContainers) {
    EXPECT_EQ(json::encode(SweepKind::StaffReserves).dump(), R"("staffReserves")");
    EXPECT_EQ(json::encode(std::vector<SweepKind>{SweepKind::Loan, SweepKind::Transfer}).dump(),
              R"(["loan","transfer"])");
    EXPECT_EQ(json::encode(std::optional<std::int64_t>()).dump(), "null");
    EXPECT_EQ(json::encode(std::uint64_t{18446744073709551615u}).dump(), "18446744073709551615");
    EXPECT_EQ(json::encode(std::int32_t{-7}).dump(), "-7");
    EXPECT_EQ(json::encode(std::numeric_limits<double>::quiet_NaN()).dump(), "null");
    EXPECT_EQ(json::encode(-std::numeric_limits<double>::infinity()).dump(), "null");
    EXPECT_EQ(json::encode(0.1f).dump(), "0.1");
    EXPECT_EQ(json::encode(std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}}).dump(),
              R"({"a":"1","b":"2"})");
    EXPECT_EQ(json::encode(std::unordered_map<std::string, int>{{"z", 1}, {"a", 2}, {"m", 3}}).dump(),
              R"({"a":2,"m":3,"z":1})");
}

TEST(JsonEncode, RoundTripsThroughDecode) {
    StatFilter filter{"xg", 4, 100, true};
    // The encoded Value goes straight into decode without passing through text, so this checks
    // that the two agree on names, order and number kinds, independently of parse and dump.
    auto back = json::decode<StatFilter>(json::encode(filter));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, filter);
    auto kind = json::decode<SweepKind>(json::encode(SweepKind::StaffYouth));
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, SweepKind::StaffYouth);
}
