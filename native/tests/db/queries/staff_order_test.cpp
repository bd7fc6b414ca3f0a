/*
 * Ordering, the fit minimum and paging are tested on rows built in memory, with no database. Most
 * tests go through the order helper, which fills a filter with a sort field and direction and
 * reduces the result to uids; the paging test calls order_and_page_staff itself to see the total
 * as well. The last test reads the sort keys directly, which explains where rows with missing
 * values land in the others.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/queries/staff_order.hpp"
#include "db/queries/staff_role_fit.hpp"

namespace tessary::db::queries {
namespace {

using Uids = std::vector<std::int64_t>;

StaffRow row(std::int64_t uid) {
    StaffRow out;
    out.uid = uid;
    return out;
}

Uids order(const std::vector<StaffRow>& rows, std::optional<std::string> sort_by,
           std::optional<std::string> dir) {
    StaffFilter filter;
    filter.sort_by = std::move(sort_by);
    filter.sort_dir = std::move(dir);
    Uids out;
    for (const auto& r : order_and_page_staff(rows, filter, false).rows)
        out.push_back(r.uid);
    return out;
}

TEST(StaffOrder, PutsRowsWithoutAKeyLastInBothDirections) {
    // ca 150, none, 120 and 150 for uids 9, 1, 5 and 3.
    std::vector<StaffRow> rows = {row(9), row(1), row(5), row(3)};
    rows[0].ca = 150;
    rows[2].ca = 120;
    rows[3].ca = 150;
    EXPECT_EQ(order(rows, "ca", std::nullopt), (Uids{3, 9, 5, 1}));
    EXPECT_EQ(order(rows, "ca", "desc"), (Uids{3, 9, 5, 1}));
    EXPECT_EQ(order(rows, "ca", "asc"), (Uids{5, 3, 9, 1}));
    EXPECT_EQ(order(rows, "ca", "ASC"), (Uids{3, 9, 5, 1}));
    EXPECT_EQ(order(rows, "ca", "Asc"), (Uids{3, 9, 5, 1}));
}

TEST(StaffOrder, ChoosesTheKeyBySortByAndFallsBackToTheFit) {
    struct Case {
        std::optional<std::string> sort_by;
        std::optional<std::string> dir;
        Uids expected;
    };
    // uid 1: fit 40, age 50, reputation none; uid 2: fit 90, no age, reputation 300; uid 3: no fit, age 30,
    // reputation 100, coach_tactical none; uid 4: fit 40, age 60.
    std::vector<StaffRow> rows = {row(4), row(3), row(2), row(1)};
    rows[3].fit = 40;
    rows[3].age = 50;
    // Index 6 of attrs is the value that attr:coach_tactical reads: 12, 3 and 5 for uids 1, 2 and
    // 4.
    rows[3].attrs[6] = 12;
    rows[2].fit = 90;
    rows[2].reputation = 300;
    rows[2].attrs[6] = 3;
    rows[1].age = 30;
    rows[1].reputation = 100;
    rows[0].fit = 40;
    rows[0].age = 60;
    rows[0].attrs[6] = 5;
    // Names that are no sort field, such as fit_min or the upper-case CA, give the order of the
    // fit: 90, then the two 40s by uid, then the row without one. A name starting with attr: does
    // not fall back this way; if the attribute is unknown, no row has a key.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {2, 1, 4, 3}},
        {"fit", "asc", {1, 4, 2, 3}},
        {"fit_min", std::nullopt, {2, 1, 4, 3}},
        {"CA", std::nullopt, {2, 1, 4, 3}},
        {"age", "asc", {2, 3, 1, 4}}, // no age sorts as 0
        {"age", std::nullopt, {4, 1, 3, 2}},
        {"rep", std::nullopt, {2, 3, 1, 4}},
        {"reputation", "asc", {3, 2, 1, 4}},
        {"attr:coach_tactical", "asc", {3, 2, 4, 1}}, // a missing attribute counts 0, not last
        {"attr:Coach_tactical", "asc", {1, 2, 3, 4}}, // not a key: no key anywhere, by uid
        {"attr:", std::nullopt, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        // The trace names the sort field and direction of the failing case, which the uids alone
        // would not show.
        SCOPED_TRACE(c.sort_by.value_or("(none)") + " " + c.dir.value_or("(none)"));
        EXPECT_EQ(order(rows, c.sort_by, c.dir), c.expected);
    }
}

TEST(StaffOrder, OrdersNamesAndPlacesByteForByte) {
    // Uid 3 has no name and uid 4 no club, so each missing value can be followed through both
    // directions. Bert occurs twice to show that equal names keep uid order even when descending.
    std::vector<StaffRow> rows = {row(1), row(2), row(3), row(4)};
    rows[0].name = "abel";
    rows[1].name = "Bert";
    rows[3].name = "Bert";
    rows[0].club_name = "alpha";
    rows[1].club_name = "Beta";
    rows[2].club_name = "Beta2";
    rows[1].nation_name = "Spain";
    // A missing name follows the direction.
    EXPECT_EQ(order(rows, "name", "asc"), (Uids{3, 2, 4, 1}));
    EXPECT_EQ(order(rows, "name", std::nullopt), (Uids{1, 2, 4, 3}));
    // A missing club or nation comes last either way; the capital B sorts before the small a.
    EXPECT_EQ(order(rows, "club", "asc"), (Uids{2, 3, 1, 4}));
    EXPECT_EQ(order(rows, "club", "desc"), (Uids{1, 3, 2, 4}));
    EXPECT_EQ(order(rows, "nat", "asc"), (Uids{2, 1, 3, 4}));
    EXPECT_EQ(order(rows, "nat", std::nullopt), (Uids{2, 1, 3, 4}));
}

TEST(StaffOrder, FiltersByTheFitMinimumThenCountsAndPages) {
    std::vector<StaffRow> rows;
    for (std::int64_t uid = 1; uid <= 6; ++uid) {
        rows.push_back(row(uid));
        // The fits are 10 to 50 for uids 1 to 5 and uid 6 has none, so a minimum of 20 leaves uids
        // 2 to 5.
        if (uid != 6) rows.back().fit = static_cast<std::int32_t>(uid * 10);
    }
    StaffFilter filter;
    filter.fit_min = 20;
    auto page = order_and_page_staff(rows, filter, false);
    EXPECT_EQ(page.total, 4);
    ASSERT_EQ(page.rows.size(), 4u);
    EXPECT_EQ(page.rows[0].uid, 5);

    // The filtered order is 5, 4, 3, 2; skipping one and taking two gives 4 and 3.
    filter.limit = 2;
    filter.offset = 1;
    page = order_and_page_staff(rows, filter, false);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].uid, 4);
    EXPECT_EQ(page.rows[1].uid, 3);

    // An offset equal to the total is past the last row and gives an empty page, not an error.
    filter.offset = 4;
    page = order_and_page_staff(rows, filter, false);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.total, 4);

    page = order_and_page_staff(rows, filter, true);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.total, 4);

    // Without a minimum the row that has no fit counts too, which makes six, and a limit of 0 does
    // not lower the total.
    filter.fit_min.reset();
    filter.offset = 0;
    filter.limit = 0;
    EXPECT_EQ(order_and_page_staff(rows, filter, true).total, 6);
}

TEST(StaffOrder, GivesTheSortKeyOfEachField) {
    StaffRow r = row(1);
    // This wage does not fit in 32 bits, so the key must be 64 bits wide.
    r.wage = 5'000'000'000;
    r.expiry_packed = 77;
    r.job = 16;
    r.coaching_license = 2;
    r.pa = 180;
    EXPECT_EQ(staff_sort_key("wage", r), 5'000'000'000);
    EXPECT_EQ(staff_sort_key("expiry", r), 77);
    EXPECT_EQ(staff_sort_key("job", r), 16);
    EXPECT_EQ(staff_sort_key("license", r), 2);
    EXPECT_EQ(staff_sort_key("pa", r), 180);
    // A missing age or known attribute gives the key 0, so the row sorts among the others. An
    // unknown attribute gives no key at all, which sends the row to the end.
    EXPECT_EQ(staff_sort_key("age", r), 0);
    EXPECT_EQ(staff_sort_key("attr:adaptability", r), 0);
    EXPECT_EQ(staff_sort_key("attr:nope", r), std::nullopt);
    EXPECT_EQ(staff_sort_key(std::nullopt, r), std::nullopt);
}

} // namespace
} // namespace tessary::db::queries
