#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The nationality eligibility, the move between cities and the move across continents of the FM27 world,
// laid out after every other share on persons and clubs of their own. A nation with its region and its
// continent holds the entries of the candidate's nationality and of two clubs; the candidate plays for the
// team of a club of another nation (a region, no continent). He is eligible at the first club (the tables
// find no rule against him, and its region is his nationality's) and not at the second (club 129 against
// his nationality's entry 135 is an excluded pair, and his present club's entry lies on no continent). The
// table owner of G 0x580ec28 (an earlier share's object) gains its sorted rows, among them one of the
// first club's id whose sub-rows name other nations. A second person without a team moves between two
// cities of his own nation (one city's first coordinate is 0.0: no distance is measured; all four
// non-zero: the distance refuses; one city: no term), and between clubs of three continents: to a club on
// a continent weighed below the other club's (the score stays), and to one whose other continent has no
// weight (id 5: the secondary competition's points count), and to a club on a continent whose entry seeds
// it into its own secondary competition (the points scaled), which the person evaluator's secondary term
// weighs too. The world records the answers, worked out by
// hand from the routines' rules.
namespace tessary::testkit::synthetic {

enum class EligibilityRoutine {
    ClubNationFinance,
    ClubCityNationality,
    ClubNationState,
    ClubRecordsSecondary,
};
std::string_view eligibility_routine_name(EligibilityRoutine routine);

// One recorded answer: the routine, its arguments and its answer (booleans as 0 or 1, scores as signed
// numbers) or the refusal's text. The context is the person's and the club's, on the world's date, with the
// world's module base, mode 0 and the fifth argument given. Arguments:
// - club_nation_finance: the person's full object and the club;
// - club_city_nationality: the person, the club, the other club and the score (signed 32 bits);
// - club_nation_state: the person, the club, the other club, the score, the state cell's known word and
//   value, and the fifth argument;
// - club_records_secondary: the person, the club, the fifth argument, the kind, the cache state and the
//   score.
struct EligibilityCase {
    EligibilityRoutine routine = EligibilityRoutine::ClubNationFinance;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::optional<std::int64_t> value;
    std::string refusal; // when there is no value
};

// Lays out the objects and gives the recorded cases, today being the day word and year stored at
// G 0x57ca3b8. Runs after every other share: it needs the table owner at G 0x580ec28, and writes the
// continental weight tables 0x5046128 and 0x5046158 when no earlier share has.
std::vector<EligibilityCase> lay_out_eligibility_world(ImageBuilder& builder, GameWriter& writer,
                                                       G1StoredDate today);

} // namespace tessary::testkit::synthetic
