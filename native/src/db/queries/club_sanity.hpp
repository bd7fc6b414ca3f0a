#pragma once

#include <string_view>

#include "core/static_join.hpp"

// The fixed SQL through which the club queries read a club's finance and facility figures, so that a
// figure no real club can have reads as NULL instead of a wrong number. The club is `c`, its players `p`
// (joined by p.native_club_id = c.id), except in WAGE_BILL_CASE, which names its column unqualified. The
// fragments hold no parameters; a limit on a figure is written against its CASE, so a club whose figure
// fails the rule never satisfies the limit.
namespace tessary::db::queries {

// The transfer budget, shown only when the revenue share is a percentage, the wage bill looks real (NULL
// taken as 0: 0 or 10..805306367) and the record is not the empty pattern of a finance block never filled
// (share 0, a stored wage budget and wage bill of 0, yet a budget).
inline constexpr std::string_view TRANSFER_BUDGET_CASE =
    "(CASE WHEN c.transfer_revenue_pct BETWEEN 0 AND 100 AND NOT (COALESCE(c.wage_bill, 0) >= 805306368 OR "
    "COALESCE(c.wage_bill, 0) < 0 OR COALESCE(c.wage_bill, 0) BETWEEN 1 AND 9) AND NOT "
    "(c.transfer_revenue_pct = 0 AND c.wage_budget IS 0 AND c.wage_bill IS 0 AND c.transfer_budget <> 0) "
    "THEN c.transfer_budget END)";

// Weekly wages of 1 to 9 pounds, and from 0x30000000 up, are misread records.
inline constexpr std::string_view MAX_WAGE_CASE =
    "(CASE WHEN c.max_wage = 0 OR c.max_wage BETWEEN 10 AND 805306367 THEN c.max_wage END)";

// Facility levels are on the game's 0..20 scale.
inline constexpr std::string_view TRAINING_FACILITIES_CASE =
    "(CASE WHEN c.training_facilities BETWEEN 0 AND 20 THEN c.training_facilities END)";
inline constexpr std::string_view YOUTH_FACILITIES_CASE =
    "(CASE WHEN c.youth_facilities BETWEEN 0 AND 20 THEN c.youth_facilities END)";
inline constexpr std::string_view CORPORATE_FACILITIES_CASE =
    "(CASE WHEN c.corporate_facilities BETWEEN 0 AND 20 THEN c.corporate_facilities END)";

// For a SELECT over the club table alone.
inline constexpr std::string_view WAGE_BILL_CASE =
    "CASE WHEN wage_bill = 0 OR wage_bill BETWEEN 10 AND 805306367 THEN wage_bill END";

namespace detail {
inline constexpr std::string_view COLUMN_SEPARATOR = ", ";
inline constexpr std::string_view BALANCE_COLUMN = "c.balance";
inline constexpr std::string_view WAGE_BUDGET_COLUMN = "c.wage_budget";

// The sum of the known values, the number of players not for sale, the number with a known value.
inline constexpr std::string_view KNOWN_VALUE_SUM =
    "SUM(CASE WHEN p.value_native = 300000000 OR p.value_native IS NULL THEN 0 ELSE p.value_native END)";
inline constexpr std::string_view NOT_FOR_SALE_COUNT =
    "SUM(CASE WHEN p.value_native = 300000000 THEN 1 ELSE 0 END)";
inline constexpr std::string_view KNOWN_VALUE_COUNT =
    "SUM(CASE WHEN p.value_native = 300000000 OR p.value_native IS NULL THEN 0 ELSE 1 END)";
inline constexpr std::string_view OPEN = "(";
inline constexpr std::string_view PLUS = " + ";
inline constexpr std::string_view TIMES_OPEN = " * (";
inline constexpr std::string_view DIVIDED_BY_AT_LEAST_ONE = " / MAX(1, ";
inline constexpr std::string_view CLOSE_THREE = ")))";
} // namespace detail

// The seven finance and facility columns of a club row, in the row's order.
inline constexpr std::string_view CLUB_FINANCE_COLUMNS =
    static_join<detail::BALANCE_COLUMN, detail::COLUMN_SEPARATOR, TRANSFER_BUDGET_CASE,
                detail::COLUMN_SEPARATOR, detail::WAGE_BUDGET_COLUMN, detail::COLUMN_SEPARATOR, MAX_WAGE_CASE,
                detail::COLUMN_SEPARATOR, TRAINING_FACILITIES_CASE, detail::COLUMN_SEPARATOR,
                YOUTH_FACILITIES_CASE, detail::COLUMN_SEPARATOR, CORPORATE_FACILITIES_CASE>;

// A squad's transfer value: each player not for sale counts at the squad's mean known value (integer
// division, rounded down); a NULL value counts nothing; 0 when no value is known.
inline constexpr std::string_view SQUAD_VALUE_SUM =
    static_join<detail::OPEN, detail::KNOWN_VALUE_SUM, detail::PLUS, detail::NOT_FOR_SALE_COUNT,
                detail::TIMES_OPEN, detail::KNOWN_VALUE_SUM, detail::DIVIDED_BY_AT_LEAST_ONE,
                detail::KNOWN_VALUE_COUNT, detail::CLOSE_THREE>;

} // namespace tessary::db::queries
