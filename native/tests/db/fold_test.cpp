/*
 * Exercises the text folding used for name search along two paths: the C++ call fold_text, and the
 * SQL function fmt_fold that a connection from open_memory offers. Tables of input and expected
 * bytes drive both. They differ on bad input: fold_text copies bytes that are not UTF-8, while
 * fmt_fold answers NULL for them and for values that are not text. The LIKE test joins the two
 * paths, folding the needle in C++ and the column in SQL, so both must give the same bytes.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/connection.hpp"
#include "db/fold.hpp"
#include "db/fold_table.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::open_memory;
using testing::query_value;

struct FoldCase {
    std::string_view input;
    std::string_view expected;
    std::string_view why;
};

TEST(FoldText, FoldsNamesCaseAndAccentInsensitively) {
    // Expected values are compared byte by byte, so composed and decomposed forms count as
    // different. In the invalid-byte case the literal is split after \xff because a hex escape
    // swallows the hex digits that follow it, and B is one.
    const FoldCase cases[] = {
        {"Núñez", "nunez", "accented small letters"},
        {"ÑÚÉ", "nue", "accented capitals fold like their small letters"},
        {"Æsir æ Œuvre", "aesir ae oeuvre", "two-letter values"},
        {"Straße STRAẞE", "strasse strasse", "sharp s and capital sharp s U+1E9E"},
        {"Þór", "thor", "thorn"},
        {"ØŁĐĦ øłđħ", "oldh oldh", "stroke letters"},
        {"Çağlar Söyüncü", "caglar soyuncu", "Turkish names"},
        {"Σ", "σ", "capital sigma alone gives small sigma"},
        {"ΟΔΟΣ", "οδοσ", "also at a word's end: no final-sigma rule"},
        {"ς", "ς", "final sigma stays"},
        {"Москва", "москва", "Cyrillic is only lowercased"},
        {"\u0130stanbul", "i\u0307stanbul", "capital I with dot gives i and U+0307"},
        {"Ismail", "ismail", "plain capital I is a plain i"},
        {"e\u0301", "e\u0301", "combining marks are written unchanged"},
        {"E\u0301", "e\u0301", "the base letter of decomposed input is folded alone"},
        {"\u0132\u0133 \u013F\u0140 \u017F", "\u0133\u0133 \u0140\u0140 \u017F",
         "letters outside the table keep their lowercase"},
        {"\u01C5", "\u01C6", "title-case digraph lowercases"},
        {"\u212A", "k", "the Kelvin sign lowercases to an ASCII k"},
        {"O'Neil-Smith 9", "o'neil-smith 9", "digits, spaces, apostrophes and hyphens pass"},
        {"", "", "empty text"},
        {"a\xff"
         "B",
         "a\xff"
         "b",
         "bytes that are not UTF-8 are copied unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fold_text(c.input), c.expected);
    }
}

TEST(FoldText, TablesAreSortedForBisection) {
    // Strictly ascending order also rules out duplicate keys. Counting starts at 1 because i - 1
    // would wrap around at 0.
    for (std::size_t i = 1; i < fold_data::LOWERCASE.size(); ++i) {
        ASSERT_LT(fold_data::LOWERCASE[i - 1].code_point, fold_data::LOWERCASE[i].code_point);
    }
    for (std::size_t i = 1; i < fold_data::FOLD.size(); ++i) {
        ASSERT_LT(fold_data::FOLD[i - 1].key, fold_data::FOLD[i].key);
    }
    // Pins the table's size, so adding or dropping an entry means changing this number as well.
    EXPECT_EQ(fold_data::FOLD.size(), 263u);
}

struct SqlCase {
    std::string_view expression;
    std::string_view expected; // "NULL" for NULL
};

TEST(FmtFold, FoldsValidTextAndAnswersNullForAnythingElse) {
    Connection db = open_memory();
    // The signs @ [ ` { are the ASCII neighbours of A-Z and a-z and catch a range check that is
    // off by one. The concatenated cases put the accented letter after and before plain ASCII, and
    // x'41C3' ends in the middle of a two-byte character.
    const SqlCase cases[] = {
        {"fmt_fold('Núñez')", "nunez"},
        {"fmt_fold('')", ""},
        {"fmt_fold(NULL)", "NULL"},
        {"fmt_fold(42)", "NULL"},
        {"fmt_fold(4.5)", "NULL"},
        {"fmt_fold(x'4142')", "NULL"},
        {"fmt_fold(CAST(x'41C3' AS TEXT))", "NULL"},
        {"typeof(fmt_fold('A'))", "text"},
        {"fmt_fold('McDONALD-Smith 9 @[`{ZAza')", "mcdonald-smith 9 @[`{zaza"},
        {"fmt_fold('ABC' || 'É')", "abce"},
        {"fmt_fold('Á' || 'BC')", "abc"},
        {"fmt_fold(CAST(x'4142FF' AS TEXT))", "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(query_value(db, "SELECT " + std::string(c.expression)), c.expected);
    }
    // Short plain names and long ones, ending in plain ASCII or not, fold alike.
    for (int length : {127, 128, 129, 300}) {
        SCOPED_TRACE(length);
        const std::string upper(static_cast<std::size_t>(length), 'Q');
        const std::string lower(static_cast<std::size_t>(length), 'q');
        EXPECT_EQ(query_value(db, "SELECT fmt_fold('" + upper + "')"), lower);
        // Ö takes two bytes and folds to one, so 127 letters give 129 bytes in and 128 out.
        EXPECT_EQ(query_value(db, "SELECT fmt_fold('" + upper + "Ö')"), lower + "o");
    }
}

TEST(FmtFold, MatchesAFoldedSearchTextWithLike) {
    Connection db = open_memory();
    // A TEXT column keeps a blob as a blob, so fmt_fold gives NULL for x'ff'. NULL LIKE anything
    // is NULL, and the WHERE clause drops that row without an error.
    exec(db, "CREATE TABLE person (name TEXT); INSERT INTO person VALUES ('Núñez'), ('Nunes'), (x'ff')");
    auto search = db.prepare("SELECT name FROM person WHERE fmt_fold(name) LIKE '%' || ?1 || '%'");
    ASSERT_TRUE(search);
    // The needle becomes "nez", which "nunez" contains and "nunes" does not.
    ASSERT_TRUE(search->bind(1, fold_text("ÑEZ")));
    ASSERT_TRUE(search->step().value());
    EXPECT_EQ(search->column_text(0), "Núñez");
    EXPECT_FALSE(search->step().value());
}

TEST(FmtFold, IsDeterministicAndInnocuous) {
    Connection db = open_memory();
    // Deterministic: allowed in an index expression. Innocuous: allowed in views of an untrusted schema.
    exec(db, "PRAGMA trusted_schema = OFF");
    // SQLite refuses a function not marked deterministic in an index expression, so this statement
    // would fail. The INSERT then runs fmt_fold to fill the index.
    exec(db, "CREATE TABLE person (name TEXT); CREATE INDEX person_folded ON person (fmt_fold(name));"
             "CREATE VIEW folded AS SELECT fmt_fold(name) AS f FROM person; INSERT INTO person VALUES ('É')");
    EXPECT_EQ(query_value(db, "SELECT f FROM folded"), "e");
}

TEST(FmtFold, TakesExactlyOneArgument) {
    Connection db = open_memory();
    // SQLite checks the argument count while preparing, so no step is needed. Offset 7 is where
    // fmt_fold begins, after "SELECT ".
    auto prepared = db.prepare("SELECT fmt_fold('a', 'b')");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(),
              "wrong number of arguments to function fmt_fold() in SELECT fmt_fold('a', 'b') at offset 7");
}

TEST(FmtFold, ResultBeyondTheTextLimitIsSqlitesTooBigError) {
    Connection db = open_memory();
    auto statement = db.prepare("SELECT fmt_fold(?1)");
    ASSERT_TRUE(statement);
    // With a limit of 12 the bound input still fits and only the folded result is too long, so the
    // error comes from step and not from bind.
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 12);
    // Five U+0130 are 10 bytes; folded each becomes i + U+0307, 15 bytes in all.
    ASSERT_TRUE(statement->bind(1, "\u0130\u0130\u0130\u0130\u0130"));
    auto row = statement->step();
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error(), "Error code 18: String or BLOB exceeds size limit");
}

} // namespace
} // namespace tessary::db
