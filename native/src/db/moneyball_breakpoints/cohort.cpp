/*
 * Sorts a position code into its cohort by upper-casing a copy and running exact and prefix tests
 * whose order decides the result.
 */
#include "db/moneyball_breakpoints/cohort.hpp"

#include <string>

namespace tessary::db {

std::uint8_t cohort_for_position(std::string_view position) {
    std::string code(position);
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string_view p = code;
    // First match wins.
    if (p.empty()) return 5;
    if (p == "GK") return 1;
    if (p.starts_with("ST")) return 7;
    // Must precede the AM prefix test, which would send AML and AMR to cohort 5.
    if (p == "ML" || p == "MR" || p == "AML" || p == "AMR") return 6;
    if (p.starts_with("AM") || p.starts_with("MC") || p == "M") return 5;
    if (p.starts_with("DM")) return 4;
    if (p.starts_with("WB")) return 3;
    if (p == "DC" || p == "DCL" || p == "DCR") return 2;
    if (p == "DL" || p == "DR") return 3;
    // Takes the D codes left over; DM, DL and DR are caught above.
    if (p.starts_with("D")) return 2;
    return 5;
}

} // namespace tessary::db
