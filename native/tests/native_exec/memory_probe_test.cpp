/*
 * Feeds text scripts to the memory probe and checks its output, its error text and its exit
 * status. Scripts set memory and modules, then call assembled routines, read image tables,
 * enumerate outcomes or ask port routines, and each line sees the state left by the lines before
 * it. Stops, failures and refusals are ordinary answers with status 0, while a malformed line
 * prints its line number to the error text and ends the run with status 2. The routines come from
 * assembled fixtures whose bytes a script must place before it calls them.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "assembled_routines.hpp"
#include "interest27/native/build_profile.hpp"
#include "memory_probe_run.hpp"
#include "memory_probe_script.hpp"

namespace memory_probe_test {

namespace {

using memory_probe_run::ProbeRun;
using memory_probe_run::run;
using tessary::testkit::assembled_routine;
using tessary::testkit::AssembledRoutine;

// The line that lays the routine's bytes out at its address.
std::string bytes_line(const AssembledRoutine& routine, std::uint64_t address) {
    // Each byte takes exactly two digits, so 5 becomes "05". Without the padding the string could
    // have an odd length, which the bytes line rejects, or shift the bytes after it.
    std::string hex;
    for (std::uint8_t byte : routine.bytes)
        hex += fmt::format("{:02x}", byte);
    return fmt::format("bytes {:#x} {}\n", address, hex);
}

// Holds the small load routines, one for each width, that let a test see memory as interpreted
// code reads it.
const AssembledRoutine& loads() {
    return assembled_routine("loads");
}
// Gives an absolute address, valid only while the bytes sit where they were linked. A case that
// moves the module has to use base+N instead.
std::string at(std::string_view label) {
    return fmt::format("{:#x}", loads().symbol(label));
}

// Every case starts with the loads placed where they were linked, inside the default module.
TEST(MemoryProbe, MemoryLinesAsTheInterpretedCodeReadsThem) {
    struct Case {
        const char* label;
        std::string lines;
        std::string answers;
    };
    // Each string is the start of a call line; the cases append the address to load from as the
    // first argument.
    const std::string u64 = "call " + at("load_u64");
    const std::string u32 = "call " + at("load_u32");
    const std::string u16 = "call " + at("load_u16");
    const std::string u8 = "call " + at("load_u8");
    // The answer is the whole of rax, so narrow loads show zero-extended: i8 -128 reads back as
    // 0x80. In the overlap case a u8 at offset 1 and a u16 at offset 6 replace three bytes of
    // 0x11, giving 0x3333111111112211. Across the page boundary, 1 at ...ffc and 2 at ...1000 lie
    // four bytes apart, so a u64 from ...ffc is 0x200000001. The five arguments 1, 2, 3, 4 and -11
    // add up to -1. For the moved module the load bytes are written a second time, under the new
    // base.
    const Case cases[] = {
        {"u8 and u16 at their largest",
         "u8 0x180100000 255\nu16 0x180100010 0xffff\n" + u8 + " 0x180100000\n" + u16 + " 0x180100010\n",
         "rax 0xff\nrax 0xffff\n"},
        {"u32 and u64",
         "u32 0x180100000 4294967295\nu64 0x180100008 0x1122334455667788\n" + u32 + " 0x180100000\n" + u64 +
             " 0x180100008\n",
         "rax 0xffffffff\nrax 0x1122334455667788\n"},
        {"signed types at their bounds, two's complement",
         "i8 0x180100000 -128\ni16 0x180100002 -2\ni32 0x180100004 -2147483648\ni64 0x180100008 -1\n"
         "i8 0x180100010 127\ni64 0x180100018 9223372036854775807\n" +
             u8 + " 0x180100000\n" + u16 + " 0x180100002\n" + u32 + " 0x180100004\n" + u64 +
             " 0x180100008\n" + u8 + " 0x180100010\n" + u64 + " 0x180100018\n",
         "rax 0x80\nrax 0xfffe\nrax 0x80000000\nrax 0xffffffffffffffff\nrax 0x7f\nrax 0x7fffffffffffffff\n"},
        {"little-endian",
         "u32 0x180100000 0x11223344\n" + u8 + " 0x180100000\n" + u8 + " 0x180100003\n" + u16 +
             " 0x180100001\n",
         "rax 0x44\nrax 0x11\nrax 0x2233\n"},
        {"a later line wins byte by byte",
         "u64 0x180100000 0x1111111111111111\nu8 0x180100001 0x22\n"
         "u16 0x180100006 0x3333\n" +
             u64 + " 0x180100000\n",
         "rax 0x3333111111112211\n"},
        {"zero wherever no line wrote, across a page boundary",
         "u8 0x180100ffc 1\nu8 0x180101000 2\n" + u64 + " 0x180100ffc\n" + u64 + " 0x180100ff8\n",
         "rax 0x200000001\nrax 0x100000000\n"},
        {"f32",
         "f32 0x180100000 -1.5\nf32 0x180100004 3.0e9\nf32 0x180100008 nan\nf32 0x18010000c 0\n" + u32 +
             " 0x180100000\n" + u32 + " 0x180100004\n" + u32 + " 0x180100008\n" + u32 + " 0x18010000c\n",
         "rax 0xbfc00000\nrax 0x4f32d05e\nrax 0x7fc00000\nrax 0x0\n"},
        {"f64",
         "f64 0x180100000 -1.5\nf64 0x180100008 3.0e9\nf64 0x180100010 nan\nf64 0x180100018 .25e-1\n" + u64 +
             " 0x180100000\n" + u64 + " 0x180100008\n" + u64 + " 0x180100010\n" + u64 + " 0x180100018\n",
         "rax 0xbff8000000000000\nrax 0x41e65a0bc0000000\nrax 0x7ff8000000000000\nrax 0x3f9999999999999a\n"},
        {"bytes in order, either case", "bytes 0x180100000 0102aBcD\n" + u32 + " 0x180100000\n",
         "rax 0xcdab0201\n"},
        {"base+N", "u32 base+0x100000 7\ncall base+0x1000 0x180100000\n", "rax 0x7\n"},
        {"base+N after a module line",
         bytes_line(loads(), 0x200000001000) + "module 0x200000000000 0x10000\nu32 base+0x8000 9\n"
                                               "call base+0x1000 0x200000008000\n",
         "rax 0x9\n"},
        {"decimal and negative arguments, the fifth on the stack",
         "call " + at("sum_five") + " 1 2 3 4 -11\n", "rax 0xffffffffffffffff\n"},
        {"comments and empty lines answer nothing",
         "\n   \n# a comment\n  #another 1 2\n\t\nu8 0x180100000 5\n" + u8 + " 0x180100000\n", "rax 0x5\n"},
        {"blanks of any width", "u8\t0x180100000    6  \n  " + u8 + "\t 0x180100000\r\n", "rax 0x6\n"},
    };
    std::string prelude = bytes_line(loads(), loads().address);
    // Each case is a script of its own, so it must write all the memory it reads. The label is
    // traced because the cases share one set of expectations.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeRun result = run(prelude + c.lines);
        EXPECT_EQ(result.out, c.answers);
        // A correct answer is not enough: the error text has to stay empty as well.
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST(MemoryProbe, CallLinesAnswerTheStopOfARunThatEnds) {
    std::string prelude = bytes_line(loads(), loads().address);
    struct Case {
        const char* label;
        std::string lines;
        std::string answers;
    };
    // The address of the instruction that the interpreter does not support, which the stop reports
    // in decimal.
    const std::uint64_t refused = loads().symbol("refused");
    // Addresses inside a stop are decimal, unlike the hexadecimal of rax, so the expected text
    // formats them with a bare {}. Moving the module to 0x190000000 leaves load_u8 written but
    // outside it, which stops as External. Code at an address no line wrote, inside the module,
    // stops as Fault, just as a data read from an unwritten page does.
    const Case cases[] = {
        {"a refused instruction", "call " + at("refused") + "\n",
         fmt::format("stop Unsupported(\"Ud2\", {})\n", refused)},
        {"a read of a page no line wrote", "call " + at("load_u8") + " 0x180200000\n",
         fmt::format("stop Fault({})\n", 0x180200000)},
        {"code outside the module", "module 0x190000000 0x1000\ncall " + at("load_u8") + " 0x180001000\n",
         fmt::format("stop External({})\n", loads().symbol("load_u8"))},
        {"code where no line wrote", "call 0x180300000\n", fmt::format("stop Fault({})\n", 0x180300000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeRun result = run(prelude + c.lines);
        EXPECT_EQ(result.out, c.answers);
        EXPECT_EQ(result.status, 0);
    }
}

TEST(MemoryProbe, EachCallRunsOverTheMemoryAsItStandsThen) {
    // The same call text is used three times, so only the memory lines between can change the
    // answer: a fault while the page is unwritten, then 1, then 2. The fault does not end the
    // script.
    std::string load = "call " + at("load_u32") + " 0x180100000\n";
    ProbeRun result = run(bytes_line(loads(), loads().address) + load + "u32 0x180100000 1\n" + load +
                          "u32 0x180100000 2\n" + load);
    EXPECT_EQ(result.out, fmt::format("stop Fault({})\nrax 0x1\nrax 0x2\n", 0x180100000));
    EXPECT_EQ(result.status, 0);
}

TEST(MemoryProbe, AMalformedLineEndsTheRunWithItsLineNumberAfterTheAnswersBeforeIt) {
    struct Case {
        std::string line;
        std::string error;
    };
    // The pairs sit just past the limits: 256 for u8, -129 for i8, 65536 for u16. A hexadecimal
    // value is taken by its number and not by its bits, so i8 refuses 0xff although it fits in one
    // byte. Addresses are checked for wrapping too: two bytes at the last address would pass the
    // top. A comment is only allowed on a line of its own, so "#note" after a value is an
    // unexpected word. Line types and "nan" are case-sensitive.
    const Case cases[] = {
        {"frob 1 2", "unknown line type \"frob\""},
        {"U8 0x180100000 1", "unknown line type \"U8\""},
        {"u8 0x180100000", "u8 needs an address and a value"},
        {"u8 0x180100000 1 #note", "unexpected word \"#note\" after the value"},
        {"u8 0x180100000 256", "256 is out of range for u8"},
        {"u8 0x180100000 -1", "-1 is out of range for u8"},
        {"u16 0x180100000 65536", "65536 is out of range for u16"},
        {"u32 0x180100000 0x100000000", "0x100000000 is out of range for u32"},
        {"u64 0x180100000 18446744073709551616", "18446744073709551616 does not fit in 64 bits"},
        {"i8 0x180100000 128", "128 is out of range for i8"},
        {"i8 0x180100000 0xff", "0xff is out of range for i8"},
        {"i8 0x180100000 -129", "-129 is out of range for i8"},
        {"i64 0x180100000 9223372036854775808", "9223372036854775808 is out of range for i64"},
        {"i64 0x180100000 -9223372036854775809", "-9223372036854775809 is out of range for i64"},
        {"u8 0x180100000 12x", "\"12x\" is not a number"},
        {"u8 0x180100000 0x", "\"0x\" is not a number"},
        {"u8 0x180100000 -0x1", "\"-0x1\" is not a number"},
        {"u8 0x180100000 --1", "\"--1\" is not a number"},
        {"u8 0x180100000 +1", "\"+1\" is not a number"},
        {"u8 0X10 1", "\"0X10\" is not a number"},
        {"u8 -16 1", "an address cannot be negative (-16)"},
        {"u8 base+-1 1", "an offset from the base cannot be negative (-1)"},
        {"u8 base+ 1", "\"\" is not a number"},
        {"u8 base 1", "\"base\" is not a number"},
        {"u8 base+0xffffffffffffffff 1", "base+0xffffffffffffffff passes the top of the address space"},
        {"u16 0xffffffffffffffff 1", "2 bytes at 0xffffffffffffffff pass the top of the address space"},
        {"f32 0x180100000 inf", "\"inf\" is not a decimal number or nan"},
        {"f32 0x180100000 NaN", "\"NaN\" is not a decimal number or nan"},
        {"f64 0x180100000 0x10", "\"0x10\" is not a decimal number or nan"},
        {"f64 0x180100000 +1.5", "\"+1.5\" is not a decimal number or nan"},
        {"f64 0x180100000 1.5e", "\"1.5e\" is not a decimal number or nan"},
        {"f64 0x180100000 1.2.3", "\"1.2.3\" is not a decimal number or nan"},
        {"f32 0x180100000 3.5e38", "3.5e38 is out of range for f32"},
        {"f64 0x180100000 1e309", "1e309 is out of range for f64"},
        {"bytes 0x180100000 123", "\"123\" is not an even number of hexadecimal digits"},
        {"bytes 0x180100000 0x12", "\"0x12\" is not an even number of hexadecimal digits"},
        {"bytes 0x180100000 zz", "\"zz\" is not an even number of hexadecimal digits"},
        {"module 0x180000000", "module needs a base and a size"},
        {"module 1 2 3", "unexpected word \"3\" after the module's size"},
        {"module -1 2", "the module's base cannot be negative (-1)"},
        {"module 0xffffffffffffffff 2", "the module's end passes the top of the address space"},
        {"call", "call needs an address"},
        {"call 12x", "\"12x\" is not a number"},
        {"call 0x180001000 -9223372036854775809", "-9223372036854775809 does not fit in 64 bits"},
    };
    // Two answers, a comment and an empty line before the malformed one (line 6); the line after it never
    // runs.
    std::string before = bytes_line(loads(), loads().address) + "u8 0x180100000 7\n# note\n\n" + "call " +
                         at("load_u8") + " 0x180100000\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProbeRun result = run(before + c.line + "\ncall " + at("load_u8") + " 0x180100000\n");
        // One answer shows both halves of the rule: the call before the error has been printed,
        // and the identical call after it has not run.
        EXPECT_EQ(result.out, "rax 0x7\n");
        EXPECT_EQ(result.err, "error 6: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
}

TEST(MemoryProbe, AScriptWithoutAnswersSucceedsSilently) {
    // Memory and module lines change state but print nothing. The last two scripts also end
    // without a newline, which must not turn the last line into an error.
    for (std::string script : {"", "\n\n", "# only a comment", "u8 1 2\nmodule 0x1000 0x1000"}) {
        SCOPED_TRACE(script);
        ProbeRun result = run(script);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

} // namespace

} // namespace memory_probe_test

namespace memory_probe_test {

namespace {

using tessary::testkit::assembled_routine;
using tessary::testkit::AssembledRoutine;

// Has to equal the probe's module base before any module line, because the image and enumeration
// scripts combine base+N with RVAs taken from this value.
constexpr std::uint64_t PROBE_BASE = 0x180000000;

const AssembledRoutine& enumeration() {
    return assembled_routine("enumeration");
}
// A label of enumeration.S as an RVA of the default module.
std::string rva(std::string_view label) {
    // Enumerate, facts and stub lines take offsets from the module base and not addresses, so a
    // label linked at 0x180001000 is written as 0x1000.
    return fmt::format("{:#x}", enumeration().symbol(label) - PROBE_BASE);
}

// The lines of a PE image at the default module: headers, then an import directory of one descriptor
// whose names are sqrt, an import by ordinal and NoSuchFunction, and whose slots are at base+0x2200, unless
// `slots_rva` names another place (the slots' contents are then that place's).
std::string import_image(std::uint64_t slots_rva = 0x2200, std::string names = "") {
    // The headers follow the 64-bit PE layout. With the PE signature at 0x80 the optional header
    // starts at 0x98 and its data directories at 0x108; each entry has 8 bytes, so the import
    // entry, the second, is at 0x110. The lookup table at 0x2100 holds two name references and,
    // between them, an entry with the top bit set, which marks an import by ordinal.
    std::string lines =
        "u32 base+0x3c 0x80\nu32 base+0x110 0x2000\n"       // e_lfanew, import directory
        "u32 base+0x2000 0x2100\n" +                        // OriginalFirstThunk
        fmt::format("u32 base+0x2010 {:#x}\n", slots_rva) + // FirstThunk
        "u64 base+0x2100 0x2300\nu64 base+0x2108 0x8000000000000005\nu64 base+0x2110 0x2320\n";
    // The references point to 0x2300 and 0x2320, but the text starts two bytes later because a
    // 16-bit hint precedes each name. Names passed in by a caller have to keep to 0x2302 and
    // 0x2322.
    if (names.empty())
        names = "bytes base+0x2302 7371727400\nbytes base+0x2322 4e6f5375636846756e6374696f6e00\n";
    lines += names;
    // Only the default place gets slot values. With another place the memory there is already
    // written, and filling it here would overwrite the routine bytes around the slots.
    if (slots_rva == 0x2200)
        lines += "u64 base+0x2200 0x7ff000001000\nu64 base+0x2208 0x7ff000002000\nu64 base+0x2210 "
                 "0x7ff000003000\n";
    return lines;
}

TEST(MemoryProbe, ClassifyAnswersTheImportsFamily) {
    // The lookup is by exact name: "Sqrt" falls into family 41 together with malloc, whereas
    // "sqrt" is 22. No module or memory is needed for it.
    ProbeRun result =
        run("classify sqrt\nclassify sinf\nclassify GetCurrentThreadId\nclassify Sqrt\nclassify malloc\n");
    EXPECT_EQ(result.out, "family 22\nfamily 0\nfamily 33\nfamily 41\nfamily 41\n");
    EXPECT_EQ(result.status, 0);
}

TEST(MemoryProbe, ImageLinesReadTheModulesImportsAndTlsTemplate) {
    struct Case {
        const char* label;
        std::string lines;
        std::string answers;
    };
    // The directory entry at 0x150 is the tenth, 0x108 + 9 x 8. The start and end inside the
    // directory are absolute addresses, not RVAs, and lie four bytes apart; with the zero fill of
    // 2 at +0x20 the template is 6 bytes, aabbccdd0000.
    const std::string tls_directory = "u32 base+0x3c 0x80\nu32 base+0xd0 0x10000\nu32 base+0x150 0x3000\n"
                                      "u64 base+0x3000 0x180003100\nu64 base+0x3008 0x180003104\n"
                                      "u32 base+0x3020 2\nbytes base+0x3100 aabbccdd\n";
    // Of the three default imports only the first is listed, since the ordinal and the unknown
    // name are left out. In the case with two modelled names a later u64 line moves the first slot
    // to 0x7ff000009000, above the third, so the output shows sorting by address and not by table
    // order. Without headers the first read, at base+0x3c, is the one that fails.
    const Case cases[] = {
        {"named imports only, in ascending address order", import_image() + "imports 0x180000000\n",
         "imports 0x7ff000001000:22\n"},
        {"base+N", import_image() + "imports base+0\n", "imports 0x7ff000001000:22\n"},
        {"two modelled names, ascending by address",
         import_image(0x2200, "bytes base+0x2302 6d656d63707900\nbytes base+0x2322 73696e6600\n") +
             "u64 base+0x2200 0x7ff000009000\nimports 0x180000000\n",
         "imports 0x7ff000003000:0 0x7ff000009000:30\n"},
        {"no import directory", "u32 base+0x3c 0x80\nimports 0x180000000\n", "failed no import directory\n"},
        {"no headers", "imports 0x180000000\n", "failed image read 0x18000003c\n"},
        {"the template and its zero fill", tls_directory + "tls 0x180000000\n", "tls 6 aabbccdd0000\n"},
        {"no TLS directory", "u32 base+0x3c 0x80\ntls 0x180000000\n", "failed no TLS directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeRun result = run(c.lines);
        EXPECT_EQ(result.out, c.answers);
        // A "failed" line is an answer like the others, so these cases expect empty error text and
        // status 0 too.
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST(MemoryProbe, ScoreArgsAreTheThreeBlocksOfAFreshMachine) {
    // Every call its own machine: the second answers the same blocks.
    ProbeRun result = run("score_args 5 1 2 3 4\nscore_args -1 0 0 0 0x10\n");
    // The blocks are 0x40 and 0x10 bytes apart. Neither the candidate nor the context words affect
    // the addresses, so 5 and -1 expect the same line, and a second call that reused the first
    // one's machine would show higher addresses.
    const std::string args = "args 0x6f2000000000 0x6f2000000040 0x6f2000000050\n";
    EXPECT_EQ(result.out, args + args);
    EXPECT_EQ(result.status, 0);
}

// The 65 options 0 to 64, and the answer of their 64 outcomes.
std::string many_options() {
    // The 0 is written without a comma in front and the loop adds ",1" to ",64", because an empty
    // option is rejected as not a number.
    std::string options = "0";
    for (int i = 1; i <= 64; ++i)
        options += fmt::format(",{}", i);
    return options;
}
std::string sixty_four_outcomes() {
    // Enumeration stops after 64 outcomes, so the outcomes are 0 to 0x3f and option 64 never
    // shows; "truncated" stands where a finished run says "complete".
    std::string answer = "enumeration 64 truncated";
    for (int i = 0; i < 64; ++i)
        answer += fmt::format(" | rax {:#x}", i);
    return answer + "\n";
}

TEST(MemoryProbe, EnumerateRunsTheConfigurationGivenBeforeIt) {
    struct Case {
        const char* label;
        std::string lines;
        std::string answer;
    };
    const std::string vs = rva("value_stub"), bs = rva("bool_stub"), br = rva("branch_stub");
    // Switches a run to non-plain. The length is the smallest that works: with 2303, one byte
    // less, the run stops with "TLS template too small".
    const std::string non_plain = "template 2304\n";
    // Outcomes are listed in the order explored: the first option first and, for a branch, the
    // fall target before the taken one. A value stub with options 1,2 that is asked twice gives 2
    // x 2 = 4 results of the form 100 x first + second: 101, 102, 201, 202. With memo the second
    // question repeats the first choice, leaving 101 and 202. For the int stub, limit 3 lets
    // option 3 through and stops option 4. A plain run ignores a stub that no "facts plain" line
    // names, so its real bytes run into Ud2.
    const Case cases[] = {
        {"no choice, plain", "enumerate " + rva("no_choice") + "\n", "enumeration 1 complete | rax 0x2a\n"},
        {"no choice, non-plain", non_plain + "enumerate " + rva("no_choice") + "\n",
         "enumeration 1 complete | rax 0x2a\n"},
        {"the arguments", "enumerate " + rva("second_argument") + " 1 -2 3\n",
         "enumeration 1 complete | rax 0xfffffffffffffffe\n"},
        {"a branch stub of plain runs, the fall target first",
         "facts plain " + br + "\nstub branch " + br + " " + rva("branch_taken") + " " + rva("branch_fall") +
             "\nenumerate " + rva("through_branch") + "\n",
         "enumeration 2 complete | rax 0x2 | rax 0x1\n"},
        {"a branch stub plain runs do not model",
         "stub branch " + br + " " + rva("branch_taken") + " " + rva("branch_fall") + "\nenumerate " +
             rva("through_branch") + "\n",
         fmt::format("enumeration 1 complete | stop Unsupported(\"Ud2\", {})\n",
                     enumeration().symbol("branch_stub"))},
        {"a value stub asked twice",
         "facts plain " + vs + "\nstub value " + vs + " options 1,2\nenumerate " + rva("two_values") + "\n",
         "enumeration 4 complete | rax 0x65 | rax 0x66 | rax 0xc9 | rax 0xca\n"},
        {"a memoised value stub asked twice",
         "facts plain " + vs + "\nstub value " + vs + " options 1,2 memo\nenumerate " + rva("two_values") +
             "\n",
         "enumeration 2 complete | rax 0x65 | rax 0xca\n"},
        {"65 leaves",
         "facts plain " + vs + "\nstub value " + vs + " options " + many_options() + "\nenumerate " +
             rva("one_value") + "\n",
         sixty_four_outcomes()},
        {"a marked bool stub",
         non_plain + "stub bool " + bs + " options 5,9 sites " + rva("bool_result_site") + "\nenumerate " +
             rva("bool_result") + "\n",
         "enumeration 2 complete | rax 0x5 | rax 0x9\n"},
        {"a bool stub's unlisted call site",
         non_plain + "stub bool " + bs + " options 5,9 sites " + rva("bool_ignored_site") + "," +
             rva("bool_chain_site") + "\nenumerate " + rva("bool_result") + "\n",
         "enumeration 1 complete | stop Hook(\"protected bool stub: unmodelled call site\")\n"},
        {"an int stub's limit",
         non_plain + "stub int " + vs + " options 3,4 sites " + rva("bool_result_site") + ":0:0," +
             rva("one_value_site") + ":1:3\nenumerate " + rva("one_value") + "\n",
         "enumeration 2 complete | rax 0x3 | stop Hook(\"protected int stub: value used arithmetically\")\n"},
        {"the identity site",
         non_plain + "facts identity " + rva("identity_site") + "\nenumerate " + rva("two_identities") + "\n",
         "enumeration 3 complete | rax 0x1 | rax 0x8 | rax 0x0\n"},
        {"never-run code", "facts never " + vs + "\nenumerate " + rva("one_value") + "\n",
         "enumeration 1 complete | stop Hook(\"protected stub (never run)\")\n"},
        {"the wall",
         "facts wall " + rva("no_choice") + " " + rva("second_argument") + "\nenumerate " + rva("no_choice") +
             "\n",
         fmt::format("enumeration 1 complete | stop Wall({})\n", enumeration().symbol("no_choice"))},
        {"the allocator", "facts alloc " + rva("alloc_stub") + "\nenumerate " + rva("allocate_40") + "\n",
         "enumeration 1 complete | rax 0x6f2000000000\n"},
        {"the weighted draw",
         non_plain + "facts draw " + rva("draw_stub") + "\nenumerate " + rva("weighted_draw") + "\n",
         "enumeration 2 complete | rax 0x1 | rax 0x3\n"},
        {"the TLS word, plain", "thread 77 3 0xabcd\nenumerate " + rva("tls_word_at_index_3") + "\n",
         "enumeration 1 complete | rax 0xabcd\n"},
        {"the TLS word, non-plain",
         non_plain + "thread 77 3 0xabcd\nenumerate " + rva("tls_word_at_index_3") + "\n",
         "enumeration 1 complete | rax 0xabcd\n"},
        {"the main thread id through the module's own imports",
         import_image(enumeration().symbol("thread_id_slot") - PROBE_BASE,
                      "bytes base+0x2302 47657443757272656e7454687265616449640000\n") +
             "thread 77 0 0\nenumerate " + rva("current_thread") + "\n",
         "enumeration 2 complete | rax 0x4d | rax 0x7ffffff0\n"},
        {"a template too small", "template 2303\nenumerate " + rva("no_choice") + "\n",
         "enumeration 1 complete | stop Hook(\"TLS template too small\")\n"},
    };
    // Placed where they were linked, with the game variable the thread set-up masks.
    const std::string prelude =
        bytes_line(enumeration(), enumeration().address) + "facts tls_flag " + rva("tls_flag") + "\n";
    // Facts, stubs, template and thread lines affect only an enumerate line that follows them, so
    // the prelude goes first and each case puts enumerate last. A stub set up in one case is not
    // available to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeRun result = run(prelude + c.lines);
        EXPECT_EQ(result.out, c.answer);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST(MemoryProbe, MalformedRunEnvironmentLinesEndTheRun) {
    struct Case {
        std::string line;
        std::string error;
    };
    // Most of these errors name the argument that is absent or the first word too many. The range
    // cases are one step past their limits: 0x100000000 for an RVA, a stub option or the TLS word,
    // and 2147483648 for a call site's limit, which is therefore signed. An empty item between
    // commas is reported as a number that cannot be read, not skipped.
    const Case cases[] = {
        {"classify", "classify needs a name"},
        {"classify sqrt sinf", "unexpected word \"sinf\" after the name"},
        {"imports", "imports needs the module's base"},
        {"tls 0x180000000 1", "unexpected word \"1\" after the base"},
        {"score_args 1 2 3 4", "score_args needs a candidate and the four words of the search context"},
        {"score_args 1 2 3 4 x5", "\"x5\" is not a number"},
        {"facts alloc", "facts needs a kind and an RVA"},
        {"facts wall 0x10", "facts wall needs a start and an end"},
        {"facts colour 0x10", "unknown facts kind \"colour\""},
        {"facts alloc 0x100000000", "an RVA does not fit in 32 bits (0x100000000)"},
        {"facts never 0x10 0x20", "unexpected word \"0x20\" after the RVA"},
        {"stub frog 0x10", "unknown stub kind \"frog\""},
        {"stub value 0x10", "stub value needs options O1,O2,..."},
        {"stub value 0x10 options 1,,2", "\"\" is not a number"},
        {"stub value 0x10 options 1,2 memo 3", "unexpected word \"3\" after memo"},
        {"stub value 0x10 options 1,2 often", "unexpected word \"often\" after the options"},
        {"stub bool 0x10 options 1,2", "stub bool needs sites S1,S2,... after its options"},
        {"stub branch 0x10 0x20", "stub branch needs a taken and a fall RVA"},
        {"stub int 0x10 options 0x100000000 sites 1:1:1",
         "an int stub's option does not fit in 32 bits (0x100000000)"},
        {"stub int 0x10 options 1 sites 0x20:1", "\"0x20:1\" is not RVA:CHECK:LIMIT"},
        {"stub int 0x10 options 1 sites 0x20:1:2147483648",
         "a call site's limit does not fit in 32 bits (2147483648)"},
        {"template", "template needs a length"},
        {"template 0x100001", "a template of 0x100001 bytes is too long"},
        {"thread 1 2", "thread needs the main thread's id, the TLS index and the TLS word"},
        {"thread 1 2 0x100000000", "the TLS word does not fit in 32 bits (0x100000000)"},
        {"enumerate", "enumerate needs an entry RVA"},
        {"enumerate 0x1000 12x", "\"12x\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The same valid line stands on both sides of the bad one. A single args line in the
        // output then shows that the answer before the error is kept and the line after it is not
        // run.
        ProbeRun result = run("score_args 1 0 0 0 0\n" + c.line + "\nscore_args 1 0 0 0 0\n");
        EXPECT_EQ(result.out, "args 0x6f2000000000 0x6f2000000040 0x6f2000000050\n");
        EXPECT_EQ(result.err, "error 2: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
}

} // namespace

} // namespace memory_probe_test

namespace memory_probe_test {

namespace {

// Shared by the port tests below, so that the check itself is written once; the script holds
// memory lines and port lines together.
struct PortCase {
    const char* name;
    std::string script;
    std::string answers;
};

void expect_answers(const PortCase& c) {
    SCOPED_TRACE(c.name);
    ProbeRun result = run(c.script);
    // Compared before the output, so that a script the probe rejects reports its error message
    // first and not just absent answers.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.answers);
    EXPECT_EQ(result.status, 0);
}

TEST(MemoryProbe, PortLinesAnswerTheAccessLayersReads) {
    // A read may not cross into an unwritten page: four bytes at 0x20000ffd are refused with the
    // caller's label although three of them exist. For read_vector the count is (end - begin) /
    // size: 0xc3500 / 8 = 100000 is accepted, one element more is refused, and so are a span of
    // 0x11 and an end before its begin. virtual_base adds the displacement to the object itself,
    // 0x20000800 - 16 = 0x200007f0. A slot target is the pointer minus the module base, so with
    // the base above the pointer it wraps to 0xffffffffc0fa79b0.
    const PortCase cases[] = {
        {"typed reads in decimal, exactly their width",
         "u64 0x20000ff8 0x8877665544332211\n"
         "port read_u8 0x20000ff8 x\nport read_u16 0x20000ff8 x\nport read_u32 0x20000ff8 x\n"
         "port read_u64 0x20000ff8 x\nport read_u32 0x20000ffd thing+0x10\nport read_u8 0x20001000 "
         "G_0x581c351\n",
         "value 17\nvalue 8721\nvalue 1144201745\nvalue 9833440827789222417\nrefusal thing+0x10\n"
         "refusal G_0x581c351\n"},
        {"single floats as %.9g",
         "f32 0x20000000 1.5\nf32 0x20000004 0.1\nf32 0x20000008 -3e-39\nf32 0x2000000c nan\n"
         "port read_f32 0x20000000 f\nport read_f32 0x20000004 f\nport read_f32 0x20000008 f\n"
         "port read_f32 0x2000000c f\nport read_f32 0x20000ffe f\n",
         "value 1.5\nvalue 0.100000001\nvalue -3.00000065e-39\nvalue nan\nrefusal f\n"},
        {"read_pair: none for an empty vector, else the first item",
         "u64 0x20000000 0x20000100\nu64 0x20000008 0x20000100\n"
         "u64 0x20000010 0x20000100\nu64 0x20000018 0x20000108\nu64 0x20000100 0x30000000\n"
         "u64 0x20000020 0x7000\nu64 0x20000028 0x7008\n"
         "port read_pair 0x20000000 club_teams\nport read_pair 0x20000010 club_teams\n"
         "port read_pair 0x20000020 club_teams\n",
         "value none\nvalue 0x30000000\nrefusal club_teams\n"},
        {"read_vector: begin and count, or its label",
         "u64 0x20000000 0x30000000\nu64 0x20000008 0x300c3500\n"
         "u64 0x20000010 0x30000000\nu64 0x20000018 0x300c3508\n"
         "u64 0x20000020 0x30000000\nu64 0x20000028 0x30000011\n"
         "u64 0x20000030 0x30000010\nu64 0x20000038 0x30000000\n"
         "port read_vector 0x20000000 8 relations\nport read_vector 0x20000010 8 relations\n"
         "port read_vector 0x20000020 8 relations\nport read_vector 0x20000030 8 relations\n"
         "port read_vector 0x20000000 16 relations\n",
         "value 0x30000000 100000\nrefusal relations\nrefusal relations\nrefusal relations\n"
         "value 0x30000000 50000\n"},
        {"virtual_base adds a negative displacement",
         "u64 0x20000808 0x20004000\ni32 0x20004004 -16\nport virtual_base 0x20000800 8 4 person_vbtable\n"
         "port virtual_base 0x20000800 8 0x1000 person_vbtable\n",
         "value 0x200007f0\nrefusal person_vbtable\n"},
        {"slot targets against the module in force",
         "module 0x140000000 0x6000000\nu64 0x20000100 0x20002000\nu64 0x20002130 0x140fa79b0\n"
         "port virtual_target 0x20000100 0x130 person_vt+0x130\n"
         "port expect_virtual_target 0x20000100 0x130 0xfa79b0 age\n"
         "port expect_virtual_target 0x20000100 0x130 0xfa79c0 age\n"
         "module 0x180000000 0x6000000\nport virtual_target 0x20000100 0x130 person_vt+0x130\n",
         "value 0xfa79b0\nvalue none\nrefusal age\nvalue 0xffffffffc0fa79b0\n"},
        {"person fields and links",
         "u64 0x20001008 0x20006000\ni32 0x20006004 -64\nu32 0x20006008 0x2000\nu64 0x200030e8 0xc1c1\n"
         "u64 0x20000300 0xdeadbeef\nu8 0x2000030c 2\nu64 0x20000400 0xdeadbeef\nu8 0x2000040c 1\n"
         "port person_vbase4 0x20001000\nport person_id_e8 0x20001000\nport person_id_e8 0x20007000\n"
         "port resolve_link 0x20000300\nport resolve_link 0x20000400\n",
         "value 0x20000fc8\nvalue 0xc1c1\nrefusal person vbtable\nvalue 0xdeadbeef\n"
         "refusal unresolved link (registry lookup not ported)\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

// A person of the first class family at 0x20001000 born on day 100 of 2001: its sub-object at 0x20001108.
const std::string PERSON = "u64 0x20001008 0x20008000\nu32 0x20008004 0x100\nu64 0x20001108 0x20009000\n"
                           "u32 0x20001104 0\nu64 0x20000e88 0x2000c000\nu32 0x2000c008 0x1000\n"
                           "u16 0x20001ee8 100\nu16 0x20001eea 2001\n";

TEST(MemoryProbe, PortLinesAnswerThePersonsAge) {
    // The birthday itself counts: born on day 100 of 2001, the person is 24 on day 99 of 2026 and
    // 25 on day 100. The vtable slots decide which code is recognised, so PERSON leaves 0x20009130
    // and 0x200091b0 to each case. In the context case the slots hold addresses from module
    // 0x140000000 and are refused until a module line names it. The unset date is made by later
    // u16 lines that overwrite PERSON's own, and it answers 0. The translated slots are refused
    // until the translate line maps them.
    const PortCase cases[] = {
        {"person_age from the person",
         PERSON + "u64 0x20009130 0x180fa79b0\nu64 0x200091b0 0x18166a930\n"
                  "port person_age 0x20001000 99 2026\nport person_age 0x20001000 100 2026\n"
                  "port person_age 0x20001000 99 1900\n",
         "value 24\nvalue 25\nrefusal year-1900 date\n"},
        {"person_age_in_context takes the context's date (all 0 before a ctx line) and the module in force",
         PERSON + "u64 0x20009130 0x140fa79b0\nu64 0x200091b0 0x14166a930\n"
                  "port person_age_in_context 0x20001108\n"
                  "module 0x140000000 0x6000000\nport person_age_in_context 0x20001108\n"
                  "ctx 0x20001000 0 0 99 2026 0 4 0\nport person_age_in_context 0x20001108\n",
         "refusal person vt+0x130 (age)\nvalue 14\nvalue 24\n"},
        {"a third birth-date class",
         PERSON + "u64 0x20009130 0x180fa79b0\nu64 0x200091b0 0x18166a940\n"
                  "port person_age 0x20001000 99 2026\n",
         "refusal person vt+0x1b0 (dob): untranscribed class\n"},
        {"the unset birth date",
         PERSON + "u64 0x20009130 0x180fa79b0\nu64 0x200091b0 0x18166a930\nu16 0x20001ee8 0x201\n"
                  "u16 0x20001eea 1900\nport person_age 0x20001000 99 2026\n",
         "value 0\n"},
        {"translated slots",
         PERSON + "u64 0x20009130 0x180fde8a0\nu64 0x200091b0 0x1816b37e0\n"
                  "port person_age 0x20001000 99 2026\n"
                  "translate 0xfa79b0:0xfde8a0 0x166a930:0x16b37e0\nport person_age 0x20001000 99 2026\n",
         "refusal person vt+0x130 (age)\nvalue 24\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbe, TranslateInstallsAProfileForTheLinesAfterIt) {
    // Before any translate line an RVA maps to itself. Afterwards only exact pairs match:
    // 0x57ca3ba, two past a listed RVA, is a miss. The two directions have different miss values,
    // 0x7fff000000000000 towards the build and 0xffffffffffffa5a5 towards the reference, so a
    // failed lookup shows which way it went. A new translate line drops the old pairs and does not
    // add to them.
    const PortCase cases[] = {
        {"the reference build at the start",
         "port to_build_rva 0x57ca3b8\nport to_reference_rva 0xffffffffffffffff\n",
         "value 0x57ca3b8\nvalue 0xffffffffffffffff\n"},
        {"pairs in any order, misses both ways",
         "translate 0x581c351:0x5879199 0x57ca3b8:0x58268e0\n"
         "port to_build_rva 0x57ca3b8\nport to_build_rva 0x581c351\nport to_reference_rva 0x58268e0\n"
         "port to_build_rva 0x57ca3ba\nport to_reference_rva 0x57ca3b8\n",
         "value 0x58268e0\nvalue 0x5879199\nvalue 0x57ca3b8\nvalue 0x7fff000000000000\n"
         "value 0xffffffffffffa5a5\n"},
        {"no pair: every RVA misses", "translate\nport to_build_rva 0\nport to_reference_rva 0\n",
         "value 0x7fff000000000000\nvalue 0xffffffffffffa5a5\n"},
        {"a later translate replaces the earlier, off goes back",
         "translate 0x10:0x20\ntranslate 0x30:0x40\nport to_build_rva 0x10\nport to_build_rva 0x30\n"
         "translate off\nport to_build_rva 0x10\n",
         "value 0x7fff000000000000\nvalue 0x40\nvalue 0x10\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbe, AScriptLeavesItsThreadOnTheProfileItHad) {
    // Ends with its translation still in force, as no "translate off" follows; that is the state
    // which must not reach the next script.
    ProbeRun translated = run("translate 0x10:0x20\nport to_build_rva 0x10\n");
    EXPECT_EQ(translated.out, "value 0x20\n");
    ProbeRun next = run("port to_build_rva 0x10\n");
    EXPECT_EQ(next.out, "value 0x10\n");
    // Asks the library directly from the test's own thread, since a second script could hide a
    // leak by setting up its own profile at the start.
    EXPECT_EQ(tessary::interest27::native::to_build_rva(0x10), 0x10u);
}

TEST(MemoryProbe, MalformedPortLinesEndTheRun) {
    struct Case {
        std::string line;
        std::string error;
    };
    // Widths follow the fields: the day takes 16 bits, so 65536 and 0x10000 are refused in decimal
    // and hexadecimal alike, and the mode takes 8. An element size of 0 is refused at parsing,
    // before read_vector could divide by it. A translate line must pair RVAs one to one, so a
    // repeat on either side of the colon is an error; otherwise one of the two lookup directions
    // would be ambiguous.
    const Case cases[] = {
        {"port", "port needs a routine"},
        {"port frob 1", "unknown routine \"frob\""},
        {"port read_u8", "read_u8 needs an address"},
        {"port read_u8 0x1000", "read_u8 needs a label"},
        {"port read_u8 0x1000 a b", "unexpected word \"b\" after the arguments of read_u8"},
        {"port read_u8 -1 a", "an address cannot be negative (-1)"},
        {"port read_vector 0x1000 0 list", "read_vector needs an element size above 0"},
        {"port person_age 0x1000 65536 2026", "today's day is out of range (65536)"},
        {"port to_build_rva", "to_build_rva needs an RVA"},
        {"ctx 1 2 3 4 5 6 7", "ctx needs PERSON CLUB RATER DAY YEAR FLAGS MODE CLUB_LEVEL"},
        {"ctx 1 2 3 4 5 6 7 8 9", "unexpected word \"9\" after the club level"},
        {"ctx 1 2 3 4 5 6 256 8", "the mode is out of range (256)"},
        {"ctx 1 2 3 0x10000 5 6 7 8", "the day is out of range (0x10000)"},
        {"translate 0x10", "\"0x10\" is not REFERENCE_RVA:BUILD_RVA"},
        {"translate 0x10:x", "\"x\" is not a number"},
        {"translate 0x10:0x20 0x10:0x30", "translate repeats an RVA"},
        {"translate 0x10:0x20 0x30:0x20", "translate repeats an RVA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProbeRun result = run("port to_build_rva 1\n" + c.line + "\nport to_build_rva 1\n");
        EXPECT_EQ(result.out, "value 0x1\n");
        EXPECT_EQ(result.err, "error 2: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
}

} // namespace

} // namespace memory_probe_test
