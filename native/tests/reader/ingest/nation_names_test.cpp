/*
 * Parses a compiled table of nation ids and demonyms and writes the accepted entries into the
 * nation table. A line is accepted when its id lies in the expected block, its demonym is a real
 * name and its count is greater than the sum of all competing counts. The tests compare the full
 * accepted list, check lines that lose, try the edges of the parsing rule, and finally run the
 * write twice over a save that already has rows. The expected names and the 157 written rows both
 * follow from the compiled table, so a change there has to be matched here.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "reader/ingest/nation_names.hpp"

namespace tessary::ingest::nation_names_test {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::query_value;
using db::testing::Rows;

// The save has every migration applied; only the write test at the end needs it, as the parser
// tests work on text alone.
db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

// The accepted ids of the compiled table with their demonyms, as the game's nations are to be named.
const std::vector<NationDemonym> EXPECTED_NAMES = {
    {3036, "Algerian"},
    {3038, "Angolan"},
    {3044, "Burkinabé"},
    {3046, "Burundian"},
    {3048, "Cameroonian"},
    {3050, "Cape Verdean"},
    {3052, "Central African"},
    {3054, "Chadian"},
    {3056, "Djiboutian"},
    {3058, "Egyptian"},
    {3060, "Equatoguinean"},
    {3064, "Gabonese"},
    {3066, "Gambian"},
    {3068, "Ghanaian"},
    {3070, "Guinean"},
    {3072, "Bissau-Guinean"},
    {3074, "Ivorian"},
    {3076, "Kenyan"},
    {3082, "Libyan"},
    {3084, "German"},
    {3086, "Malawian"},
    {3088, "Malian"},
    {3090, "Mauritanian"},
    {3092, "Mauritian"},
    {3094, "Moroccan"},
    {3098, "Namibian"},
    {3100, "Nigerien"},
    {3102, "Nigerian"},
    {3108, "Senegalese"},
    {3114, "Somali"},
    {3116, "South African"},
    {3122, "Tanzanian"},
    {3124, "Congolese"},
    {3126, "Togolese"},
    {3128, "Tunisian"},
    {3130, "Ugandan"},
    {3132, "DR Congolese"},
    {3134, "Zambian"},
    {3136, "Zimbabwean"},
    {3138, "German"},
    {3140, "Bahraini"},
    {3146, "Chinese"},
    {3150, "English"},
    {3152, "Italian"},
    {3154, "Iranian"},
    {3156, "Iraqi"},
    {3158, "Japanese"},
    {3160, "Jordanian"},
    {3164, "Kazakh"},
    {3168, "Kyrgyzstani"},
    {3172, "German"},
    {3174, "Colombian"},
    {3176, "Italian"},
    {3186, "Omani"},
    {3188, "Pakistani"},
    {3190, "Qatari"},
    {3192, "Saudi"},
    {3196, "South Korean"},
    {3198, "Sri Lankan"},
    {3208, "Filipino"},
    {3214, "Uzbek"},
    {3220, "Antiguan & Barbudan"},
    {3224, "English"},
    {3226, "Belizean"},
    {3228, "Bermudian"},
    {3230, "Canadian"},
    {3234, "Costa Rican"},
    {3236, "Cuban"},
    {3240, "Salvadoran"},
    {3242, "Grenadian"},
    {3246, "Guyanese"},
    {3248, "Haitian"},
    {3250, "Honduran"},
    {3252, "English"},
    {3254, "Mexican"},
    {3256, "Curaçaoan"},
    {3260, "Panamanian"},
    {3262, "Puerto Rican"},
    {3264, "Saint Lucian"},
    {3266, "Kittian & Nevisian"},
    {3270, "Dutch"},
    {3274, "Trinbagonian"},
    {3276, "American"},
    {3288, "Albanian"},
    {3290, "Andorran"},
    {3292, "Armenian"},
    {3294, "Austrian"},
    {3296, "Azeri"},
    {3298, "Belgian"},
    {3300, "German"},
    {3302, "Bosnian"},
    {3304, "Bulgarian"},
    {3306, "Croatian"},
    {3308, "Cypriot"},
    {3310, "Czech"},
    {3312, "Danish"},
    {3314, "English"},
    {3316, "Estonian"},
    {3318, "Faroese"},
    {3320, "Finnish"},
    {3322, "French"},
    {3324, "Georgian"},
    {3326, "German"},
    {3328, "Greek"},
    {3330, "Hungarian"},
    {3332, "Icelandic"},
    {3336, "Italian"},
    {3338, "Latvian"},
    {3342, "Lithuanian"},
    {3344, "Luxembourger"},
    {3346, "Macedonian"},
    {3348, "Maltese"},
    {3350, "Moldovan"},
    {3352, "Dutch"},
    {3354, "Northern Irish"},
    {3356, "Norwegian"},
    {3358, "Polish"},
    {3360, "Portuguese"},
    {3362, "Irish"},
    {3364, "Romanian"},
    {3366, "Russian"},
    {3368, "Sammarinese"},
    {3370, "Scottish"},
    {3372, "Slovak"},
    {3374, "Slovenian"},
    {3376, "Spanish"},
    {3378, "Swedish"},
    {3380, "Swiss"},
    {3382, "Turkish"},
    {3384, "Ukrainian"},
    {3386, "Welsh"},
    {3388, "Serbian"},
    {3390, "Australian"},
    {3394, "Fijian"},
    {3396, "New Zealand"},
    {3410, "Argentinian"},
    {3412, "Bolivian"},
    {3414, "Brazilian"},
    {3416, "Chilean"},
    {3418, "Colombian"},
    {3420, "Ecuadorian"},
    {3422, "Paraguayan"},
    {3424, "Peruvian"},
    {3426, "Uruguayan"},
    {3428, "Venezuelan"},
    {3430, "Palestinian"},
    {3444, "Eritrean"},
    {3450, "Montserratian"},
    {3460, "Dominican Republic"},
    {3468, "Gibraltarian"},
    {3474, "Kosovan"},
    {3488, "Guadeloupean"},
    {3490, "Martiniquais"},
    {3496, "French"},
    {3504, "Comoran"},
    {3508, "East Timorese"},
    {3530, "Montenegrin"},
};

// The lines of the block that lose to their competing demonyms, ties included.
const std::vector<std::string> REJECTED_LINES = {
    "3040\t0x0be0\tGerman\t4\tBeninese:3,French:1,English:1",
    "3062\t0x0bf6\tSpanish\t3\tGerman:3,Italian:2,Ethiopian:1",
    "3080\t0x0c08\tLiberian\t3\tDutch:1,English:1,German:1,Norwegian:1",
    "3096\t0x0c18\tMozambican\t4\tGerman:3,Argentinian:1",
    "3104\t0x0c20\tRwandan\t1\tBelgian:1",
    "3112\t0x0c28\tSierra Leonean\t13\tEnglish:8,German:3,Dutch:1,Italian:1",
    "3142\t0x0c46\tEnglish\t1\tBangladeshi:1",
    "3194\t0x0c7a\tGerman\t1\tNew Zealand:1",
    "3200\t0x0c80\tSyrian\t5\tGerman:4,Argentinian:1",
    "3204\t0x0c84\tTajikistani\t2\tFinnish:1,Norwegian:1",
    "3206\t0x0c86\tThai\t3\tGerman:2,Swedish:1",
    "3212\t0x0c8c\tEmirati\t5\tItalian:3,nation#1:1,Ukrainian:1,Brazilian:1",
    "3216\t0x0c90\tGerman\t1\tAustralian:1",
    "3268\t0x0cc4\tVincentian\t1\tEnglish:1",
    "3334\t0x0d06\tIsraeli\t20\tEnglish:10,German:4,Italian:3,Iraqi:1,Swedish:1,Croatian:1,Turkish:1,Dutch:1",
    "3340\t0x0d0c\tItalian\t2\tLiechtensteiner:2",
};

// With no argument the parser reads the compiled table. The comparison covers order as well as
// content, so the entries must come out in ascending id order. Several ids may share one demonym,
// as 3084 and 3138 do with "German", which makes the id the key and not the name.
TEST(DemonymTable, AcceptsExactlyTheNamedIdsOfTheBlock) {
    EXPECT_EQ(parse_demonym_table(), EXPECTED_NAMES);
}

TEST(DemonymTable, CarriesTheLosingLinesOfTheBlockAsTheyStand) {
    for (const std::string& line : REJECTED_LINES) {
        SCOPED_TRACE(line);
        // The line breaks on both sides make this match a whole line, not a piece of a longer one.
        // It also shows that the id is absent from the accepted list because it lost, not because
        // the table lacks it.
        EXPECT_NE(DEMONYM_TABLE.find("\r\n" + line + "\r\n"), std::string_view::npos);
        // The line is parsed again by itself, behind a header that the parser skips, so its
        // rejection does not depend on its neighbours.
        EXPECT_TRUE(parse_demonym_table("header\r\n" + line + "\r\n").empty());
    }
}

TEST(DemonymTable, ParsesLinesAtTheEdgesOfTheRule) {
    struct Case {
        // Holds one data line without header or line break; the loop below adds the header.
        std::string line;
        bool accepted;
    };
    // The first case wins with 48 against 7 + 4 + 2 + 1 = 14. A competing entry without a readable
    // number adds 0, while an unreadable count of the line itself becomes 0 and can never win,
    // because 0 against 0 is a tie. The id must be a whole integer: a plus sign is allowed, a
    // trailing letter is not. Ids 3034 and 3532 lie just outside the block, 3530 is its last. A
    // demonym of the form nation#1 is a placeholder and is refused.
    const Case cases[] = {
        {"3036\t0x0bdc\tAlgerian\t48\tFrench:7,English:4,Spanish:2,German:1", true},
        {"3038\t0x0bde\tAngolan\t1", true},                         // four fields: nothing competes
        {"3038\t0x0bde\tAngolan\t1\t", true},                       // an empty alts column
        {"3038\t0x0bde\tAngolan\t0", false},                        // 0 against 0
        {"3038\t0x0bde\tAngolan\t2\tPortuguese,Brazilian:x", true}, // no colon, no number: nothing
        {"3038\t0x0bde\tAngolan\t2\tPortuguese:2", false},          // a tie loses
        {"3038\t0x0bde\t  Angolan \t 2 \t", true},                  // trimmed
        {"3038\t0x0bde\tAngolan\tmany\t", false},                   // an unreadable weight is 0
        {"+3038\t0x0bde\tAngolan\t2", true},
        {"3038x\t0x0bde\tAngolan\t2", false},
        {"3038\t0x0bde\tAngolan", false}, // fewer than four fields
        {"3038\t0x0bde\t \t5", false},    // no demonym
        {"3038\t0x0bde\tnation#1\t5", false},
        {"3034\t0x0bda\tGerman\t3", false}, // outside the block
        {"3530\t0x0dca\tMontenegrin\t3", true},
        {"3532\t0x0dcc\tGerman\t3", false},
        {"4\t0x0004\tGerman\t3\t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The header has to come first, or the parser would skip the case itself. No line break
        // follows the case, so this also covers a last line that ends with the text.
        EXPECT_EQ(
            parse_demonym_table("native_id_dec\tnative_id_hex\tdemonym\tcount\talts\r\n" + c.line).size(),
            c.accepted ? 1u : 0u);
    }
    // The first line is always the header, whatever it holds.
    EXPECT_TRUE(parse_demonym_table("3038\t0x0bde\tAngolan\t2\n").empty());
    // Plain line feeds serve as well.
    EXPECT_EQ(parse_demonym_table("h\n3038\t0x0bde\tAngolan\t2\n3046\t0x0be6\tBurundian\t2\n").size(), 2u);
}

TEST(UpsertNationNames, WritesTheDemonymAsNameAndAdjectiveAndKeepsOtherColumns) {
    db::Connection db = fresh_save();
    // Nation 3150 is in the table and starts with other values in every column, which shows what
    // is replaced and what is kept. Nation 1 is outside the block and must stay untouched.
    exec(db,
         "INSERT INTO nation (id, name, code3, adjective, reputation) VALUES (3150, 'England (B)', 'ENG', "
         "'Anglo', 42), (1, 'Elsewhere', 'ELS', 'Else', 7)");
    // The second run finds every row in place and must still succeed and report 157, since an
    // overwritten row counts like a new one. A plain insert would fail here on the existing ids.
    for (int run = 0; run < 2; ++run) {
        auto written = upsert_nation_names(db);
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(*written, 157);
    }
    // Nation 3150 existed before and is among the 157, so it was updated in place and the losing
    // ids added nothing to the block.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM nation WHERE id BETWEEN 3036 AND 3530"), "157");
    // Written rows hold the demonym in both columns, so just the untouched nation 1 still differs.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM nation WHERE name <> adjective"), "1"); // id 1
    // Nation 3150 takes "English" over both "England (B)" and "Anglo" but keeps its code and
    // reputation of 42. Nation 3044 is new, so its code and reputation are NULL.
    EXPECT_EQ(query_rows(
                  db, "SELECT id, name, code3, adjective, reputation FROM nation WHERE id IN (1, 3150, 3044) "
                      "ORDER BY id"),
              (Rows{{"1", "Elsewhere", "ELS", "Else", "7"},
                    {"3044", "Burkinabé", "NULL", "Burkinabé", "NULL"},
                    {"3150", "English", "ENG", "English", "42"}}));
    // These four ids have lines in the table that lose, 3340 for instance by a tie of 2 against 2.
    // A losing id gets no row at all, not one with a placeholder name.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM nation WHERE id IN (3040, 3104, 3212, 3340)"), "0");
}

} // namespace
} // namespace tessary::ingest::nation_names_test
