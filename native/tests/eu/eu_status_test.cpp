/*
 * Checks the lookup from a nation's name to its EU flags, and the trimming of Unicode white space.
 * The tables compare whole status values, so a flag set by mistake fails as surely as one left
 * out. A name has to match in full and in case, but blanks around it do not count: "Spain" with a
 * tab behind it is a member, "spain" and "Spai" are not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "eu/eu_status.hpp"

namespace tessary::eu {
namespace {

// The three groups share counts_as_eu_default and differ in one other flag, so the shared flag
// alone cannot tell them apart.
constexpr EuStatus MEMBER{.is_eu_member = true, .counts_as_eu_default = true};
constexpr EuStatus EEA{.is_eea_extra = true, .counts_as_eu_default = true};
constexpr EuStatus SWISS{.is_swiss_style = true, .counts_as_eu_default = true};
// The default value is expected alike for unknown spellings, blank names and nations outside the
// three groups.
constexpr EuStatus NONE{};

TEST(EuNationStatus, ClassifiesNamesExactlyAsTheGameSpellsThem) {
    struct Case {
        std::string name;
        EuStatus expected;
    };
    for (const auto& c : std::vector<Case>{
             {"Republic of Ireland", MEMBER},
             {"Ireland", NONE},
             {"Northern Ireland", NONE},
             {"Czechia", MEMBER},
             {"Czech Republic", NONE},
             {"Netherlands", MEMBER},
             {"Holland", NONE},
             {"Spain", MEMBER},
             {"  Spain\t", MEMBER},
             {"\xC2\xA0Sweden\xE3\x80\x80", MEMBER}, // no-break space and ideographic space
             {"spain", NONE},
             {"Spai", NONE},
             {"Switzerland", SWISS},
             {"Norway", EEA},
             {"Iceland", EEA},
             {"Liechtenstein", EEA},
             {"England", NONE},
             {"Scotland", NONE},
             {"Wales", NONE},
             {"Turkey", NONE},
             {"Serbia", NONE},
             {"Monaco", NONE},
             {"San Marino", NONE},
             {"Andorra", NONE},
             {"Faroe Islands", NONE},
             {"", NONE},
             {"   ", NONE},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eu_nation_status(c.name), c.expected);
    }
}

TEST(EuNationStatus, KnowsAllTwentySevenMemberStates) {
    for (const char* name :
         {"Austria",  "Belgium", "Bulgaria",  "Croatia",    "Cyprus", "Czechia",     "Denmark",
          "Estonia",  "Finland", "France",    "Germany",    "Greece", "Hungary",     "Republic of Ireland",
          "Italy",    "Latvia",  "Lithuania", "Luxembourg", "Malta",  "Netherlands", "Poland",
          "Portugal", "Romania", "Slovakia",  "Slovenia",   "Spain",  "Sweden"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(eu_nation_status(name), MEMBER);
    }
}

TEST(TrimUnicodeWhiteSpace, KeepsInnerBlanksAndBytesThatAreNotUtf8) {
    // The em space in front and the paragraph separator and line feed behind go; the blank between
    // the letters stays.
    EXPECT_EQ(trim_unicode_white_space(" \u2003a b\u2029\n"), "a b");
    // The byte FF cannot occur in UTF-8, so it counts as content and shields nothing behind it:
    // the last blank still goes.
    EXPECT_EQ(trim_unicode_white_space("\xFF x "), "\xFF x");
    EXPECT_EQ(trim_unicode_white_space("\u200B"), "\u200B"); // zero width space is not white space
    EXPECT_EQ(trim_unicode_white_space(""), "");
}

} // namespace
} // namespace tessary::eu
