#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plausible_read.hpp"

// Machine code for the interpreter's tests: the routines of testkit/routines/*.S, assembled by the build
// and linked at the address each file's first line names, so that their RIP-relative operands and calls
// are right where a test places them.
namespace tessary::testkit {

struct AssembledSymbol {
    std::string_view name;
    std::uint64_t address = 0;
};

struct AssembledRoutine {
    std::string_view name; // the file's stem: "basic" for routines/basic.S
    std::uint64_t address = 0;
    std::span<const std::uint8_t> bytes;
    std::span<const AssembledSymbol> symbols;

    // The address of a label of the file; panics when it has no such label.
    std::uint64_t symbol(std::string_view label) const;
    // The bytes from a label to the file's next label (or to its end).
    std::span<const std::uint8_t> label_bytes(std::string_view label) const;
};

// The routines of routines/<file_stem>.S; panics when there is no such file.
const AssembledRoutine& assembled_routine(std::string_view file_stem);

// Writes the routine's bytes at its address.
void place(SegmentMemory& memory, const AssembledRoutine& routine);
// Writes the bytes of one label (to the next label) at `address`: position-independent code only.
void place_label(SegmentMemory& memory, const AssembledRoutine& routine, std::string_view label,
                 std::uint64_t address);

} // namespace tessary::testkit
