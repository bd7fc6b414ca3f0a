#pragma once

#include <cstddef>
#include <cstdint>

#include "assembled_routines.hpp"

namespace tessary::testkit {

// An assembled routine mapped executable at its own address in this process, for cross-checking the
// interpreter against the processor. Routines called this way are linked in high memory (0x500000000000
// and up), clear of the sanitizer's shadow memory. Panics when the address range is taken; unmapped on
// destruction.
class NativeCode {
public:
    explicit NativeCode(const AssembledRoutine& routine);
    ~NativeCode();
    NativeCode(const NativeCode&) = delete;
    NativeCode& operator=(const NativeCode&) = delete;

    // Calls the code at `address` (inside the routine's bytes) with the game's calling convention (the
    // Windows x64 one: arguments in RCX, RDX, R8, R9); its RAX.
    std::uint64_t call(std::uint64_t address, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0,
                       std::uint64_t d = 0) const;

private:
    std::uint64_t start_ = 0; // the routine's bytes
    std::uint64_t end_ = 0;
    void* mapping_ = nullptr; // whole pages around them
    std::size_t mapping_size_ = 0;
};

} // namespace tessary::testkit
