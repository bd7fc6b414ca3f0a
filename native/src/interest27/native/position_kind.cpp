#include "interest27/native/position_kind.hpp"

namespace tessary::interest27::native {

Ported<void> position_kind_refinement(const reader::MemorySource&, std::uint64_t, StagePosition&,
                                      std::uint64_t, std::uint64_t) {
    return refuse("position_kind_refinement not ported");
}

} // namespace tessary::interest27::native
