#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "synthetic/person_layout.hpp"

// The rater estimates' share of the FM27 world, beside Gate 1's and the score routines': a club's rater (a
// staff member with his job, team and club, his judging bytes and his relations to a candidate), candidates
// with their ability, stored estimate, attribute bytes on both scales, stored dates and AP objects (some with
// form records), the date object at G 0x58262c0, the statistics block at G 0x5812ff0, the form switch
// G 0x581c387 (on), the singletons the form correction checks and the constants the routines read. The
// world records what `rater_estimate` answers for them, worked out from how they are laid out.
namespace tessary::testkit::synthetic {

// The constants' pages of the FM27 module (reference RVAs), each one page: the rater routines read their
// single floats there.
inline constexpr std::uint32_t FM27_RATER_CONSTANT_PAGES[] = {0x4c02000, 0x4c03000, 0x4c05000, 0x4c07000,
                                                              0x4c4c000, 0x4d8b000, 0x4d8e000, 0x4d90000,
                                                              0x4dc1000, 0x4dc5000};

// One recorded answer of `rater_estimate`: the context's person (the full object), the rater (the staff
// object, 0 for none), the estimate's type, the two flags and today's day and year, and its answer: a value
// (the estimate × 220, the signed 32-bit result sign-extended) or the refusal's text.
struct RaterCase {
    std::string what; // what the case shows
    std::uint64_t person = 0;
    std::uint64_t rater = 0;
    std::uint8_t type = 0;
    bool skip_form = false;
    bool skip_club_check = false;
    std::uint16_t day = 0;
    std::uint16_t year = 0;
    std::optional<std::uint64_t> value;
    std::string refusal; // when there is no value
};

// Lays out the rater objects and globals of the FM27 world (the module needs add_fm27_sections, which adds
// the constants' pages) on the world's date, after Gate 1's world (whose date mode, 0, it keeps); gives the
// recorded cases.
std::vector<RaterCase> lay_out_rater_world(GameWriter& writer, std::uint64_t module_base,
                                           std::uint16_t today_day, std::uint16_t today_year);

} // namespace tessary::testkit::synthetic
