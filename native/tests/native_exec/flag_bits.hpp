#pragma once

#include <cstdint>
#include <string>

#include "native_exec/machine.hpp"

// The six flags written as a row of 0s and 1s in the tests' tables.
namespace tessary::native_exec::testing {

struct FlagBits {
    int cf, pf, af, zf, sf, of;
};

inline Flags flags_of(FlagBits bits) {
    Flags flags;
    flags.cf = static_cast<std::uint8_t>(bits.cf);
    flags.pf = static_cast<std::uint8_t>(bits.pf);
    flags.af = static_cast<std::uint8_t>(bits.af);
    flags.zf = static_cast<std::uint8_t>(bits.zf);
    flags.sf = static_cast<std::uint8_t>(bits.sf);
    flags.of = static_cast<std::uint8_t>(bits.of);
    return flags;
}

inline std::string describe(const Flags& f) {
    return "cf" + std::to_string(f.cf) + " pf" + std::to_string(f.pf) + " af" + std::to_string(f.af) + " zf" +
           std::to_string(f.zf) + " sf" + std::to_string(f.sf) + " of" + std::to_string(f.of);
}

} // namespace tessary::native_exec::testing
