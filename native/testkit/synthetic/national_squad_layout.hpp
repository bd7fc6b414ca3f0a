#pragma once

#include <cstdint>
#include <vector>

#include "synthetic/person_layout.hpp"

// A national side's squad object: the class pointer and a vector of member person pointers.
namespace tessary::testkit::synthetic {

// A squad object of the given class whose member vector holds `members` (each a person object or an
// anchor); gives the object's address.
std::uint64_t lay_out_national_squad(GameWriter& writer, std::uint64_t class_pointer,
                                     const std::vector<std::uint64_t>& members);

} // namespace tessary::testkit::synthetic
