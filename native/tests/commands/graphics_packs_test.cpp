/*
 * Checks the building blocks that read a graphics pack: parsing config.xml and its ids,
 * recognising and counting numbered pictures, reading the head of a text, and joining pack paths.
 * Most checks are tables of cases run through one function, with the case's label or text printed
 * on failure. No app state is involved; tests that need files make them in a temporary directory,
 * and the probe is fed a made-up listing instead of a folder.
 */
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "commands/graphics_packs.hpp"
#include "graphics_tree.hpp"

namespace fs = std::filesystem;
namespace commands = tessary::commands;
namespace testkit = tessary::testkit;

namespace graphics_packs_test {

// Gives an ordered copy, so that the parser's unordered result can be compared with the std::map
// literals of the cases.
std::map<std::int64_t, std::string> sorted(const std::unordered_map<std::int64_t, std::string>& map) {
    return {map.begin(), map.end()};
}

// A listing of names, "!" standing for an entry the listing reports as an error.
commands::NextEntry listing_of(std::vector<std::string> names) {
    // The position is shared rather than captured by value, so copies of the returned function
    // continue from one place. It also lets the lambda move it on without being mutable.
    auto at = std::make_shared<std::size_t>(0);
    return [names = std::move(names), at]() -> std::optional<commands::ListedEntry> {
        if (*at >= names.size()) return std::nullopt;
        const auto& name = names[(*at)++];
        if (name == "!") return commands::ListedEntry{true, {}};
        return commands::ListedEntry{false, name};
    };
}

} // namespace graphics_packs_test

using graphics_packs_test::listing_of;
using graphics_packs_test::sorted;

TEST(ConfigXml, MapsPersonRecordsLineByLine) {
    using Map = std::map<std::int64_t, std::string>;
    struct Case {
        const char* label;
        std::string text;
        Map expected;
    };
    // A line gives at most one mapping, made from its first from and its first to in either order,
    // and both must be on that line. The id must be a plain signed decimal, which leaves out
    // "r-7", and the file name is the from text unchanged plus ".png".
    for (
        const auto& c : {
            Case{"a portrait", R"(<record from="a" to="graphics/pictures/person/5/portrait"/>)",
                 Map{{5, "a.png"}}},
            Case{"a capital G", R"(<record from="a" to="Graphics/pictures/person/5/portrait"/>)", Map{}},
            Case{"a minus id", R"(<record from="m" to="graphics/pictures/person/-7"/>)", Map{{-7, "m.png"}}},
            Case{"a plus id", R"(<record from="p" to="graphics/pictures/person/+7/portrait"/>)",
                 Map{{7, "p.png"}}},
            Case{"a regen id", R"(<record from="r" to="graphics/pictures/person/r-7/portrait"/>)", Map{}},
            Case{"no closing quote of from, to complete",
                 "<record to=\"graphics/pictures/person/5/portrait\" from=\"a/>", Map{}},
            Case{"to before from", R"(<record to="graphics/pictures/person/9" from="nine"/>)",
                 Map{{9, "nine.png"}}},
            Case{
                "two records on one line: the first from and the first to",
                R"(<record from="a" to="graphics/pictures/person/1"/><record from="b" to="graphics/pictures/person/2"/>)",
                Map{{1, "a.png"}}},
            Case{"a later line for the same id wins",
                 "<record from=\"a\" to=\"graphics/pictures/person/3\"/>\r\n"
                 "<record from=\"b\" to=\"graphics/pictures/person/3\"/>",
                 Map{{3, "b.png"}}},
            Case{"from used as it stands", R"(<record from=" sub\x y" to="graphics/pictures/person/4"/>)",
                 Map{{4, " sub\\x y.png"}}},
            Case{"a club record", R"(<record from="c" to="graphics/pictures/club/4/logo"/>)", Map{}},
            Case{"an id outside 64 bits",
                 R"(<record from="c" to="graphics/pictures/person/99999999999999999999"/>)", Map{}},
            Case{"from and to on two lines", "<record from=\"a\"\nto=\"graphics/pictures/person/5\"/>",
                 Map{}},
        }) {
        EXPECT_EQ(sorted(commands::parse_config_xml(c.text)), c.expected) << c.label;
    }
}

TEST(ConfigXml, IdsAreSignedDecimalsAlone) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> id;
    };
    // The whole text has to be the number: one sign may lead and zeros are allowed, so "007" is 7,
    // but spaces or letters reject it. The bounds are those of 64 bits, and one above the largest
    // value gives no id instead of wrapping round.
    for (const auto& c : {Case{"123", 123}, Case{"+12", 12}, Case{"-5", -5}, Case{"007", 7},
                          Case{"", std::nullopt}, Case{"+", std::nullopt}, Case{"-", std::nullopt},
                          Case{"12a", std::nullopt}, Case{" 1", std::nullopt}, Case{"1 ", std::nullopt},
                          Case{"9223372036854775807", INT64_MAX}, Case{"-9223372036854775808", INT64_MIN},
                          Case{"9223372036854775808", std::nullopt}, Case{"+-1", std::nullopt}})
        EXPECT_EQ(commands::parse_id(c.text), c.id) << c.text;
}

TEST(NumberedPictures, TheEntryTestTakesAnIdStemAndAPngExtensionInAnyCase) {
    struct Case {
        std::string name;
        bool numbered;
    };
    // The stem follows the same limits as an id, so twenty nines are too many. Only the last
    // extension counts, which rejects "1.png.bak", and a name that is not UTF-8 is simply not
    // numbered.
    for (const auto& c : {Case{"123.PNG", true}, Case{"-5.png", true}, Case{"+5.Png", true},
                          Case{"face.png", false}, Case{"123.jpg", false}, Case{"1 2.png", false},
                          Case{"+.png", false}, Case{".png", false}, Case{"99999999999999999999.png", false},
                          Case{"1.png.bak", false}, Case{"1.pngx", false}, Case{"\xff.png", false}})
        EXPECT_EQ(commands::png_entry_filter(c.name), c.numbered) << c.name;
}

TEST(NumberedPictures, TheProbeLooksAtEightyEntriesThatAreNotErrors) {
    // 80 names without an id use up everything the probe will look at.
    std::vector<std::string> others(80, "face.png");
    struct Case {
        const char* label;
        std::vector<std::string> names;
        bool numbered;
    };
    // Both lists are taken by value, so the shared ones stay unchanged for the other cases.
    auto with = [](std::vector<std::string> names, std::vector<std::string> more) {
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    std::vector<std::string> seventy_nine(79, "face.png");
    // The error case lists 81 entries: "!", 79 others and 1.png. As the error is not counted,
    // 1.png is the 80th and is still seen.
    for (const auto& c : {
             Case{"the 81st entry is not looked at", with(others, {"1.png"}), false},
             Case{"the 80th entry is", with(seventy_nine, {"1.png"}), true},
             Case{"an error entry uses up no place", with({"!"}, with(seventy_nine, {"1.png"})), true},
             Case{"an empty listing", {}, false},
             Case{"the first entry", {"7.png", "face.png"}, true},
         })
        EXPECT_EQ(commands::probe_numbered_pngs(listing_of(c.names)), c.numbered) << c.label;
}

TEST(NumberedPictures, CountsStopAtTheCap) {
    testkit::TempDir dir;
    struct Case {
        std::size_t pictures;
        std::uint32_t cap;
        std::uint32_t count;
        bool capped;
    };
    // Exactly 2000 pictures already report as capped: the flag says that the count reached the
    // cap, not that there were more.
    for (const auto& c :
         {Case{1999, commands::FACES_PNG_CAP, 1999, false}, Case{2000, commands::FACES_PNG_CAP, 2000, true},
          Case{2500, commands::FACES_PNG_CAP, 2000, true}}) {
        fs::path folder = dir.path() / std::to_string(c.pictures);
        testkit::numbered_pngs(folder, 1, c.pictures);
        EXPECT_EQ(commands::count_pngs(folder, c.cap), std::pair(c.count, c.capped)) << c.pictures;
    }
    // Any name with the extension counts, a folder's too; other files do not.
    fs::path mixed = dir.path() / "mixed";
    testkit::touch(mixed / "face.PNG");
    testkit::touch(mixed / "notes.txt");
    fs::create_directories(mixed / "pack.png");
    // The two counted are face.PNG and the folder pack.png.
    EXPECT_EQ(commands::count_pngs(mixed, 10), std::pair(2u, false));
    // A folder that cannot be listed counts as empty and is not an error.
    EXPECT_EQ(commands::count_pngs(dir.path() / "missing", 10), std::pair(0u, false));
}

TEST(TextHead, ReadsAtMostSixtyFourKibibytesAndReplacesInvalidBytes) {
    testkit::TempDir dir;
    testkit::write_file(dir.path() / "long.xml", std::string(100000, 'a'));
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xff escape.
    testkit::write_file(dir.path() / "bad.xml", "a\xff"
                                                "b");
    // 65536 of the 100000 bytes come back.
    EXPECT_EQ(commands::read_text_head(dir.path() / "long.xml"), std::string(65536, 'a'));
    // The bad byte becomes U+FFFD, which is the three bytes EF BF BD, so the result can be longer
    // than the input.
    EXPECT_EQ(commands::read_text_head(dir.path() / "bad.xml"), "a\xef\xbf\xbd"
                                                                "b");
    EXPECT_EQ(commands::read_text_head(dir.path() / "missing.xml"), std::nullopt);
}

TEST(PackPaths, BackslashesSeparateFoldersAndAbsoluteTextsStay) {
    struct Case {
        const char* text;
        const char* joined;
    };
    // On Linux a backslash is an ordinary character in a name, so without the conversion
    // "sub\12.png" would be one file directly in /p. An absolute text replaces the pack folder, as
    // joining does in std::filesystem.
    for (const auto& c : {Case{"12.png", "/p/12.png"}, Case{"sub\\12.png", "/p/sub/12.png"},
                          Case{"a/b\\c.png", "/p/a/b/c.png"}, Case{"/abs/9.png", "/abs/9.png"}})
        EXPECT_EQ(commands::join_pack_path("/p", c.text), fs::path(c.joined)) << c.text;
}
