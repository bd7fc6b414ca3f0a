#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club nation state term and its lookups. Each routine's arguments are
// those after the memory source, the module base and the context, in the routine's order:
// club_nation_state OTHER_CLUB KNOWN,VALUE SCORE (on the ctx line's context; the nation state cell as one
// word), continent_seeding_competition CLUB, competition_reputation_points COMPETITION, scale_by_k VALUE
// ALTERNATIVE (0 or 1). club_nation_state answers the score, then the cell as the term left it (its known
// word, then its value); continent_seeding_competition the competition in hexadecimal; the others a signed
// number.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader club_nation_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
