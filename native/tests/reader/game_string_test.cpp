/*
 * Checks how game strings, person name parts and name fields are read from synthetic memory, along
 * with the helpers that shorten a display name and classify Unicode characters. The fixture puts a
 * writer over one small heap; a test lays text into it and passes the resulting address to a
 * reader function. The address-range test maps its own segments instead, because it needs memory
 * at particular places and of particular lengths. The last two tests work on plain values and
 * touch no memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "plausible_read.hpp"
#include "reader/game_string.hpp"
#include "synthetic/person_layout.hpp"

namespace game_string_test {

namespace {

using namespace tessary::reader;
using tessary::testkit::SegmentMemory;
using tessary::testkit::synthetic::GameWriter;
using tessary::testkit::synthetic::segment_writer;

constexpr std::uint64_t HEAP = 0x2'0000'0000;

class GameString : public testing::Test {
protected:
    SegmentMemory memory;
    // Must stay declared after memory: members are initialised in declaration order, and the
    // writer is built from it.
    GameWriter writer = segment_writer(memory, HEAP, 1 << 16);

    // A game string object holding exactly these bytes after its header, zero-padded behind.
    std::uint64_t raw_string(std::string_view bytes) {
        // The text starts 4 bytes into the object. The 96 spare bytes keep a read of 64 text bytes
        // inside this allocation even when the text is only one or two bytes long.
        std::uint64_t at = writer.allocate(4 + bytes.size() + 96);
        writer.write_bytes(at + 4,
                           std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        return at;
    }
};

TEST_F(GameString, ReadsUtf8AndFallsBackToUtf16) {
    struct Case {
        const char* label;
        std::string bytes;
        std::optional<std::string> expected;
    };
    std::string a63(63, 'a');
    std::string a64(64, 'a');
    // The explicit length of 14 is needed because the text contains NULs, at which a construction
    // from the bare literal would stop. The bytes 41 01 are the little-endian unit 0x0141.
    std::string cases_utf16_polish = std::string("\x41\x01u\0k\0a\0s\0z\0\0\0", 14); // "Łukasz" in UTF-16
    // The same six bytes mean different things in each encoding. As UTF-8 they are A, tab, B; as
    // UTF-16 they are 0x0941 and 0x0042, which is why the expected text is E0 A5 81 followed by B.
    std::string tab_utf16 = std::string("A\tB\0\0\0", 6);
    // Literals are split where a hex digit follows an escape, since \xAD directly followed by a
    // would be taken as one longer escape. A character cut off at the end is dropped without
    // leaving UTF-8: 63 letters plus C3 A9 make 65 bytes, the limit leaves a lone C3, and 63
    // letters remain. A bad byte in front of the end switches to UTF-16 instead, so FF 00 becomes
    // U+00FF.
    std::vector<Case> cases = {
        {"plain UTF-8 is trimmed",
         "  Jos\xC3\xA9 Garc\xC3\xAD"
         "a \xE3\x80\x80",
         "Jos\xC3\xA9 Garc\xC3\xAD"
         "a"},
        {"cut at 64 bytes", a64 + "bbbb", a64},
        {"a character cut by the 64-byte limit is dropped", a63 + "\xC3\xA9", a63},
        {"text ending inside a character keeps its valid start", "Ren\xC3", "Ren"},
        {"an invalid byte inside falls back to UTF-16", std::string("\xFF\x00", 2) + std::string(4, '\0'),
         std::string("\xC3\xBF")},
        {"a control character falls back to UTF-16", tab_utf16,
         "\xE0\xA5\x81"
         "B"},
        {"UTF-16 text", cases_utf16_polish, "\xC5\x81ukasz"},
        {"one blank is nothing", std::string(" \0\0\0", 4), std::nullopt},
        {"an empty string is nothing", std::string(8, '\0'), std::nullopt},
        {"plain ASCII is trimmed of its blanks only", "  Ann-Marie O'Neil_ ", "Ann-Marie O'Neil_"},
        {"a DEL is no control character", "A\x7F", "A\x7F"},
        {"an unpaired surrogate is nothing",
         std::string("\x01\xD8"
                     "a\0\0\0",
                     6),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(read_game_string(memory, raw_string(c.bytes)), c.expected);
    }
}

TEST_F(GameString, RefusesAddressesOutsideTheGameHeapAndShortReads) {
    SegmentMemory low;
    low.map(0x1000'0000, Bytes(64, 'x'));
    EXPECT_FALSE(read_game_string(low, 0x1000'0000)); // below 4 GiB
    SegmentMemory high;
    high.map(0x7F00'0000'0008, Bytes(64, 'x'));
    EXPECT_FALSE(read_game_string(high, 0x7F00'0000'0008));
    SegmentMemory top; // the highest address taken, alone: reads run on into an adjacent segment
    // Eight bytes are the 4-byte header plus four characters, so the text ends with the mapping
    // and not at a terminator.
    top.map(0x7F00'0000'0000, Bytes(8, 'x'));
    EXPECT_EQ(read_game_string(top, 0x7F00'0000'0000), "xxxx");

    SegmentMemory tiny;
    // Only the header is mapped here, so there is no text byte to read. With a fifth byte, as
    // below, the short read is accepted and gives that one character.
    tiny.map(0x3'0000'0000, Bytes{0, 0, 0, 0});
    EXPECT_FALSE(read_game_string(tiny, 0x3'0000'0000));
    tiny.map(0x3'0000'1000, Bytes{0, 0, 0, 0, 'Q'});
    EXPECT_EQ(read_game_string(tiny, 0x3'0000'1000), "Q");
}

TEST_F(GameString, ReadsNamePartsThroughTheirHolder) {
    struct Case {
        const char* label;
        std::string text;
        std::optional<std::string> expected;
    };
    // Name parts follow stricter rules than plain game strings. Text of 65 bytes is refused, not
    // cut to 64, and invalid UTF-8 becomes U+FFFD with no UTF-16 attempt. At least one letter or
    // digit must be present.
    std::vector<Case> cases = {
        {"trimmed", "  Marta\xC2\xA0", "Marta"},
        {"64 bytes", std::string(64, 'x'), std::string(64, 'x')},
        {"65 bytes", std::string(65, 'x'), std::nullopt},
        {"empty", "", std::nullopt},
        {"a tab", "Ma\trta", std::nullopt},
        {"only punctuation", "- .", std::nullopt},
        {"a digit is enough", " 9 ", "9"},
        {"invalid UTF-8 is replaced", "Jo\xFF", "Jo\xEF\xBF\xBD"},
        {"ASCII trimmed of its blanks", "  Ann-Marie ", "Ann-Marie"},
        {"a NUL inside is kept", std::string("Jo\0e", 4), std::string("Jo\0e", 4)},
        {"a NUL and punctuation only", std::string("\0_-", 3), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::uint64_t slot = writer.allocate(8);
        tessary::testkit::synthetic::write_name_part(writer, slot, c.text);
        EXPECT_EQ(read_person_name_part(memory, slot), c.expected);
    }
    std::uint64_t empty_slot = writer.allocate(8);
    EXPECT_FALSE(read_person_name_part(memory, empty_slot));
}

TEST_F(GameString, ReadsNameFieldsWithTwoLettersOrDigits) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // Unlike name parts, fields keep their outer blanks and need two letters or digits. The count
    // is of characters, not bytes: A alone fails, while a two-byte É followed by 1 passes with
    // exactly two.
    for (const auto& c : std::vector<Case>{{"A", std::nullopt},
                                           {"A.", std::nullopt},
                                           {"AB", "AB"},
                                           {"A1", "A1"},
                                           {"_1_", std::nullopt},
                                           {" St. Gallen ", " St. Gallen "},
                                           {std::string(65, 'z'), std::nullopt},
                                           {"\xC3\x89"
                                            "1",
                                            "\xC3\x89"
                                            "1"}}) {
        SCOPED_TRACE(c.text);
        std::uint64_t field = writer.allocate(8);
        writer.write_u64(field, tessary::testkit::synthetic::write_counted_string(writer, c.text));
        EXPECT_EQ(read_name_field(memory, field), c.expected);
    }
}

TEST(ShortDisplayName, KeepsTwoWordsAndShortensLongerNames) {
    struct Case {
        std::string full, expected;
    };
    // One or two words come back unchanged, blanks included. From three words on, the first and
    // last are joined by a single space. Words are split at Unicode white space too, here U+3000
    // and U+00A0.
    for (const auto& c : std::vector<Case>{{"", ""},
                                           {"Pele", "Pele"},
                                           {"  Lionel   Messi ", "  Lionel   Messi "},
                                           {"Juan Pablo Garcia Lopez", "Juan Lopez"},
                                           {"Ana\xE3\x80\x80Maria\xC2\xA0Silva", "Ana Silva"},
                                           {" a b c ", "a c"}}) {
        SCOPED_TRACE(c.full);
        EXPECT_EQ(short_display_name(c.full), c.expected);
    }
}

TEST(UnicodeClasses, FollowTheUnicodeProperties) {
    for (char32_t c : {U' ', U'\u00A0', U'\u3000', U'\u0085', U'\u2028'})
        EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << unsigned(c);
    for (char32_t c : {U'x', U'\u200B', U'_'})
        EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << unsigned(c);
    // Alphanumeric reaches beyond letters and decimal digits: a fraction (U+00BD) and a Roman
    // numeral (U+2167) count as well.
    for (char32_t c : {U'a', U'\u00E9', U'\u0663', U'\u00BD', U'\u2167', U'\u4E2D'})
        EXPECT_TRUE(is_unicode_alphanumeric(c)) << std::hex << unsigned(c);
    for (char32_t c : {U'.', U'_', U'-', U' '})
        EXPECT_FALSE(is_unicode_alphanumeric(c)) << std::hex << unsigned(c);
}

} // namespace

} // namespace game_string_test
