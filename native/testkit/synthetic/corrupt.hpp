#pragma once

#include <cstdint>

#include "synthetic/image.hpp"

// A heap as memory errors and a game mid-write leave it, for reading a world that is not what it claims.
namespace tessary::testkit::synthetic {

struct Corruption {
    std::uint64_t seed = 1;
    // The share of the heap's 8-byte slots overwritten, 0 to 1.
    double rate = 0;
};

// Overwrites a share of the image's heap slots (never the module), each with one of: random bytes, a
// pointer to anywhere (inside the heap, just outside it, or wild), a pointer back to the slot itself, or a
// length far beyond any real one in the slot's low half. Deterministic for given options; gives how many
// slots changed.
std::uint64_t corrupt_heap(GameImage& image, const Corruption& corruption);

} // namespace tessary::testkit::synthetic
