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
//   classify NAME        answers `family N`, the imported function's family
//   imports BASE         the import map of the module at BASE (this memory as both the image's readers):
//                        `imports` and ` 0x...:FAMILY` per entry in ascending address order
//   tls BASE             its TLS template: `tls LENGTH HEX`
//                        (both answer `failed ` and the image reader's text on an error)
//   score_args CANDIDATE W0 W1 W2 W3
//                        the score arguments on a fresh machine: `args 0x... 0x... 0x...`
// The run configuration of the enumerate lines that follow (RVAs relative to the module; answers nothing;
// whatever is not given is 0 or empty):
//   facts wall START END | facts alloc|identity|draw|tls_flag RVA | facts never|plain RVA (adds to the list)
//   stub value RVA options O1,O2,... [memo]
//   stub bool RVA options O1,O2,... sites S1,S2,...
//   stub branch RVA TAKEN FALL
//   stub int RVA options O1,O2,... sites RVA:CHECK:LIMIT,...   (stubs in the order given)
//   template LENGTH      a zero TLS template of that length: non-plain runs (plain without one)
//   thread MAIN_ID TLS_INDEX TLS_WORD
//   enumerate ENTRY_RVA [ARG...]
//                        enumerate_paths over the memory as it stands (a fresh page source, the module in
//                        force, its own import map or none when it has no readable import directory, no
//                        time limit, 64 paths and 256 outcomes per pass, no observations or captures) with
//                        the arguments given: `enumeration N complete` (or `truncated`), then ` | ` and each
//                        outcome's result as `call` answers it
// Every 4 KiB page a memory line wrote a byte of is readable, zero where nothing was written; every other
// address is unreadable.
namespace tessary::testkit {

// Runs the script: one answer line on `out` for each line that answers. A malformed or unknown line writes
// `error N: ...` (N its line number) on `err` and ends the run; the answer is the exit status, 2 then, else
// 0.
int run_memory_probe_script(std::istream& script, std::ostream& out, std::ostream& err);

} // namespace tessary::testkit
