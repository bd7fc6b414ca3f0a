#pragma once

#include <istream>
#include <ostream>

// The script engine of memory_probe: the interpreter run over memory that a script lays out.
//
// One line each, words separated by blanks; empty lines and lines whose first word begins with `#` are
// ignored. Numbers are decimal (a leading `-` allowed) or `0x` hexadecimal. Lines take effect in order:
//   TYPE ADDRESS VALUE   TYPE one of u8 u16 u32 u64 i8 i16 i32 i64 f32 f64 bytes; ADDRESS a number or
//                        `base+N`; VALUE an integer in the type's range, a decimal number or `nan` (f32,
//                        f64), or an even number of hexadecimal digits (bytes). Stored little-endian.
//   module BASE SIZE     the game module from this line on (before the first: 0x180000000, 0x6000000)
//   call ADDRESS [ARG...] runs the code at ADDRESS on a fresh machine over the memory as it stands and
//                        answers `rax 0x...` or `stop ` and the stop's text form
// Every 4 KiB page a memory line wrote a byte of is readable, zero where nothing was written; every other
// address is unreadable.
namespace tessary::testkit {

// Runs the script: one answer line on `out` for each line that answers. A malformed or unknown line writes
// `error N: ...` (N its line number) on `err` and ends the run; the answer is the exit status, 2 then, else
// 0.
int run_memory_probe_script(std::istream& script, std::ostream& out, std::ostream& err);

} // namespace tessary::testkit
