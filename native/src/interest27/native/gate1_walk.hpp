#pragma once

#include <cstdint>

#include "interest27/native/gate1_objects.hpp"
#include "interest27/native/refusal.hpp"

// The last stage of Gate 1: the game's walk over the club the person would join, its first team and that
// team's owner, the person's own club and team, and a handful of game globals. It lets the pairing
// through (0), rejects it (1), or refuses with the label of the game branch it does not follow. Every
// field and global is read where a step names it, so values several steps use are read again each time.
namespace tessary::interest27::native {

Ported<std::uint8_t> gate1_walk(const Gate1Context& context, std::uint64_t club, std::uint64_t sub_object);

} // namespace tessary::interest27::native
