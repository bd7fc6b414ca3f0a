#pragma once

// The game module as the interpreter's set-up reads it when a test arms the interpreter: its PE headers, an
// import of memset, a TLS template of the size the thread model needs and the three game variables.

#include <cstdint>
#include <string>
#include <vector>

#include "plausible_read.hpp"

namespace armed_module {

inline constexpr std::uint64_t MODULE_SIZE = 0x6000000;
inline constexpr std::uint32_t MAIN_THREAD_RVA = 0x4000, TLS_INDEX_RVA = 0x4004, TLS_WORD_RVA = 0x4008;

inline void lay_out_armed_module(tessary::testkit::SegmentMemory& m, std::uint64_t module) {
    m.write_u32(module + 0x3c, 0x80);
    m.write_u64(module + 0x80 + 0x30, module);
    m.write_u32(module + 0x80 + 0x50, static_cast<std::uint32_t>(MODULE_SIZE));
    m.write_u32(module + 0x80 + 0x90, 0x2000);
    m.write_u32(module + 0x80 + 0xd0, 0x3000);
    m.write_u32(module + 0x2000, 0x2100);
    m.write_u32(module + 0x2010, 0x2200);
    m.write_u64(module + 0x2100, 0x2300);
    m.write_bytes(module + 0x2302, std::string("memset\0", 7));
    m.write_u64(module + 0x2200, 0x7ff000001000);
    m.write_u64(module + 0x3000, module + 0x5000);
    m.write_u64(module + 0x3008, module + 0x5000 + 2304);
    m.write(module + 0x5000, std::vector<std::uint8_t>(2304, 0));
    m.write_u32(module + MAIN_THREAD_RVA, 1);
    m.write_u32(module + TLS_INDEX_RVA, 0);
    m.write_u32(module + TLS_WORD_RVA, 0);
}

} // namespace armed_module
