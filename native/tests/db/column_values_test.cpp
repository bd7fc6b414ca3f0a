/*
 * Runs one-row SELECTs on an in-memory database and compares what utf8_text_column returns, either
 * the text or the exact error, for valid, empty, null, non-text and broken values.
 */
#include <string>

#include <gtest/gtest.h>

#include "db/column_values.hpp"
#include "db/connection.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

struct Utf8TextColumnCase {
    const char* select;
    Result<std::string> expected;
};

TEST(ColumnValues, Utf8TextColumnReadsTextAndRefusesNullOtherTypesAndBrokenUtf8) {
    auto connection = testing::open_memory();
    // In the last case 41 is the letter A and C3 opens a two-byte sequence that never gets its
    // second byte, hence index 1.
    const Utf8TextColumnCase cases[] = {
        {"SELECT 'Rovers \xC3\x91' AS v", std::string("Rovers \xC3\x91")},
        {"SELECT '' AS v", std::string()},
        {"SELECT NULL AS v", fail("Invalid column type Null at index: 0, name: v")},
        {"SELECT 7 AS v", fail("Invalid column type Integer at index: 0, name: v")},
        {"SELECT CAST(x'41C3' AS TEXT) AS v", fail("incomplete utf-8 byte sequence from index 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        auto statement = connection.prepare(c.select);
        ASSERT_TRUE(statement) << statement.error();
        auto row = statement->step();
        // Checks both layers: the step succeeded and it produced a row.
        ASSERT_TRUE(row && *row);
        EXPECT_EQ(utf8_text_column(*statement, 0), c.expected);
    }
}

} // namespace
} // namespace tessary::db
