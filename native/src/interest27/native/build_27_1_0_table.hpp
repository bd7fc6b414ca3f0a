#pragma once

#include "interest27/native/build_profile.hpp"

// The translation table of game 27.1.0 (Steam 26620374): (reference RVA, 27.1.0 RVA) for the functions,
// constants, globals and tables the ported routines name. It follows from comparing the two builds of the
// game module; this build knows only the rows below, the rest are dropped in here as they are derived. The
// rows may stand in any order (the profile sorts them when it is compiled); a key repeated in either
// direction fails the compilation.
namespace tessary::interest27::native::build_27_1_0 {

inline constexpr RvaPair ROWS[] = {
    {0x1001f0, 0xfd410},    // lowest reference RVA of the table
    {0x3199e0, 0x31e3a0},   // expected target of a job object's slot 0x50
    {0x5ff2e0, 0x60baf0},   // person slot 0x3f0 target of a person without a job
    {0xfa79b0, 0xfde8a0},   // expected target of the person age slot 0x130
    {0x166a930, 0x16b37e0}, // person date-of-birth slot 0x1b0, first class family
    {0x3b55a70, 0x3b9c3a0}, // person date-of-birth slot 0x1b0, second class family
    {0x4c074f4, 0x4c60994}, // float constant read by the nation adjustment
    {0x504668c, 0x50abf1c}, // jump table of the manager details
    {0x57ca3b8, 0x58268e0}, // game global: today's day of the year
    {0x57ca3ba, 0x58268e2}, // game global: today's year
    {0x581c351, 0x5879199}, // game global byte read by the competition entry of a club's first team
    {0x5820e20, 0x587bec8}, // game global byte that switches table and city lookups
    {0x58333e0, 0x588ed48}, // highest reference RVA of the table
};

} // namespace tessary::interest27::native::build_27_1_0
