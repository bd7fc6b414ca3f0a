/*
 * Checks NamedBytes against std::map<std::string, std::uint8_t> by giving both the same input and
 * comparing what comes out. Lists, ranges, edits, bulk assignment and JSON each run through both
 * containers, and entries_of copies the results into vectors so that iteration order counts as
 * well as content. The map thus supplies the expected answer in most tests, while lookup and
 * equality are checked against results written out in the tables. Names such as "Pace" and
 * "Vision" appear alone, mixed with other names and beside near misses like "Pac" and "Paces", so
 * that both kinds of name must follow the same rules.
 */
#include "reader/named_bytes.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/decode.hpp"
#include "json/encode.hpp"
#include "json/parse.hpp"

namespace named_bytes_test {

namespace {

using tessary::reader::NamedBytes;
using Map = std::map<std::string, std::uint8_t>;
using Entries = std::vector<std::pair<std::string, std::uint8_t>>;

// Copies in iteration order, so two results are equal only when names, bytes and order all agree.
Entries entries_of(const NamedBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

Entries entries_of(const Map& map) {
    return {map.begin(), map.end()};
}

// The same steps done on the set and on a std::map, which is what the set stands in for: each step
// answers a text naming what it returned, so that the two answers can be compared too.
struct Steps {
    // Both functions take the container by reference and may change it; the caller compares the
    // returned texts first and the remaining entries afterwards.
    std::function<std::string(NamedBytes&)> on_bytes;
    std::function<std::string(Map&)> on_map;
};

// A generic lambda passed here is copied into both functions and instantiated once per container
// type. Its body must therefore compile for NamedBytes and for the map alike, which also holds the
// two interfaces together.
template <class F> Steps both(F step) {
    return {step, step};
}

TEST(NamedBytes, BehavesAsAMapOfTheSameEntries) {
    // Names in byte order: "" < "Z" < "a" < "ab" < "b" < "Ä" (0xC3 0x84) < "\xFF".
    struct Case {
        const char* label;
        Entries initial;
        Steps steps;
    };
    const std::vector<Case> cases = {
        {"a list in any order comes out in byte order of the names",
         {{"b", 2}, {"\xFF", 9}, {"Z", 20}, {"ab", 4}, {"a", 1}, {"", 5}, {"Ä", 7}},
         both([](auto&) { return std::string(); })},
        {"a range naming one name twice keeps the first",
         {{"a", 1}, {"b", 2}, {"a", 3}, {"b", 4}, {"c", 5}},
         both([](auto&) { return std::string(); })},
        {"operator[] inserts a zero at its place and answers the existing byte otherwise",
         {{"b", 2}, {"d", 4}},
         both([](auto& m) {
             // "a" is absent, so reading it inserts a 0, while "d" answers its stored 4: the text
             // is "0,4". After the writes below, the entries are a=0, b=20, c=3, d=4, e=5.
             std::string seen = std::to_string(m["a"]) + "," + std::to_string(m["d"]);
             m["c"] = 3;
             m["e"] = 5;
             m["b"] = 20;
             return seen;
         })},
        {"insert_or_assign inserts or overwrites and says which", {{"m", 1}}, both([](auto& m) {
             std::string said;
             // Starting from m=1, the four calls overwrite m, insert a, insert z and overwrite a,
             // which gives "m=7 a+2 z+3 a=4 ". The returned iterator must point at the entry just
             // written, since both the name and the byte are read through it.
             for (auto [name, value] :
                  {std::pair{"m", 7}, std::pair{"a", 2}, std::pair{"z", 3}, std::pair{"a", 4}}) {
                 auto [at, inserted] = m.insert_or_assign(name, static_cast<std::uint8_t>(value));
                 said += at->first + (inserted ? "+" : "=") + std::to_string(at->second) + " ";
             }
             return said;
         })},
        {"erase removes the name alone and counts what it removed",
         {{"a", 1}, {"ab", 2}, {"b", 3}},
         both([](auto& m) {
             // Only one of the two calls for "a" can count 1. "ab" has "a" as a prefix and must
             // stay, and neither the empty name nor the longer "abc" matches an entry.
             return std::to_string(m.erase("a")) + std::to_string(m.erase("a")) +
                    std::to_string(m.erase("")) + std::to_string(m.erase("abc"));
         })},
        {"clear empties, and entries can be inserted again", {{"a", 1}, {"b", 2}}, both([](auto& m) {
             m.clear();
             std::string said = std::to_string(m.size()) + (m.empty() ? " empty" : " not empty");
             m["b"] = 9;
             return said;
         })},
        {"a byte changed through an iterator stays with its name", {{"x", 1}, {"y", 2}}, both([](auto& m) {
             // The loop variable is a reference, so the write lands in the container itself: x
             // becomes 10 and y becomes 20.
             for (auto& entry : m)
                 entry.second = static_cast<std::uint8_t>(entry.second * 10);
             return std::string();
         })},
        // A record's own names (attributes, personality, hidden attributes) are kept apart from any
        // other name; together they still come out in one byte order.
        {"a record's names and other names come out in one byte order",
         {{"Pace", 15},
          {"pace", 1},
          {"ambition", 9},
          {"Ambition", 8},
          {"", 2},
          {"Passing", 12},
          {"Versatility", 4},
          {"\xFF", 3},
          {"Pac", 6},
          {"Paces", 7},
          {"Vision", 11},
          {"Ä", 5}},
         both([](auto&) { return std::string(); })},
        {"a record's names are found, inserted, overwritten and erased as any other",
         {{"Pace", 15}, {"Paces", 7}},
         both([](auto& m) {
             // "Pace" answers its 15 and "Finishing" is inserted as 0, so the text opens with
             // "15,0". That insertion is also why the later insert_or_assign on "Finishing"
             // reports an overwrite.
             std::string said = std::to_string(m["Pace"]) + "," + std::to_string(m["Finishing"]);
             said += std::to_string(m.erase("Pace")) + std::to_string(m.erase("Pace")) +
                     std::to_string(m.erase("Paces")) + std::to_string(m.erase("loyalty"));
             m["loyalty"] = 14;
             m["Zebra"] = 3;
             auto [at, inserted] = m.insert_or_assign("Finishing", 19);
             said += at->first + (inserted ? "+" : "=") + std::to_string(at->second);
             // At this point the names are "Finishing", "Zebra" and "loyalty", as capitals sort
             // before small letters in byte order. Stepping on from "Finishing" must reach
             // "Zebra", a step from one kind of name to the other.
             auto next = at;
             ++next;
             said += " then " + (next == m.end() ? std::string("end") : next->first);
             auto found = m.find("loyalty");
             // Writes through the iterator that find returned; the entry comparison after the
             // steps then expects loyalty=15.
             if (found != m.end()) found->second = 15;
             return said;
         })},
        {"clear empties a record's names too",
         {{"Pace", 15}, {"ambition", 9}, {"other", 1}},
         both([](auto& m) {
             m.clear();
             std::string said = std::to_string(m.size());
             // The insertion after clear must leave "ambition" as the sole entry, with neither
             // "Pace" nor "other" coming back.
             m["ambition"] = 4;
             return said;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case builds its own pair of containers, because the steps change them.
        NamedBytes bytes(c.initial.begin(), c.initial.end());
        Map map(c.initial.begin(), c.initial.end());
        // This line runs the steps, so the checks below it see the containers as the steps left
        // them.
        EXPECT_EQ(c.steps.on_bytes(bytes), c.steps.on_map(map));
        EXPECT_EQ(entries_of(bytes), entries_of(map));
        EXPECT_EQ(bytes.size(), map.size());
        EXPECT_EQ(bytes.empty(), map.empty());
    }
}

TEST(NamedBytes, FindsOnlyTheExactName) {
    // The names looked up below sit close to the stored ones: "Pac" is a shorter prefix, "Paces"
    // is longer, "pace" differs in case, and "Z" and "\xFF" sort after every entry. The empty name
    // is a real entry here and must be found.
    const NamedBytes bytes = {{"Pace", 15}, {"Passing", 12}, {"", 3}};
    struct Case {
        std::string name;
        std::optional<std::uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {"Pace", 15},          {"Passing", 12},         {"", 3},
        {"Pac", std::nullopt}, {"Paces", std::nullopt}, {"pace", std::nullopt},
        {"Z", std::nullopt},   {"\xFF", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = bytes.find(std::string_view(c.name));
        EXPECT_EQ(bytes.contains(c.name), c.expected.has_value());
        if (c.expected) {
            // Stops the test on a miss, since the next lines dereference the iterator.
            ASSERT_NE(found, bytes.end());
            EXPECT_EQ(found->first, c.name);
            EXPECT_EQ(found->second, *c.expected);
            EXPECT_EQ(bytes.at(c.name), *c.expected);
        } else {
            EXPECT_EQ(found, bytes.end());
            EXPECT_THROW(bytes.at(c.name), std::out_of_range);
        }
    }

    // A copy that is not const is needed to write through at and find; the list compared below
    // shows both writes landing and the empty name keeping its 3.
    NamedBytes changed = bytes;
    changed.at("Pace") = 16;
    changed.find(std::string("Passing"))->second = 13;
    EXPECT_EQ(changed, (NamedBytes{{"", 3}, {"Pace", 16}, {"Passing", 13}}));
    // Unlike operator[], at throws for an absent name and inserts nothing, which the next line
    // confirms.
    EXPECT_THROW(changed.at("Dribbling") = 1, std::out_of_range);
    EXPECT_FALSE(changed.contains("Dribbling"));
}

TEST(NamedBytes, IsEqualWhenTheEntriesAreEqual) {
    struct Case {
        const char* label;
        NamedBytes left;
        NamedBytes right;
        bool equal;
    };
    // Where one side has an entry more, that entry holds 0, so an absent name must not compare
    // equal to a name stored with a zero byte.
    const std::vector<Case> cases = {
        {"empty", {}, {}, true},
        {"same entries listed in another order", {{"a", 1}, {"b", 2}}, {{"b", 2}, {"a", 1}}, true},
        {"a duplicate left out by the list", {{"a", 1}, {"a", 2}}, {{"a", 1}}, true},
        {"another byte", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 3}}, false},
        {"another name", {{"a", 1}}, {{"A", 1}}, false},
        {"one entry more", {{"a", 1}}, {{"a", 1}, {"b", 0}}, false},
        {"a record's name erased", {{"Pace", 1}}, {{"Pace", 1}, {"Vision", 0}}, false},
        {"a record's names in another order",
         {{"Vision", 3}, {"Pace", 1}},
         {{"Pace", 1}, {"Vision", 3}},
         true},
        {"a record's name with another byte", {{"Pace", 1}}, {{"Pace", 2}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Compared both ways round, so that a comparison looking only through the entries of its
        // left side would fail on the cases where one side has more.
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
    }
}

TEST(NamedBytes, TakesAListAsTheMapDoesKeepingTheFirstOfARepeatedName) {
    NamedBytes bytes = {{"y", 2}, {"x", 1}, {"y", 3}};
    Map map = {{"y", 2}, {"x", 1}, {"y", 3}};
    EXPECT_EQ(entries_of(bytes), entries_of(map));
    // Assigning a list replaces the old content: x and y are gone, and b keeps the 2 that came
    // first rather than the later 3.
    bytes = {{"b", 2}, {"a", 1}, {"b", 3}};
    map = {{"b", 2}, {"a", 1}, {"b", 3}};
    EXPECT_EQ(entries_of(bytes), entries_of(map));
    // Pins the result to a written list, so that the test does not rest on the two containers
    // agreeing alone.
    EXPECT_EQ(entries_of(bytes), (Entries{{"a", 1}, {"b", 2}}));
}

TEST(NamedBytes, AssignsBytesInIterationOrder) {
    // Record names only, and record names mixed with other names, which sort among them.
    struct Case {
        const char* label;
        Entries initial;
    };
    const std::vector<Case> cases = {
        {"record names only", {{"Vision", 3}, {"Pace", 1}, {"Finishing", 7}}},
        {"other names before, between and after record names",
         {{"Vision", 3}, {"A", 0}, {"Pace", 1}, {"Pb", 4}, {"\xFF", 9}}},
        {"other names only", {{"b", 2}, {"a", 1}}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NamedBytes bytes(c.initial.begin(), c.initial.end());
        Map map(c.initial.begin(), c.initial.end());
        std::vector<std::uint8_t> values;
        // One value per entry, counted on the map, and all of them different so that a byte given
        // to the wrong name shows. In the mixed case the order is "A", "Pace", "Pb", "Vision",
        // "\xFF", which get 100 to 104.
        for (std::size_t i = 0; i < map.size(); ++i)
            values.push_back(static_cast<std::uint8_t>(100 + i));
        bytes.assign_in_order(values);
        std::size_t i = 0;
        // The map gets the same values by plain iteration, which defines the order that
        // assign_in_order has to follow.
        for (auto& [name, byte] : map)
            byte = values[i++];
        EXPECT_EQ(entries_of(bytes), entries_of(map));
    }
}

// The decoder's answer for text, as the entries or the error.
template <class T> std::string decode_answer(std::string_view text) {
    // Failures become text with a prefix for the stage that failed, so comparing two answers
    // compares the error messages too. A result holding a=0 and b=255 reads "a=0;b=255;".
    auto value = tessary::json::parse(text);
    if (!value) return "parse failed: " + value.error();
    auto result = tessary::json::decode<T>(*value);
    if (!result) return "error: " + result.error();
    std::string out;
    for (const auto& [name, byte] : *result)
        out += name + "=" + std::to_string(byte) + ";";
    return out;
}

TEST(NamedBytes, ReadsAndWritesJsonAsTheMapDoes) {
    // The texts cover repeated names, with the bad value first or last, the byte limits 0 and 255
    // and the numbers just outside them, and values or whole documents of the wrong kind.
    const std::vector<std::string> texts = {
        R"({})",
        R"({"b":2,"a":1,"Ä":7,"Z":20})",
        R"({"a":1,"a":2})",
        R"({"a":"x","a":2})",
        R"({"a":1,"a":"x"})",
        R"({"a":0,"b":255})",
        R"({"a":256})",
        R"({"a":-1})",
        R"({"a":1.5})",
        R"({"a":2.0})",
        R"({"a":"1"})",
        R"({"a":null})",
        R"({"a":[1]})",
        R"([])",
        R"([["a",1]])",
        R"(null)",
        R"("a")",
        R"(3)",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // No outcome is written down for a text: the map's answer is the expected one, whether
        // that is a list of entries or an error.
        EXPECT_EQ(decode_answer<NamedBytes>(text), decode_answer<Map>(text));
    }

    const std::vector<Entries> written = {
        {},
        {{"b", 2}, {"a", 1}, {"Ä", 7}, {"Z", 20}, {"", 0}},
        {{"Pace", 15}, {"Finishing", 255}},
    };
    for (const auto& entries : written) {
        NamedBytes bytes;
        Map map;
        // Filled through operator[] one by one, so the writer is tested on entries inserted in the
        // listed order, not in sorted order.
        for (const auto& [name, byte] : entries) {
            bytes[name] = byte;
            map[name] = byte;
        }
        auto text = tessary::json::encode(bytes).dump();
        SCOPED_TRACE(text);
        EXPECT_EQ(text, tessary::json::encode(map).dump());
        EXPECT_EQ(decode_answer<NamedBytes>(text), decode_answer<Map>(text));
        // The text was just produced by dump, so the parse result is dereferenced directly; the
        // decode result is checked first.
        auto back = tessary::json::decode<NamedBytes>(*tessary::json::parse(text));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
    }
}

} // namespace

} // namespace named_bytes_test
